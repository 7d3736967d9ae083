// GSE to GSM rotation after Hapgood (1992), Planet. Space Sci. 40, 711-717.
#include "gsm.h"

#include <cmath>

#include "orlixdata.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
// Decimal day 1.0 (2000-01-01T00:00:00) is Modified Julian Date 51544.0.
constexpr double kMjdOfDecimalDayZero = 51543.0;

// Rotation <angle, Z> and <angle, X> in Hapgood's notation (angle in degrees).
void rotZ(double angle, double m[3][3])
{
    const double c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
    const double r[3][3] = {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m[i][k] = r[i][k];
}

void rotX(double angle, double m[3][3])
{
    const double c = std::cos(angle * kDeg), s = std::sin(angle * kDeg);
    const double r[3][3] = {{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m[i][k] = r[i][k];
}

void mulVec(const double m[3][3], const double x[3], double y[3])
{
    for (int i = 0; i < 3; ++i)
        y[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
}

void mulTransVec(const double m[3][3], const double x[3], double y[3])
{
    for (int i = 0; i < 3; ++i)
        y[i] = m[0][i] * x[0] + m[1][i] * x[1] + m[2][i] * x[2];
}

}  // namespace

bool dipoleAxisGse(double time, double axis[3])
{
    if (!std::isfinite(time) || std::fabs(time) >= kFillLimit)
        return false;
    const double mjd = time + kMjdOfDecimalDayZero;
    const double mjd0 = std::floor(mjd);
    const double hours = (mjd - mjd0) * 24.0;
    const double t0 = (mjd0 - 51544.5) / 36525.0;

    // Geographic position of the dipole's northern pole.
    const double years = (mjd - 46066.0) / 365.25;
    const double latD = 78.8 + 4.283e-2 * years;
    const double lonD = 289.1 - 1.413e-2 * years;
    const double qGeo[3] = {std::cos(latD * kDeg) * std::cos(lonD * kDeg),
                            std::cos(latD * kDeg) * std::sin(lonD * kDeg),
                            std::sin(latD * kDeg)};

    // GEI to GEO: <theta, Z> with theta the Greenwich mean sidereal time.
    const double theta = 100.461 + 36000.770 * t0 + 15.04107 * hours;
    double t1[3][3];
    rotZ(theta, t1);
    double qGei[3];
    mulTransVec(t1, qGeo, qGei);

    // GEI to GSE: <lambdaSun, Z> * <epsilon, X>.
    const double eps = 23.439 - 0.013 * t0;
    const double m = 357.528 + 35999.050 * t0 + 0.04107 * hours;
    const double lam = 280.460 + 36000.772 * t0 + 0.04107 * hours;
    const double lamSun =
        lam + (1.915 - 0.0048 * t0) * std::sin(m * kDeg) + 0.020 * std::sin(2.0 * m * kDeg);
    double rz[3][3], rx[3][3];
    rotZ(lamSun, rz);
    rotX(eps, rx);
    double tmp[3];
    mulVec(rx, qGei, tmp);
    mulVec(rz, tmp, axis);
    return true;
}

int gse2gsm(double time, double TR[3][3])
{
    double q[3];
    if (!dipoleAxisGse(time, q)) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                TR[i][k] = kFillValue;
        return -1;
    }
    // <-psi, X> with psi the angle of the dipole's GSE y-z projection from GSE z.
    const double psi = std::atan2(q[1], q[2]);
    const double c = std::cos(psi), s = std::sin(psi);
    TR[0][0] = 1.0; TR[0][1] = 0.0; TR[0][2] = 0.0;
    TR[1][0] = 0.0; TR[1][1] = c;   TR[1][2] = -s;
    TR[2][0] = 0.0; TR[2][1] = s;   TR[2][2] = c;
    return 0;
}
