// Velocity-space integration: closed-form integrals, bin geometry, regions, potential
// correction, low-energy cut-off, restricted energy and polar integration, fill handling and
// the 2-second overlap mode.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>

#include "int_trig.h"
#include "test_core_support.h"

using coretest::SensorSpec;
using coretest::makeSpin;
using coretest::sample;

namespace {

constexpr double kPi = std::numbers::pi;
// Converts degrees to radians; every bin edge in this file is given in degrees and passes through
// this factor before any trigonometric call.
constexpr double kDeg = kPi / 180.0;

// Speed grows as the square root of the energy, so the two edges of a bin spanning a factor 2 in
// eV differ by a factor of about 1.414 in speed; SameBitsAsThePlainFormula repeats this expression
// inline so its reference sums round the same way.
double speed(double eV) { return std::sqrt(eV * 3.204354e-19 / 9.1095e-31); }

// TIRU: 4 azimuth x 2 polar bins; one fly-back entry, then bins [500,1000], [250,500], ...,
// [15.625,31.25] eV (levels 6..1).
SensorSpec smallTiru()
{
    SensorSpec s;
    s.numA = 4;
    s.numP = 2;
    s.levelLow = 1;
    s.levelHigh = 7;
    // Entry 0 is left as the fly-back entry, which is why every loop over real bins below starts
    // at index 1.
    coretest::ladder(s, 1, 6, 1000.0, 2.0);
    return s;
}

// Lower and upper energy edge of one bin, in eV.
struct Edges {
    double el, eh;
};
// Edges are the centre minus its lower delta and the centre plus its upper delta; for smallTiru, k
// = 1 gives [500, 1000] and k = 3 gives [125, 250].
Edges edges(const SensorSpec& s, int k)
{
    const auto i = static_cast<std::size_t>(k);
    return {static_cast<double>(s.centre[i] - s.lower[i]),
            static_cast<double>(s.centre[i] + s.upper[i])};
}

// Density of a constant phase-space density f (s^3/km^6) over the energy range [el, eh] eV,
// polar [t1, t2] and azimuth [p1, p2] degrees.
double binDensity(double f, double el, double eh, double t1, double t2, double p1, double p2)
{
    // The radial part is the v^2 dv shell, which integrates to (vh^3 - vl^3)/3; it is multiplied
    // by the polar factor cos(t1) - cos(t2) and the azimuth width in radians, giving 2 and 2 pi
    // over the whole sphere, and divided by 1e18 because a km^6 is 1e18 m^6.
    const double vl = speed(el), vh = speed(eh);
    return f / 1e18 * (vh * vh * vh - vl * vl * vl) / 3.0
        * (std::cos(t1 * kDeg) - std::cos(t2 * kDeg)) * (p2 - p1) * kDeg;
}

void fillAll(OrlixData& spin, int sensor, float value)
{
    // Sensor 0 selects the TIRU store; any other value selects KOVA.
    auto& store = sensor == 0 ? spin.dataStoreTIRU : spin.dataStoreKOVA;
    std::fill(store.begin(), store.end(), value);
}

// Density of a record whose every real bin holds f, counting only the bins `counted` accepts
// (energy edges corrected by cp), with the per-bin fraction it returns.
double expectedDensity(const SensorSpec& s, double f, double cp,
                       const std::function<double(int, Edges)>& counted)
{
    double total = 0.0;
    // Index 0 is the fly-back entry, so only entries 1 to size() - 1 are summed.
    for (int k = 1; k < s.size(); ++k) {
        const Edges e = edges(s, k);
        const double frac = counted(k, e);
        // A bin with no share, or whose corrected lower edge is at or below 0 eV, adds nothing:
        // with cp = 40 the bin [15.625, 31.25] would start at -24.375 and is skipped, and a bin
        // widened down to 0 eV is skipped even without correction.
        if (frac <= 0.0 || e.el - cp <= 0.0)
            continue;
        // Counted bins cover the full sphere, polar 0 to 180 and azimuth 0 to 360 degrees, because
        // the callers fill every direction.
        total += frac * binDensity(f, e.el - cp, e.eh - cp, 0.0, 180.0, 0.0, 360.0);
    }
    return total;
}

// Share of each real bin of smallTiru() that counts, from the highest bin [500, 1000] eV down
// to the lowest [15.625, 31.25] eV.
std::function<double(int, Edges)> perBin(std::array<double, 6> share)
{
    // Bin k takes share[k - 1], so the first share belongs to [500, 1000] eV; the edges argument
    // is ignored.
    return [share](int k, Edges) { return share[static_cast<std::size_t>(k - 1)]; };
}

}  // namespace

// Each T_PM selector from 1 to 10 is checked against a numerical integral of the integrand at the
// same position, on intervals that start at zero, lie inside a quadrant, cover a half circle and
// end at 360 degrees.
TEST(ClosedForms, AngularIntegralsMatchQuadrature)
{
    // Entry 0 is empty so that the array position equals the T_PM selector; the table therefore
    // records which trigonometric product each selector integrates.
    const std::function<double(double)> integrand[11] = {
        nullptr,
        [](double) { return 1.0; },
        [](double t) { return std::sin(t); },
        [](double t) { return std::cos(t); },
        [](double t) { return std::sin(t) * std::sin(t); },
        [](double t) { return std::cos(t) * std::cos(t); },
        [](double t) { return std::sin(t) * std::cos(t); },
        [](double t) { return std::pow(std::sin(t), 3); },
        [](double t) { return std::pow(std::cos(t), 3); },
        [](double t) { return std::sin(t) * std::sin(t) * std::cos(t); },
        [](double t) { return std::cos(t) * std::cos(t) * std::sin(t); },
    };
    const double intervals[][2] = {{0.0, 15.0}, {33.75, 45.0}, {90.0, 180.0}, {337.5, 360.0}};
    for (int n = 1; n <= 10; ++n)
        for (const auto& iv : intervals) {
            // Simpson's rule, 2000 panels.
            const double a = iv[0] * kDeg, b = iv[1] * kDeg;
            // Simpson's rule needs an even number of panels.
            const int m = 2000;
            const double h = (b - a) / m;
            // End points weigh 1, odd interior points 4 and even interior points 2, and the sum is
            // scaled by h/3.
            double s = integrand[n](a) + integrand[n](b);
            for (int i = 1; i < m; ++i)
                s += (i % 2 ? 4.0 : 2.0) * integrand[n](a + i * h);
            // T_PM takes the upper limit first and the lower second, both in degrees.
            EXPECT_NEAR(T_PM(iv[1], iv[0], n), s * h / 3.0, 1e-12)
                << "selector " << n << " on [" << iv[0] << ", " << iv[1] << "]";
        }
    // The integral of sin over [0, 90] degrees is 1 and that of 1 over [0, 180] degrees is pi, so
    // the integration variable is the angle in radians.
    EXPECT_NEAR(T_PM(90.0, 0.0, 2), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(T_PM(180.0, 0.0, 1), kPi);
}

// Selectors outside 1 to 10, here 11 and 0, yield 0 and write an error message to standard error.
TEST(ClosedForms, UnknownSelectorGivesZeroAndAnError)
{
    // Capture has to begin before the call so the message is caught rather than printed.
    testing::internal::CaptureStderr();
    const double r = T_PM(30.0, 10.0, 11);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(err, "\nERROR: Incorrect variable 'n' given to function 'T'.\n\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(T_PM(30.0, 10.0, 0), 0.0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(ClosedForms, SpeedIntegralAndTensorOrder)
{
    // VN_PM(vh, vl, n) is (vh^(n+1) - vl^(n+1))/(n+1): (8 - 1)/3 = 7/3 for n = 2, and 3^6/6 for n
    // = 5 with a zero lower limit.
    EXPECT_DOUBLE_EQ(VN_PM(2.0, 1.0, 2), 7.0 / 3.0);
    EXPECT_DOUBLE_EQ(VN_PM(3.0, 0.0, 5), std::pow(3.0, 6) / 6.0);
    // The six symmetric-tensor components run diagonal first, xx, yy, zz, then xy, yz, xz.
    const int expected[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 6; ++k) {
        // -9 marks an output that was never written.
        int r = -9, c = -9;
        vectorToTensorIndex(k, &r, &c);
        EXPECT_EQ(r, expected[k][0]);
        EXPECT_EQ(c, expected[k][1]);
    }
    // Indices outside 0 to 5 leave both outputs as they were.
    for (int bad : {-1, 6}) {
        int r = -9, c = -9;
        vectorToTensorIndex(bad, &r, &c);
        EXPECT_EQ(r, -9);
        EXPECT_EQ(c, -9);
    }
}

// A single sample puts density into one azimuth, polar and energy bin, so every moment has a
// closed form to compare against.
TEST(Integration, OneBinGivesItsAnalyticMoments)
{
    SensorSpec s = smallTiru();
    auto spin = makeSpin(&s, nullptr);
    const float f = 2.5e6f;
    // Indices are sensor, azimuth, polar and energy; with four azimuth and two polar bins, each
    // azimuth bin spans 90 degrees and each polar bin 90 degrees.
    sample(*spin, 0, 1, 0, 3) = f;  // azimuth [90, 180], polar [0, 90], energy [125, 250] eV
    // integrate reports success as 100 and refusal as -100 throughout these tests.
    ASSERT_EQ(spin->integrate(0, 0, 0), 100);

    const Edges e = edges(s, 3);
    const double vl = speed(e.el), vh = speed(e.eh);
    // Same unit conversion as binDensity.
    const double w = static_cast<double>(f) / 1e18;
    const double p1 = 90.0 * kDeg, p2 = 180.0 * kDeg;
    // The polar factor cos 0 - cos 90 is 1, written out as 1.0.
    const double n = w * (std::pow(vh, 3) - std::pow(vl, 3)) / 3.0 * 1.0 * (p2 - p1);
    const double s2th = kPi / 4.0;  // integral of sin^2 over [0, 90]
    // nux integrates v^3 sin^2(theta) cos(phi); sin(180) - sin(90) = -1 makes it negative.
    const double nux = w * (std::pow(vh, 4) - std::pow(vl, 4)) / 4.0 * s2th
        * (std::sin(p2) - std::sin(p1));
    // cos(90) - cos(180) = 1, so nuy is positive.
    const double nuy = w * (std::pow(vh, 4) - std::pow(vl, 4)) / 4.0 * s2th
        * (std::cos(p1) - std::cos(p2));
    // The integral of sin cos over [0, 90] degrees is 1/2.
    const double nuz = w * (std::pow(vh, 4) - std::pow(vl, 4)) / 4.0 * 0.5 * (p2 - p1);
    const double rel = 1e-12;
    EXPECT_NEAR(spin->sm_n, n, rel * n);
    // The bound is scaled by |nuz| because nux is negative and rel * nux would give a negative
    // tolerance.
    EXPECT_NEAR(spin->sm_nu[0], nux, rel * std::fabs(nuz));
    EXPECT_NEAR(spin->sm_nu[1], nuy, rel * nuz);
    EXPECT_NEAR(spin->sm_nu[2], nuz, rel * nuz);
    // Pzz = m * int v^4 cos^2(th) sin(th): (1/3) over [0, 90].
    const double pzz = 9.1095e-31 * w * (std::pow(vh, 5) - std::pow(vl, 5)) / 5.0 / 3.0 * (p2 - p1);
    EXPECT_NEAR(spin->sm_P[2], pzz, rel * pzz);
    // Qz carries m/2, the sixth power of speed and the same 1/2 polar factor as nuz.
    const double qz = 9.1095e-31 / 2.0 * w * (std::pow(vh, 6) - std::pow(vl, 6)) / 6.0 * 0.5
        * (p2 - p1);
    EXPECT_NEAR(spin->sm_Q[2], qz, rel * qz);
    EXPECT_EQ(spin->sensorUsedBottomRegion, 0);
}

TEST(Integration, AzimuthBinsOfEachSensor)
{
    // Sign of the x and y particle flux of one populated azimuth bin; KOVA's bins are turned
    // by 180 degrees and wrap at 360.
    struct Case {
        // Worked through: with 16 bins of 22.5 degrees, KOVA azimuth 7 spans [157.5, 180] turned
        // to [337.5, 360], where cos is positive and sin negative; azimuth 8 turns to [360,
        // 382.5], which wraps to [0, 22.5] and makes both positive.
        int sensor, numA, azimuth, sx, sy;
    } cases[] = {
        {0, 4, 0, 1, 1},  {0, 4, 2, -1, -1}, {1, 4, 0, -1, -1}, {1, 4, 2, 1, 1},
        {1, 16, 7, 1, -1}, {1, 16, 8, 1, 1},  {1, 16, 4, 1, -1}, {1, 16, 12, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sensor) + "/" + std::to_string(c.azimuth));
        SensorSpec s = smallTiru();
        // numA is changed after smallTiru, so the sixteen azimuths keep the same two polar bins
        // and energies.
        s.numA = c.numA;
        auto spin = c.sensor == 0 ? makeSpin(&s, nullptr) : makeSpin(nullptr, &s);
        // Filling both polar halves makes the polar range symmetric about 90 degrees, so the z
        // flux cancels.
        sample(*spin, c.sensor, c.azimuth, 0, 2) = 1e6f;
        sample(*spin, c.sensor, c.azimuth, 1, 2) = 1e6f;
        // First argument 0 is used for the TIRU-only spin and 1 for the KOVA-only spin.
        ASSERT_EQ(spin->integrate(c.sensor == 0 ? 0 : 1, 0, 0), 100);
        EXPECT_EQ(spin->sm_nu[0] > 0 ? 1 : -1, c.sx);
        EXPECT_EQ(spin->sm_nu[1] > 0 ? 1 : -1, c.sy);
        // The bound scales density by a speed inside the populated bin [250, 500] eV, about the
        // size of a flux.
        EXPECT_NEAR(spin->sm_nu[2], 0.0, 1e-12 * spin->sm_n * speed(400.0));
    }
}

TEST(Integration, RegionBoundsAndEmptyRegions)
{
    struct Case {
        int low, high, result;
        bool adds;
    } cases[] = {
        {3, 3, -100, false},  // every azimuth's fill count 0 equals numP x 0
        {4, 2, 100, false},   // visits nothing
        {-1, 4, -100, false}, {2, 8, -100, false}, {1, 7, 100, true},
    };
    for (const Case& c : cases) {
        SensorSpec s = smallTiru();
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, 1e6f);
        spin->setEnergyRegionLimits(0);
        // Region 1's bounds are written after setEnergyRegionLimits(0), so integratePartial sees
        // the case's bounds.
        spin->eBinLimits[1] = {c.low, c.high};
        // Bounds -1 or 8 are refused with -100; 4 to 2 returns 100 yet adds nothing; 1 to 7 adds
        // density from the filled record.
        EXPECT_EQ(spin->integratePartial(1, 0, 0, 0, 0), c.result) << c.low << "," << c.high;
        EXPECT_EQ(spin->sm_n > 0.0, c.adds) << c.low << "," << c.high;
    }
}

TEST(Integration, FillAndNonPositiveSamples)
{
    SensorSpec s = smallTiru();
    {
        // One azimuth bin wholly fill rejects the spin.
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, 1e6f);
        // Azimuth 2 gets the fill value in both polar bins at all six real energies, twelve
        // samples, equal to numP times the energy count, which rejects the spin.
        for (int p = 0; p < 2; ++p)
            for (int k = 1; k < 7; ++k)
                sample(*spin, 0, 2, p, k) = -3.4e38f;
        EXPECT_EQ(spin->integrate(0, 0, 0), -100);
        // ...unless a polar restriction keeps the count below numP x energies.
        spin->setRestrictedPolarIntegration(1, 0.0, 1.0);
        EXPECT_EQ(spin->integrate(0, 0, 0), 100);
        EXPECT_GT(spin->sm_n, 0.0);
    }
    {
        // Zero, negative, fill and NaN samples add nothing.
        auto ref = makeSpin(&s, nullptr);
        // Reference spin holding only the one positive sample.
        sample(*ref, 0, 0, 0, 2) = 1e6f;
        ASSERT_EQ(ref->integrate(0, 0, 0), 100);
        auto spin = makeSpin(&s, nullptr);
        sample(*spin, 0, 0, 0, 2) = 1e6f;
        // The negative, fill and NaN samples sit in other bins than the positive one.
        sample(*spin, 0, 1, 0, 2) = -5e5f;
        sample(*spin, 0, 1, 1, 2) = -3.4e38f;
        sample(*spin, 0, 2, 1, 3) = std::numeric_limits<float>::quiet_NaN();
        ASSERT_EQ(spin->integrate(0, 0, 0), 100);
        // Exact equality: skipped samples must leave the sums untouched, not merely close.
        EXPECT_EQ(spin->sm_n, ref->sm_n);
        EXPECT_EQ(spin->sm_P[0], ref->sm_P[0]);
    }
}

TEST(Integration, PotentialCorrectionAndLowEnergyCutOff)
{
    const SensorSpec base = smallTiru();
    const double f = 1e6;
    // Each case sets the potential, both offsets and the offset2 unit, and predicts which bins
    // count.
    struct Case {
        const char* what;
        bool correct;
        float potential;
        double offset1, offset2;
        int units;
        std::function<bool(int, Edges)> counts;  // before the en1 > 0 test
        bool lowestBinFromZero = false;           // last bin widened down to 0 eV
    } cases[] = {
        {"no correction", false, 0.0f, 0.0, 0.0, 1, [](int, Edges) { return true; }},
        {"no correction: a bin starting at 0 eV does not count", false, 0.0f, 0.0, 0.0, 1,
         [](int, Edges) { return true; }, true},
        {"correction 40 V", true, -40.0f, 0.0, 0.0, 1, [](int, Edges) { return true; }},
        {"offset1 adds to the correction", true, -30.0f, 10.0, 0.0, 1,
         [](int, Edges) { return true; }},
        {"bins below every bin: 1.5 excludes one", false, 0.0f, 0.0, 1.5, 0,
         [](int k, Edges) { return k < 6; }},
        {"bins below every bin: 2 excludes two", false, 0.0f, 0.0, 2.0, 0,
         [](int k, Edges) { return k < 5; }},
        // cp = 100 eV lies in bin 4 [62.5, 125]: one bin off excludes bins 3 and below.
        {"bins above the potential bin", true, -100.0f, 0.0, 1.0, 0,
         [](int k, Edges) { return k < 3; }},
        {"eV above the potential", true, -20.0f, 0.0, 50.0, 1,
         [](int, Edges e) { return e.el >= 70.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SensorSpec s = base;
        // A lower delta equal to the centre puts the lowest bin's lower edge at 0 eV and its upper
        // edge at twice the centre.
        if (c.lowestBinFromZero) {
            s.lower.back() = s.centre.back();
            s.upper.back() = s.centre.back();
        }
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, static_cast<float>(f));
        // Every azimuth gets the same potential, so one cp applies to all bins.
        std::fill(spin->potentialTIRU.begin(), spin->potentialTIRU.end(), c.potential);
        spin->potentialOffset1 = c.offset1;
        spin->potentialOffset2 = c.offset2;
        // From the cases: unit 1 reads offset2 in eV above cp, compared with a bin's measured
        // lower edge (cp 20 plus 50 keeps bins from 125 eV up and drops [62.5, 125]); unit 0 reads
        // it as a number of bins, where 1.5 drops one bin and 2 drops two.
        spin->potentialOffset2units = c.units;
        // Second argument 1 turns the potential correction on.
        ASSERT_EQ(spin->integrate(0, c.correct ? 1 : 0, 0), 100);
        // cp is offset1 minus the potential: 0 - (-40) = 40 and 10 - (-30) = 40 as well, so both
        // correcting cases expect the same density.
        const double cp = c.correct ? c.offset1 - static_cast<double>(c.potential) : 0.0;
        const double expected =
            expectedDensity(s, f, cp, [&](int k, Edges e) { return c.counts(k, e) ? 1.0 : 0.0; });
        EXPECT_NEAR(spin->sm_n, expected, 1e-12 * expected);
    }
}

TEST(Integration, FillPotentialRejectsTheRegionOnlyWhenCorrecting)
{
    // A potential that is not a number is no more usable than the fill value.
    for (float bad : {-3.4e38f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        SensorSpec s = smallTiru();
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, 1e6f);
        // Index 3 is the potential of azimuth 3, as SameBitsAsThePlainFormula indexes
        // potentialTIRU by azimuth.
        spin->potentialTIRU[3] = bad;
        // With correction on, the bad potential rejects the spin and no density is added.
        EXPECT_EQ(spin->integrate(0, 1, 0), -100);
        EXPECT_EQ(spin->sm_n, 0.0);
        // Without correction the potential is not used, so the same spin is accepted.
        EXPECT_EQ(spin->integrate(0, 0, 0), 100);
        EXPECT_GT(spin->sm_n, 0.0);
    }
}

TEST(Integration, RestrictedEnergyIntegration)
{
    const SensorSpec s = smallTiru();
    const double f = 1e6;
    struct Case {
        const char* what;
        int status, type, scp;
        double lo, hi;
        double cp;
        std::function<double(int, Edges)> fraction;
    } cases[] = {
        {"NORMAL: lower edge on the lower limit counts, upper edge on the upper limit does not",
         1, 0, 0, 62.5, 500.0, 0.0,
         [](int, Edges e) { return (e.el >= 62.5 && e.eh < 500.0) ? 1.0 : 0.0; }},
        {"INTERPOLATED: both limits inside one bin applies the lower fraction only", 1, 1, 0,
         300.0, 400.0, 0.0,
         [](int, Edges e) {
             // Example: 300 and 400 eV both fall in [250, 500]; the lower fraction (500 - 300)/250
             // = 0.8 applies and the upper limit is ignored.
             return (e.el <= 300.0 && 300.0 < e.eh) ? (e.eh - 300.0) / (e.eh - e.el) : 0.0;
         }},
        {"INTERPOLATED across bins", 1, 1, 0, 100.0, 700.0, 0.0,
         [](int, Edges e) {
             // Bins wholly below 100 eV or starting at or above 700 eV are out; [500, 1000] keeps
             // (700 - 500)/500 = 0.4 and [62.5, 125] keeps (125 - 100)/62.5 = 0.4.
             if (e.eh < 100.0 || e.el >= 700.0)
                 return 0.0;
             if (e.el <= 100.0 && 100.0 < e.eh)
                 return (e.eh - 100.0) / (e.eh - e.el);
             if (e.el <= 700.0 && 700.0 < e.eh)
                 return (700.0 - e.el) / (e.eh - e.el);
             return 1.0;
         }},
        {"potential-corrected limits", 1, 0, 1, 50.0, 300.0, 12.5,
         [](int, Edges e) { return (e.el - 12.5 >= 50.0 && e.eh - 12.5 < 300.0) ? 1.0 : 0.0; }},
        {"measured limits ignore the correction", 1, 0, 0, 50.0, 300.0, 12.5,
         [](int, Edges e) { return (e.el >= 50.0 && e.eh < 300.0) ? 1.0 : 0.0; }},
        {"status 2 excludes everything", 2, 0, 0, 0.0, 1e9, 0.0,
         [](int, Edges) { return 0.0; }},
        {"unknown type excludes everything", 1, 5, 0, 0.0, 1e9, 0.0,
         [](int, Edges) { return 0.0; }},
        // Limits on bin edges. Bins: [500,1000] [250,500] [125,250] [62.5,125] [31.25,62.5]
        // [15.625,31.25] eV.
        {"INTERPOLATED: lower limit on an edge; the bin below, touching it, counts whole", 1, 1,
         0, 125.0, 700.0, 0.0, perBin({0.4, 1, 1, 1, 0, 0})},
        {"INTERPOLATED: upper limit on an edge; the bin above, touching it, does not count", 1,
         1, 0, 40.0, 250.0, 0.0, perBin({0, 0, 1, 1, 0.72, 0})},
        {"INTERPOLATED: lower limit on a bin's lower edge, upper limit inside it", 1, 1, 0,
         250.0, 400.0, 0.0, perBin({0, 1, 1, 0, 0, 0})},
        {"NORMAL: limits on both edges of one bin count nothing", 1, 0, 0, 125.0, 250.0, 0.0,
         perBin({0, 0, 0, 0, 0, 0})},
        {"NORMAL: limits given high first count nothing", 1, 0, 0, 500.0, 62.5, 0.0,
         perBin({0, 0, 0, 0, 0, 0})},
        {"INTERPOLATED: limits given high first count nothing", 1, 1, 0, 700.0, 100.0, 0.0,
         perBin({0, 0, 0, 0, 0, 0})},
        {"status 0: no restriction, whatever the type and limits", 0, 5, 0, 100.0, 200.0, 0.0,
         perBin({1, 1, 1, 1, 1, 1})},
        {"status 0 with NORMAL limits", 0, 0, 1, 100.0, 200.0, 12.5, perBin({1, 1, 1, 1, 1, 1})},
        // Corrected by 12.5 eV the bin [62.5, 125] starts below 60 eV and the bin [125, 250]
        // ends below 240 eV.
        {"potential-corrected limits (type 1)", 1, 0, 1, 60.0, 240.0, 12.5,
         perBin({0, 0, 1, 0, 0, 0})},
        {"measured limits (type 0)", 1, 0, 0, 60.0, 240.0, 12.5, perBin({0, 0, 0, 1, 0, 0})},
        {"measured limits (type 2)", 1, 0, 2, 60.0, 240.0, 12.5, perBin({0, 0, 0, 1, 0, 0})},
        {"measured limits (type -1)", 1, 0, -1, 60.0, 240.0, 12.5, perBin({0, 0, 0, 1, 0, 0})},
        {"status -1 excludes everything", -1, 0, 0, 0.0, 1e9, 0.0, perBin({0, 0, 0, 0, 0, 0})},
    };
    // In the 40 to 250 case the bin [31.25, 62.5] keeps (62.5 - 40)/31.25 = 0.72, and a bin whose
    // upper edge equals the lower limit, like [62.5, 125] for a 125 limit, counts whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, static_cast<float>(f));
        // A potential of -cp with zero offset1 gives a correction of exactly cp.
        std::fill(spin->potentialTIRU.begin(), spin->potentialTIRU.end(),
                  static_cast<float>(-c.cp));
        // Arguments are status, type, which edges the limits apply to (1 corrected, any other
        // value measured), and the lower and upper limit in eV.
        spin->setRestrictedEnergyIntegration(c.status, c.type, c.scp, c.lo, c.hi);
        // Correction is turned on only where a case has a non-zero cp.
        ASSERT_EQ(spin->integrate(0, c.cp != 0.0 ? 1 : 0, 0), 100);
        // With cp 12.5 and limits 60 to 240, corrected edges move [62.5, 125] to [50, 112.5],
        // below 60, and [125, 250] to [112.5, 237.5], inside; measured edges keep [62.5, 125] and
        // drop [125, 250], whose 250 is not below 240.
        const double expected = expectedDensity(s, f, c.cp, c.fraction);
        // max(expected, 1) keeps the tolerance positive for cases that expect zero.
        EXPECT_NEAR(spin->sm_n, expected, 1e-12 * std::max(expected, 1.0));
    }
}

TEST(Integration, RestrictedPolarIntegration)
{
    SensorSpec s = smallTiru();
    // Six polar bins of 30 degrees each.
    s.numP = 6;
    struct Case {
        int status;
        double lo, hi;
        double t1, t2;  // polar range expected to count, degrees
    } cases[] = {
        {1, 1.0, 3.0, 30.0, 90.0}, {1, 1.7, 3.9, 30.0, 90.0}, {0, 1.0, 3.0, 0.0, 180.0},
        {1, 3.0, 1.0, 0.0, 180.0}, {1, -1.0, 3.0, 0.0, 180.0}, {1, 2.0, 7.0, 0.0, 180.0},
        // Limits at the ends of the polar range, equal limits, fractions, other states.
        {1, 4.0, 6.0, 120.0, 180.0}, {1, 0.0, 2.0, 0.0, 60.0}, {1, 5.5, 6.0, 150.0, 180.0},
        {1, 2.0, 2.0, 0.0, 180.0},   {1, 2.0, 6.5, 0.0, 180.0}, {1, -0.5, 2.0, 0.0, 180.0},
        {2, 1.0, 3.0, 0.0, 180.0},   {-1, 1.0, 3.0, 0.0, 180.0},
        {1, 0.5, 0.9, 0.0, 0.0},  // both limits inside bin 0: no bin at all
    };
    for (const Case& c : cases) {
        auto spin = makeSpin(&s, nullptr);
        fillAll(*spin, 0, 1e6f);
        // From the cases, limits are in polar-bin units: 1 to 3 keeps 30 to 90 degrees and 5.5 to
        // 6 keeps 150 to 180; equal, reversed or out-of-range limits leave the whole 0 to 180; 0.5
        // to 0.9 keeps nothing.
        spin->setRestrictedPolarIntegration(c.status, c.lo, c.hi);
        ASSERT_EQ(spin->integrate(0, 0, 0), 100);
        double expected = 0.0;
        // Density over real energies 1 to 6 with the expected polar range and the full azimuth.
        for (int k = 1; k < 7; ++k) {
            const Edges e = edges(s, k);
            expected += binDensity(1e6, e.el, e.eh, c.t1, c.t2, 0.0, 360.0);
        }
        EXPECT_NEAR(spin->sm_n, expected, 1e-12 * expected) << c.lo << ".." << c.hi;
    }
}

TEST(Integration, TwoSecondOverlapMode)
{
    // Both sensors with levels 6..1 and six polar bins each: twelve polar samples per common
    // energy.
    SensorSpec t = smallTiru();
    t.numP = 6;
    SensorSpec k = t;
    {
        auto spin = makeSpin(&t, &k);
        fillAll(*spin, 0, 1e6f);
        fillAll(*spin, 1, 0.0f);  // zero samples count as covered
        // First argument 12 selects the overlap mode; the third picks one azimuth bin, integrated
        // over the full circle with the polar samples of both sensors.
        ASSERT_EQ(spin->integrate(12, 0, 2), 100);
        // One azimuth over the full circle: no x or y flux.
        EXPECT_NEAR(spin->sm_nu[0], 0.0, 1e-12 * std::fabs(spin->sm_nu[2]) + 1e-6 * spin->sm_n);
        double expected = 0.0;
        for (int e = 1; e < 7; ++e) {
            const Edges ed = edges(t, e);
            expected += binDensity(1e6, ed.el, ed.eh, 0.0, 180.0, 0.0, 360.0);
        }
        // KOVA's zeros add nothing, so the density is that of TIRU alone.
        EXPECT_NEAR(spin->sm_n, expected, 1e-12 * expected);
        EXPECT_EQ(spin->checkData(2), 100);
    }
    {
        auto spin = makeSpin(&t, &k);
        fillAll(*spin, 0, 1e6f);
        fillAll(*spin, 1, 1e6f);
        // This sample lies in azimuth 2, so integrating azimuth 2 is refused while azimuth 1 is
        // accepted.
        sample(*spin, 1, 2, 4, 3) = -1.0f;  // a negative sample is not covered
        EXPECT_EQ(spin->integrate(12, 0, 2), -100);
        EXPECT_EQ(spin->sm_n, 0.0);
        EXPECT_EQ(spin->integrate(12, 0, 1), 100);
        // KOVA's bin spans the full circle as TIRU's does, with no half-turn: the two
        // sensors' whole ranges add up and no flux across the spin axis remains.
        double oneSensor = 0.0;
        for (int e = 1; e < 7; ++e) {
            const Edges ed = edges(t, e);
            oneSensor += binDensity(1e6, ed.el, ed.eh, 0.0, 180.0, 0.0, 360.0);
        }
        EXPECT_NEAR(spin->sm_n, 2.0 * oneSensor, 1e-12 * oneSensor);
        EXPECT_NEAR(spin->sm_nu[0], 0.0, 1e-6 * spin->sm_n);
        EXPECT_NEAR(spin->sm_nu[1], 0.0, 1e-6 * spin->sm_n);
        // Azimuth 4 is past the four azimuth bins 0 to 3.
        EXPECT_EQ(spin->integrate(12, 0, 4), -100);  // beyond both sensors' azimuth bins
    }
    {
        // One sensor alone cannot be checked against the other: refused, nothing read.
        auto tiruOnly = makeSpin(&t, nullptr);
        fillAll(*tiruOnly, 0, 1e6f);
        // The overlap mode needs both sensors; either alone is refused and no sample adds density.
        EXPECT_EQ(tiruOnly->integrate(12, 0, 1), -100);
        EXPECT_EQ(tiruOnly->sm_n, 0.0);
        auto kovaOnly = makeSpin(nullptr, &k);
        fillAll(*kovaOnly, 1, 1e6f);
        EXPECT_EQ(kovaOnly->integrate(12, 0, 1), -100);
        EXPECT_EQ(kovaOnly->sm_n, 0.0);
    }
}

// The per-azimuth tables of speed integrals must give the very sums of the plain per-sample
// formula.
TEST(Integration, SameBitsAsThePlainFormula)
{
    // A fixed seed keeps the random record the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> psd(0.0f, 2e6f);
    std::uniform_real_distribution<float> pot(-12.0f, -2.0f);
    SensorSpec s;
    s.numA = 8;
    s.numP = 4;
    s.levelLow = 1;
    s.levelHigh = 21;
    coretest::ladder(s, 2, 20, 20000.0, 1.35);
    auto spin = makeSpin(&s, nullptr);
    for (float& x : spin->dataStoreTIRU)
        x = psd(rng);
    for (float& p : spin->potentialTIRU)
        p = pot(rng);
    // Azimuths 4 and 5 share one potential, so their corrected edges and speed integrals coincide.
    spin->potentialTIRU[5] = spin->potentialTIRU[4];
    spin->potentialOffset1 = 1.5;
    // INTERPOLATED limits 20 to 9000 eV applied to corrected edges.
    spin->setRestrictedEnergyIntegration(1, 1, 1, 20.0, 9000.0);
    ASSERT_EQ(spin->integrate(0, 1, 0), 100);

    double n = 0.0, nux = 0.0, pxy = 0.0, qz = 0.0;
    for (int a = 0; a < 8; ++a) {
        // Potentials in [-12, -2] with offset1 1.5 give cp between 3.5 and 13.5 eV.
        const double cp = 1.5 - static_cast<double>(spin->potentialTIRU[static_cast<std::size_t>(a)]);
        double pol[8] = {};
        for (int p = 0; p < 4; ++p) {
            double sum[4] = {};
            // The reference reads entries 2 to 21.
            for (int k = 2; k < 22; ++k) {
                const auto i = static_cast<std::size_t>(k);
                const double f = sample(*spin, 0, a, p, k);
                // Edges are formed in float, then widened, matching the float vectors they come
                // from.
                const float elf = s.centre[i] - s.lower[i], ehf = s.centre[i] + s.upper[i];
                const double en1 = static_cast<double>(elf) - cp, en2 = static_cast<double>(ehf) - cp;
                double fraction = 1.0;
                // Bins ending below 20 eV or starting at or above 9000 eV are skipped.
                if (!(en2 >= 20.0 && en1 < 9000.0))
                    continue;
                // The lower-limit fraction is tested first, so a bin holding both limits takes
                // only that one.
                if (en1 <= 20.0 && 20.0 < en2)
                    fraction = (en2 - 20.0) / (en2 - en1);
                else if (en1 <= 9000.0 && 9000.0 < en2)
                    fraction = (9000.0 - en1) / (en2 - en1);
                // Only after the fraction are bins whose corrected lower edge is not above 0 eV
                // dropped.
                if (!(en1 > 0))
                    continue;
                const double vl = std::sqrt(en1 * 3.204354e-19 / 9.1095e-31);
                const double vh = std::sqrt(en2 * 3.204354e-19 / 9.1095e-31);
                const double w = f * fraction / 1e18;
                // Zero-weight samples are skipped rather than added as zeros.
                if (w > 0)
                    for (int q = 0; q < 4; ++q)
                        sum[q] += VN_PM(vh, vl, q + 2) * w;
            }
            // Four polar bins of 45 degrees.
            const double t1 = p * 180.0 / 4, t2 = (p + 1) * 180.0 / 4;
            // Polar selectors: 2 (sin) for density, 4 (sin^2) for x flux, 7 (sin^3) for Pxy and 6
            // (sin cos) for Qz.
            pol[0] += sum[0] * T_PM(t2, t1, 2);
            pol[1] += sum[1] * T_PM(t2, t1, 4);
            pol[3] += sum[2] * T_PM(t2, t1, 7);
            pol[7] += sum[3] * T_PM(t2, t1, 6);
        }
        const double w = 360.0 / 8;
        // Azimuth selectors: 1, the bin width, for density and Qz, 3 (cos) for x flux and 6 (sin
        // cos) for Pxy.
        n += pol[0] * T_PM((a + 1) * w, a * w, 1);
        nux += pol[1] * T_PM((a + 1) * w, a * w, 3);
        pxy += pol[3] * T_PM((a + 1) * w, a * w, 6);
        qz += pol[7] * T_PM((a + 1) * w, a * w, 1);
    }
    // EXPECT_EQ, not NEAR: the tabulated sums must round exactly as this per-sample order does.
    EXPECT_EQ(spin->sm_n, n);
    EXPECT_EQ(spin->sm_nu[0], nux);
    // Pressure carries the mass and heat flux half of it.
    EXPECT_EQ(spin->sm_P[3], 9.1095e-31 * pxy);
    EXPECT_EQ(spin->sm_Q[2], 9.1095e-31 * qz / 2.0);
}
