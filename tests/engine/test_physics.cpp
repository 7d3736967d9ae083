// The whole chain on analytic plasmas: a drifting bi-Maxwellian sampled on realistic grids of
// both sensors (32 azimuth x 12 polar bins, 50 logarithmic energies each, overlapping by 21
// levels) is integrated, rotated and converted, and its moments are compared with the
// plasma's true moments in every output frame, with and without a spacecraft potential.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "gsm.h"
#include "maxwellian.h"
#include "orlixdata.h"
#include "sc2gse.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Common level ladder: level L spans [kLadderMin r^L, kLadderMin r^(L+1)] eV, 80 levels up to
// 30 keV. TIRU holds levels 50..1, KOVA levels 79..30, each behind two fly-back entries.
constexpr double kLadderMin = 0.8;
constexpr double kLadderMax = 30000.0;
constexpr int kLevels = 80;

vzsample::EnergyTable levelTable(int highestLevel, int count, int fly)
{
    const double r = std::pow(kLadderMax / kLadderMin, 1.0 / kLevels);
    vzsample::EnergyTable t;
    for (int i = 0; i < fly; ++i) {
        t.centre.push_back(-1.0f);
        t.deltaLower.push_back(0.0f);
        t.deltaUpper.push_back(0.0f);
    }
    for (int i = 0; i < count; ++i) {
        const int level = highestLevel - i;
        const double lo = kLadderMin * std::pow(r, level), hi = lo * r;
        const double c = std::sqrt(lo * hi);
        t.centre.push_back(static_cast<float>(c));
        t.deltaLower.push_back(static_cast<float>(c - lo));
        t.deltaUpper.push_back(static_cast<float>(hi - c));
    }
    return t;
}

struct Geometry {
    double lat = -62.0, lon = 275.0, spos = 2345.0;
    double time = 1.0 + 366.0 + 99.0 + 7.5 / 24.0;  // 2001-04-10T07:30
};

void mul(const double A[3][3], const double B[3][3], double C[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            C[i][k] = A[i][0] * B[0][k] + A[i][1] * B[1][k] + A[i][2] * B[2][k];
}

void transpose(const double A[3][3], double T[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            T[i][k] = A[k][i];
}

// Frame whose z axis is `axis` and whose x axis lies in the plane of GSE x and `axis`.
void alignedFrame(const double axisIn[3], double R[3][3])
{
    const double len = std::sqrt(axisIn[0] * axisIn[0] + axisIn[1] * axisIn[1] + axisIn[2] * axisIn[2]);
    const double z[3] = {axisIn[0] / len, axisIn[1] / len, axisIn[2] / len};
    const double nx = std::sqrt(1.0 - z[0] * z[0]);
    const double x[3] = {(1.0 - z[0] * z[0]) / nx, -z[0] * z[1] / nx, -z[0] * z[2] / nx};
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                         z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; ++i) {
        R[0][i] = x[i];
        R[1][i] = y[i];
        R[2][i] = z[i];
    }
}

// Matrix from GSE into the output frame of `code`.
void frameFromGse(int code, const Geometry& g, const double B[3], double R[3][3])
{
    const double c30 = 0.8660254037844386;
    const double s2sc[3][3] = {{0, 0, 1}, {c30, 0.5, 0}, {-0.5, c30, 0}};
    double sc2g[3][3], sensor2g[3][3];
    sc2gse(g.lat, g.lon, sc2g, g.spos);
    mul(sc2g, s2sc, sensor2g);
    const double spin[3] = {std::cos(g.lat * kDeg) * std::cos(g.lon * kDeg),
                            std::cos(g.lat * kDeg) * std::sin(g.lon * kDeg),
                            std::sin(g.lat * kDeg)};
    switch (code) {
    case 0: transpose(sensor2g, R); break;
    case 1: transpose(sc2g, R); break;
    case 2:
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                R[i][k] = i == k ? 1.0 : 0.0;
        break;
    case 3: alignedFrame(B, R); break;
    case 4: gse2gsm(g.time, R); break;
    case 5: alignedFrame(spin, R); break;
    case 6:
        alignedFrame(spin, R);
        for (int k = 0; k < 3; ++k) {
            R[1][k] = -R[1][k];
            R[2][k] = -R[2][k];
        }
        break;
    default: break;
    }
}

vzsample::Plasma makePlasma(double n, double vx, double vy, double vz, double tPara,
                            double tPerp)
{
    vzsample::Plasma q;
    q.density = n;
    q.velocity[0] = vx;
    q.velocity[1] = vy;
    q.velocity[2] = vz;
    q.tPara = tPara;
    q.tPerp = tPerp;
    q.bDir[0] = 12.0;  // nT, GSE
    q.bDir[1] = -7.0;
    q.bDir[2] = 20.0;
    return q;
}

// Plasma-sheet-like hot electrons and cool, fast solar-wind-like electrons.
const vzsample::Plasma kHot = makePlasma(8.0, -250.0, 120.0, 60.0, 2.2e6, 1.6e6);
const vzsample::Plasma kCool = makePlasma(5.0, -420.0, 40.0, -25.0, 0.3e6, 0.2e6);

struct Scenario {
    const vzsample::Plasma* plasma;
    int combination;
    double potential;  // V
    vzsample::Sampling sampling;
    double nTol;     // relative density
    double tTol;     // temperatures (relative) and pressures (of n k T)
    double fluxTol;  // velocities (of v_th), fluxes (of n m v_th^3), currents (of n e v_th)
    bool kovaBelow = false;  // KOVA on the low levels 50..1, TIRU on the high ones 79..30
};

struct Errors {
    double n, v, T, Tpara, Tperp, P, Ppara, vpara, Q, H, j;
};

std::unique_ptr<OrlixData> runChain(const Scenario& sc, int code, const Geometry& g)
{
    const vzsample::Plasma& gse = *sc.plasma;
    double toSensor[3][3];
    frameFromGse(0, g, gse.bDir, toSensor);
    const vzsample::Plasma sensorPlasma = vzsample::rotated(gse, toSensor);

    const int lowTop = 50, highTop = 79;
    vzsample::SensorGrid tiru{0, 32, 12, levelTable(sc.kovaBelow ? highTop : lowTop, 50, 2)};
    vzsample::SensorGrid kova{1, 32, 12, levelTable(sc.kovaBelow ? lowTop : highTop, 50, 2)};
    const int size = static_cast<int>(tiru.energies.centre.size());
    const int tiruLow = sc.kovaBelow ? 30 : 1, kovaLow = sc.kovaBelow ? 1 : 30;
    auto spin = std::make_unique<OrlixData>(
        true, true, size, size, 32, 12, size, size - 2, tiruLow, tiruLow + 50,
        QStringLiteral("C1_CP_ORX_TEST_L"), 32, 12, size, size - 2, kovaLow, kovaLow + 50,
        QStringLiteral("C1_CP_ORX_TEST_H"));
    vzsample::FillOptions opt;
    opt.sampling = sc.sampling;
    opt.scPotential = sc.potential;
    opt.belowPotential = 3e5f;  // photoelectrons below the potential must not count
    EXPECT_TRUE(vzsample::fillSensor(sensorPlasma, tiru, opt, spin->dataStoreTIRU));
    EXPECT_TRUE(vzsample::fillSensor(sensorPlasma, kova, opt, spin->dataStoreKOVA));
    spin->energyTIRU = tiru.energies.centre;
    spin->energyLowTIRU = tiru.energies.deltaLower;
    spin->energyHighTIRU = tiru.energies.deltaUpper;
    spin->energyKOVA = kova.energies.centre;
    spin->energyLowKOVA = kova.energies.deltaLower;
    spin->energyHighKOVA = kova.energies.deltaUpper;
    spin->sweepModeTIRU = spin->sweepModeKOVA = 1;
    spin->dataOriginTIRU = spin->dataOriginKOVA = 0;
    for (float& p : spin->potentialTIRU)
        p = static_cast<float>(-sc.potential);
    for (float& p : spin->potentialKOVA)
        p = static_cast<float>(-sc.potential);
    spin->spinAxisLatitudeGSE = g.lat;
    spin->spinAxisLongitudeGSE = g.lon;
    spin->spos = g.spos;
    spin->spinTime = g.time;
    for (int i = 0; i < 3; ++i)
        spin->fgmB[i] = gse.bDir[i];
    spin->setRestrictedEnergyIntegration(0, 0, 0, 0.0, 0.0);
    spin->setRestrictedPolarIntegration(0, 0.0, 0.0);

    EXPECT_EQ(spin->integrate(sc.combination, sc.potential != 0.0 ? 1 : 0, 0), 100);
    spin->convertToRelativeMoments();
    EXPECT_EQ(spin->applyRotation(code), code <= 1 ? -1 : 0);
    spin->calculateCurrents();
    spin->adjustUnits();
    return spin;
}

double norm3(const double x[3]) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); }

Errors compare(const OrlixData& s, const vzsample::Plasma& gse, int code, const Geometry& g)
{
    double R[3][3];
    frameFromGse(code, g, gse.bDir, R);
    const vzsample::Plasma inFrame = vzsample::rotated(gse, R);
    const vzsample::Moments t = vzsample::trueMoments(inFrame);
    const double vth = vzsample::thermalSpeedKms(t.T * 1e6);
    const double p0 = t.n * 1e6 * vzsample::kBoltzmann * t.T * 1e6 / 1e-9;  // nPa
    const double q0 = t.n * 1e6 * vzsample::kElectronMass * std::pow(vth * 1e3, 3) / 1e-6;
    const double j0 = t.n * 1e6 * vzsample::kElementaryCharge * vth * 1e3;
    Errors e{};
    e.n = std::fabs(s.n - t.n) / t.n;
    double dv[3], dq[3], dj[3];
    for (int i = 0; i < 3; ++i) {
        dv[i] = s.v[i] - t.v[i];
        dq[i] = s.Q[i] - t.Q[i];
        dj[i] = s.j[i] - t.j[i];
    }
    e.v = norm3(dv) / vth;
    e.Q = norm3(dq) / q0;
    e.H = norm3(s.H) / q0;
    e.j = norm3(dj) / j0;
    e.T = std::fabs(s.T - t.T) / t.T;
    e.P = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            e.P = std::max(e.P, std::fabs(s.P[i][k] - t.P[i][k]) / p0);
    if (code >= 2) {
        e.Tpara = std::fabs(s.Tpara - t.Tpara) / t.Tpara;
        e.Tperp = std::fabs(s.Tperp - t.Tperp) / t.Tperp;
        e.Ppara = std::fabs(s.Ppara / 1e-9 - t.Ppara) / p0;  // kept in Pa by the engine
        const double bl = norm3(inFrame.bDir);
        const double b[3] = {inFrame.bDir[0] / bl, inFrame.bDir[1] / bl, inFrame.bDir[2] / bl};
        const double vb = t.v[0] * b[0] + t.v[1] * b[1] + t.v[2] * b[2];
        double dpar[3];
        for (int i = 0; i < 3; ++i)
            dpar[i] = s.vpara[i] - vb * b[i];
        e.vpara = norm3(dpar) / vth;
    } else {
        // No field-aligned split in the sensor and spacecraft frames.
        e.Tpara = s.Tpara == kFillValue ? 0.0 : 1.0;
        e.vpara = s.vpara[0] == kFillValue ? 0.0 : 1.0;
    }
    return e;
}

void report(const char* what, const Errors& e)
{
    std::printf("%-36s n %.1e v %.1e T %.1e T|| %.1e Tp %.1e P %.1e P|| %.1e v|| %.1e Q %.1e "
                "H %.1e j %.1e\n",
                what, e.n, e.v, e.T, e.Tpara, e.Tperp, e.P, e.Ppara, e.vpara, e.Q, e.H, e.j);
}

}  // namespace

// Tolerances. The bins are integrated exactly over their angles and speeds, so what is left is
// the grid's error. The density misses the electrons below the lowest energy reached (0.8 eV,
// or the first bin edge above the potential): 3e-4 of the hot plasma (150 eV), 7e-3 of the
// cool one (20 eV). The second moments see how f varies inside a bin (energy bins 14 percent
// wide, 11.25 x 15 degree angles): up to 7e-3 of n k T for the hot plasma, 1.5e-2 for the cool
// one, whose missing cold core also raises its temperature and leaves a heat flux of 3e-3
// n m v_th^3. Velocity, energy flux and current of the hot plasma agree to 4e-4 of their
// thermal scales. The tolerances are about twice the errors reached. The last two scenarios
// swap the sensors' energy ranges (KOVA below TIRU).
TEST(Physics, DriftingBiMaxwellianInEveryFrame)
{
    const Geometry g;
    const auto avg = vzsample::Sampling::BinAverage;
    const Scenario scenarios[] = {
        {&kHot, 2, 0.0, avg, 1e-3, 1.5e-2, 1e-3},
        {&kHot, 3, 0.0, avg, 1e-3, 1.5e-2, 1e-3},
        {&kHot, 2, 5.0, avg, 1e-3, 1.5e-2, 1e-3},
        {&kHot, 3, 7.5, avg, 1e-3, 1.5e-2, 1e-3},
        {&kHot, 2, 0.0, vzsample::Sampling::Centre, 3e-3, 1.5e-2, 1e-3},
        {&kCool, 2, 0.0, avg, 1.5e-2, 3e-2, 6e-3},
        {&kCool, 3, 0.0, avg, 1.5e-2, 3e-2, 6e-3},
        {&kHot, 2, 0.0, avg, 1e-3, 1.5e-2, 1e-3, true},
        {&kHot, 3, 5.0, avg, 1e-3, 1.5e-2, 1e-3, true},
    };
    for (const Scenario& sc : scenarios) {
        for (int code = 0; code <= 6; ++code) {
            char label[96];
            std::snprintf(label, sizeof label, "%s%s comb %d pot %.1f %s frame %d",
                          sc.plasma == &kHot ? "hot" : "cool", sc.kovaBelow ? " swapped" : "",
                          sc.combination, sc.potential,
                          sc.sampling == vzsample::Sampling::Centre ? "centre" : "avg", code);
            SCOPED_TRACE(label);
            auto spin = runChain(sc, code, g);
            const Errors e = compare(*spin, *sc.plasma, code, g);
            report(label, e);
            EXPECT_LT(e.n, sc.nTol);
            EXPECT_LT(e.v, sc.fluxTol);
            EXPECT_LT(e.j, sc.fluxTol);
            EXPECT_LT(e.Q, sc.fluxTol);
            EXPECT_LT(e.H, sc.fluxTol);
            EXPECT_LT(e.vpara, sc.fluxTol);
            EXPECT_LT(e.T, sc.tTol);
            EXPECT_LT(e.P, sc.tTol);
            EXPECT_LT(e.Tpara, sc.tTol);
            EXPECT_LT(e.Tperp, sc.tTol);
            EXPECT_LT(e.Ppara, sc.tTol);
            const int high = sc.kovaBelow ? 0 : 1, low = 1 - high;
            EXPECT_EQ(spin->sensorUsedTopRegion, high);
            EXPECT_EQ(spin->sensorUsedOverlapRegion, sc.combination == 2 ? 0 : 1);
            EXPECT_EQ(spin->sensorUsedBottomRegion, low);
        }
    }
}

// Without the potential correction the photoelectrons below the potential and the shifted
// energies spoil the moments: the correction is what the agreement above rests on.
TEST(Physics, UncorrectedPotentialIsVisible)
{
    const Geometry g;
    Scenario sc{&kHot, 2, 7.5, vzsample::Sampling::BinAverage, 0.0, 0.0, 0.0, false};
    auto spin = runChain(sc, 2, g);
    const double corrected = compare(*spin, kHot, 2, g).n;
    spin->integrate(2, 0, 0);
    spin->convertToRelativeMoments();
    spin->applyRotation(2);
    spin->adjustUnits();
    const double uncorrected = compare(*spin, kHot, 2, g).n;
    EXPECT_LT(corrected, 1e-3);
    EXPECT_GT(uncorrected, 2e-2);
}

TEST(Physics, SamplerRefusesGridsThatDoNotFit)
{
    vzsample::SensorGrid grid{0, 32, 12, levelTable(50, 50, 2)};
    std::vector<float> small(100, 7.0f);
    EXPECT_FALSE(vzsample::fillSensor(kHot, grid, {}, small));
    EXPECT_EQ(small[0], 7.0f);
    grid.numA = 0;
    std::vector<float> big(kDataStoreSize, 7.0f);
    EXPECT_FALSE(vzsample::fillSensor(kHot, grid, {}, big));
}
