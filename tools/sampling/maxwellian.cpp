// Drifting bi-Maxwellian: density, sampling on the instrument's grid, true moments.
#include "maxwellian.h"

#include <cmath>
#include <numbers>

namespace vzsample {
namespace {

// Only π is needed, for the Gauss-Legendre root guesses, the Maxwellian normalisation and the
// conversion from degrees to radians.
constexpr double kPi = std::numbers::pi;

// A zero-length input gives a zero vector instead of dividing by zero; phaseSpaceDensity then
// treats every velocity offset as perpendicular and weights it with tPerp.
void unit(const double in[3], double out[3])
{
    const double len = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = len > 0.0 ? in[i] / len : 0.0;
}

// Gauss-Legendre nodes and weights on [-1, 1].
void gaussLegendre(int order, double* x, double* w)
{
    // Each root starts from the cosine estimate and is refined by Newton's method until the step
    // falls below 1e-15, with at most 100 steps.
    for (int i = 0; i < order; ++i) {
        double z = std::cos(kPi * (i + 0.75) / (order + 0.5));
        double dp = 1.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            // Bonnet's recurrence leaves P_order(z) in p1 and P_(order-1)(z) in p0.
            for (int k = 2; k <= order; ++k) {
                const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            if (order == 1) {
                p1 = z;
                p0 = 1.0;
            }
            // dp is P'_order(z) = order·(z·P_n − P_(n−1))/(z²−1). Example for order 1: z starts at
            // cos(π·0.75/1.5) = 0, so dp = 1·(0−1)/(−1) = 1 and dz = 0, giving node 0 and weight
            // 2.
            dp = order * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-15)
                break;
        }
        x[i] = z;
        // The weight 2/((1−z²)·P'²) reuses the derivative from the last Newton step, so the
        // weights of each order sum to 2.
        w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
}

// Speed (km/s) of an electron of kinetic energy e (eV).
double speedKms(double eV) { return std::sqrt(2.0 * eV * kElementaryCharge / kElectronMass) / 1e3; }

}  // namespace

// Example: 1e6 K gives kT/m ≈ 1.516e13 m²/s², or about 3893 km/s.
double thermalSpeedKms(double temperatureK)
{
    return std::sqrt(kBoltzmann * temperatureK / kElectronMass) / 1e3;
}

double phaseSpaceDensity(const Plasma& plasma, const double velocityKms[3])
{
    // The density is computed in SI units relative to the bulk velocity, with w in m/s, and
    // converted to km-based units only at the end.
    double b[3];
    unit(plasma.bDir, b);
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = (velocityKms[i] - plasma.velocity[i]) * 1e3;
    const double wpar = w[0] * b[0] + w[1] * b[1] + w[2] * b[2];
    const double w2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    // Rounding can make w² − w∥² slightly negative when w is nearly parallel to b, so it is
    // clamped at zero.
    double wperp2 = w2 - wpar * wpar;
    if (wperp2 < 0.0)
        wperp2 = 0.0;
    // cm^-3 becomes m^-3. The normalisation n·(m/2πk)^{3/2}/(T⊥·√T∥) makes the distribution
    // integrate to n.
    const double nSI = plasma.density * 1e6;
    const double norm = nSI * std::pow(kElectronMass / (2.0 * kPi * kBoltzmann), 1.5)
        / (plasma.tPerp * std::sqrt(plasma.tPara));
    const double expo = -kElectronMass * wpar * wpar / (2.0 * kBoltzmann * plasma.tPara)
        - kElectronMass * wperp2 / (2.0 * kBoltzmann * plasma.tPerp);
    return norm * std::exp(expo) * 1e18;  // s^3/m^6 to s^3/km^6
}

// Only the two vectors are rotated; density and both temperatures do not depend on orientation.
Plasma rotated(const Plasma& plasma, const double R[3][3])
{
    Plasma out = plasma;
    for (int i = 0; i < 3; ++i) {
        out.velocity[i] = R[i][0] * plasma.velocity[0] + R[i][1] * plasma.velocity[1]
            + R[i][2] * plasma.velocity[2];
        out.bDir[i] =
            R[i][0] * plasma.bDir[0] + R[i][1] * plasma.bDir[1] + R[i][2] * plasma.bDir[2];
    }
    return out;
}

EnergyTable logEnergyTable(double eMin, double eMax, int numE, int numFly)
{
    EnergyTable t;
    // The fly-back entries come first, so energy bin i lands at index numFly + i.
    for (int i = 0; i < numFly; ++i) {
        t.centre.push_back(-1.0f);
        t.deltaLower.push_back(0.0f);
        t.deltaUpper.push_back(0.0f);
    }
    for (int i = 0; i < numE; ++i) {
        // Edge i is eMax·(eMin/eMax)^(i/numE), so bin 0 starts at eMax and the last bin ends at
        // eMin. Example: eMin 1, eMax 100, numE 2 gives bins [10,100] and [1,10] with centres
        // 31.62 and 3.162.
        const double hi = eMax * std::pow(eMin / eMax, static_cast<double>(i) / numE);
        const double lo = eMax * std::pow(eMin / eMax, static_cast<double>(i + 1) / numE);
        const double c = std::sqrt(hi * lo);
        t.centre.push_back(static_cast<float>(c));
        t.deltaLower.push_back(static_cast<float>(c - lo));
        t.deltaUpper.push_back(static_cast<float>(hi - c));
    }
    return t;
}

bool fillSensor(const Plasma& plasma, const SensorGrid& grid, const FillOptions& options,
                std::vector<float>& out)
{
    const int size = static_cast<int>(grid.energies.centre.size());
    // Every check runs before any write, so a rejected call leaves out untouched.
    if (grid.numA <= 0 || grid.numP <= 0 || size <= 0 || out.size() < grid.samples()
        || grid.energies.deltaLower.size() != grid.energies.centre.size()
        || grid.energies.deltaUpper.size() != grid.energies.centre.size())
        return false;
    // The order is clamped to 1..8 because gx and gw hold eight nodes.
    const int order = options.order < 1 ? 1 : (options.order > 8 ? 8 : options.order);
    double gx[8], gw[8];
    gaussLegendre(order, gx, gw);

    const double dPhi = 360.0 / grid.numA;
    const double dTh = 180.0 / grid.numP;
    const double deg = kPi / 180.0;
    for (int a = 0; a < grid.numA; ++a) {
        // Sensor 1's azimuth bins are the same sectors turned by 180 degrees.
        const double ph1 = (a * dPhi + (grid.sensor == 1 ? 180.0 : 0.0)) * deg;
        const double ph2 = ph1 + dPhi * deg;
        for (int p = 0; p < grid.numP; ++p) {
            const double th1 = p * dTh * deg, th2 = (p + 1) * dTh * deg;
            for (int k = 0; k < size; ++k) {
                const auto idx = static_cast<std::size_t>(grid.numP * size * a + size * p + k);
                const double c = grid.energies.centre[static_cast<std::size_t>(k)];
                // This compares against the fly-back marker exactly; a float −1.0 converts to
                // exactly −1.0.
                if (c == -1.0) {
                    out[idx] = 0.0f;
                    continue;
                }
                // el and eh are ambient energies: the measured edges minus the potential.
                const double el = c - grid.energies.deltaLower[static_cast<std::size_t>(k)]
                    - options.scPotential;
                const double eh = c + grid.energies.deltaUpper[static_cast<std::size_t>(k)]
                    - options.scPotential;
                // Example: a bin of 5 eV ± 1 eV under an 8 V potential has eh = −2 and gets
                // belowPotential.
                if (eh <= 0.0) {
                    out[idx] = options.belowPotential;
                    continue;
                }
                double value = 0.0;
                if (options.sampling == Sampling::Centre) {
                    const double ec = c - options.scPotential;
                    // The upper edge may be above zero while the centre is not, and then Centre
                    // sampling also reports belowPotential.
                    if (ec <= 0.0) {
                        out[idx] = options.belowPotential;
                        continue;
                    }
                    const double s = speedKms(ec);
                    const double th = 0.5 * (th1 + th2), ph = 0.5 * (ph1 + ph2);
                    const double vel[3] = {s * std::sin(th) * std::cos(ph),
                                           s * std::sin(th) * std::sin(ph), s * std::cos(th)};
                    value = phaseSpaceDensity(plasma, vel);
                } else {
                    // Uniform measure in u = v^3/3, mu = cos(theta) and phi: the mean over the
                    // bin's volume.
                    const double vl = speedKms(el > 0.0 ? el : 0.0), vh = speedKms(eh);
                    // d³v = v² dv dμ dφ = du dμ dφ with u = v³/3, so equal weights in u give a
                    // volume average. When the potential cuts the bin, el is clamped at zero and
                    // the average covers only the part from zero speed up.
                    const double u1 = vl * vl * vl / 3.0, u2 = vh * vh * vh / 3.0;
                    // μ2 < μ1 because cos falls over [0, π]; the order of the interval does not
                    // change the mean.
                    const double mu1 = std::cos(th1), mu2 = std::cos(th2);
                    double sum = 0.0;
                    for (int iu = 0; iu < order; ++iu) {
                        const double u = 0.5 * (u1 + u2) + 0.5 * (u2 - u1) * gx[iu];
                        const double s = std::cbrt(3.0 * u);
                        for (int im = 0; im < order; ++im) {
                            const double mu = 0.5 * (mu1 + mu2) + 0.5 * (mu2 - mu1) * gx[im];
                            // sin θ is taken as non-negative, which holds because θ lies in [0,
                            // π].
                            const double st = std::sqrt(1.0 - mu * mu);
                            for (int ip = 0; ip < order; ++ip) {
                                const double ph = 0.5 * (ph1 + ph2) + 0.5 * (ph2 - ph1) * gx[ip];
                                const double vel[3] = {s * st * std::cos(ph), s * st * std::sin(ph),
                                                       s * mu};
                                sum += gw[iu] * gw[im] * gw[ip] * phaseSpaceDensity(plasma, vel);
                            }
                        }
                    }
                    // The weights sum to 2 in each of three dimensions, so dividing by 8 gives the
                    // mean. A constant density f gives a sum of 8f and returns f.
                    value = sum / 8.0;
                }
                out[idx] = static_cast<float>(value);
            }
        }
    }
    return true;
}

Moments trueMoments(const Plasma& plasma)
{
    Moments m;
    double b[3];
    unit(plasma.bDir, b);
    const double nSI = plasma.density * 1e6;
    double vSI[3];
    for (int i = 0; i < 3; ++i)
        vSI[i] = plasma.velocity[i] * 1e3;
    double pSI[3][3];
    // The gyrotropic pressure is n·k·(T⊥·I + (T∥ − T⊥)·b bᵀ), so the diagonal along b equals
    // n·k·T∥.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            pSI[i][k] = nSI * kBoltzmann
                * ((i == k ? plasma.tPerp : 0.0) + (plasma.tPara - plasma.tPerp) * b[i] * b[k]);
    const double trace = pSI[0][0] + pSI[1][1] + pSI[2][2];
    const double u2 = vSI[0] * vSI[0] + vSI[1] * vSI[1] + vSI[2] * vSI[2];

    m.n = plasma.density;
    for (int i = 0; i < 3; ++i) {
        m.v[i] = plasma.velocity[i];
        const double pv = pSI[i][0] * vSI[0] + pSI[i][1] * vSI[1] + pSI[i][2] * vSI[2];
        // The energy flux is bulk kinetic energy plus enthalpy transport: (½ m n u² + ½ tr P)·v +
        // P·v. The result in W m^-2 is divided by 1e-6 to give µW m^-2.
        const double q = 0.5 * kElectronMass * nSI * u2 * vSI[i] + 0.5 * trace * vSI[i] + pv;
        m.Q[i] = q / 1e-6;
        m.H[i] = 0.0;
        // The sign is negative because electrons carry negative charge.
        m.j[i] = -kElementaryCharge * nSI * vSI[i];
        for (int k = 0; k < 3; ++k)
            m.P[i][k] = pSI[i][k] / 1e-9;
    }
    m.Tpara = plasma.tPara / 1e6;
    m.Tperp = plasma.tPerp / 1e6;
    m.T = (plasma.tPara + 2.0 * plasma.tPerp) / 3.0 / 1e6;
    m.Ppara = nSI * kBoltzmann * plasma.tPara / 1e-9;
    m.Pperp = nSI * kBoltzmann * plasma.tPerp / 1e-9;
    return m;
}

}  // namespace vzsample
