// Spacecraft frame to GSE from the spin-axis direction and the sun-pulse offset.
#include "sc2gse.h"

#include <cmath>

#include "orlixmoments.h"

void sc2gse(double lambda, double phi, double TR[3][3], double spos)
{
    // spos counts 1/16384 of a spin, so 4096 removes 90 degrees from the reference azimuth. rot
    // turns about x, the spin axis, by sigma.
    const double sigma = (orlix::kSunAzimuthRef - spos * 360.0 / 16384.0) * orlix::kDegToRad;
    const double lam = lambda * orlix::kDegToRad;
    const double ph = phi * orlix::kDegToRad;

    const double cs = std::cos(sigma), ss = std::sin(sigma);
    const double rot[3][3] = {{1.0, 0.0, 0.0}, {0.0, cs, ss}, {0.0, -ss, cs}};

    const double cl = std::cos(lam), sl = std::sin(lam);
    const double cp = std::cos(ph), sp = std::sin(ph);
    // q equals 1 - (cl*cp)^2. When lambda and phi are both 0, q is 0 and beta is infinite.
    const double q = cl * cl * sp * sp + sl * sl;
    const double beta = 1.0 / std::sqrt(q);
    // Column 0 is the spin-axis unit vector in GSE.
    const double a[3][3] = {{cl * cp, q * beta, 0.0},
                            {cl * sp, -beta * cl * cl * cp * sp, beta * sl},
                            {sl, -beta * cl * sl * cp, -beta * cl * sp}};

    // TR = a * rot.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            TR[i][k] = a[i][0] * rot[0][k] + a[i][1] * rot[1][k] + a[i][2] * rot[2][k];
}
