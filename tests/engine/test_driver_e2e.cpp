// End-to-end truth checks of the calculation driver: generated input sets with known moments,
// one run of the driver, the moments file read back and compared with the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "driver_fixture.h"
#include "gse2bfa.h"
#include "gsm.h"
#include "timeutil.h"

using namespace drivertest;

namespace {

// Discretisation error of the small grid (16 x 12 bins, 32 energies a sensor, 25 % wide
// energy bins): density and temperature within 3 %, velocity within 3 % of the thermal speed.
constexpr double kDensityTol = 0.03;
constexpr double kTempTol = 0.03;
constexpr double kVelocityTol = 0.03;

double norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void mul(const double R[3][3], const double* v, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
}

struct Case {
    const char* name;
    bool tiru, kova, pitch;
    int combination;
    int frame;
    double potential;       // spacecraft potential of the generated plasma, V
    bool correct;           // potential correction on
    int expectedRecords;    // -1: one per spin
};

class DriverTruth : public ::testing::TestWithParam<Case> {};

TEST_P(DriverTruth, MomentsMatchTheGeneratedPlasma) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.writeTiru = c.tiru;
    cfg.writeKova = c.kova;
    cfg.writePitch = c.pitch;
    cfg.scPotential = c.potential;
    if (c.pitch) {
        // A gyrotropic plasma drifting along the field: every azimuth slice holds it whole.
        const double b = norm(cfg.bField);
        for (int i = 0; i < 3; ++i) cfg.velocity[i] = 250.0 * cfg.bField[i] / b;
    }
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());

    Inputs in;
    if (c.pitch) {
        in.orlix1 = gen.pitch;
    } else {
        in.orlix1 = c.tiru ? gen.tiru : gen.kova;
        if (c.tiru && c.kova) in.orlix2 = gen.kova;
    }
    in.potential = gen.potential;
    in.field = gen.field;
    if (c.frame != 3 || !c.pitch) in.aux = gen.aux;
    RunSettings s;
    s.sensorCombination = c.combination;
    s.coordinateSystem = c.frame;
    s.usePotential = c.correct;
    const QString out = dir.filePath(QStringLiteral("moments.cef"));
    const RunResult r = run(in, s, out);
    ASSERT_EQ(r.status, 100) << c.name;
    const int expected = c.expectedRecords < 0 ? cfg.spins : c.expectedRecords;
    EXPECT_EQ(r.records, expected);

    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(static_cast<int>(rows.size()), expected);
    const vzgen::Truth t = vzgen::truthGse(cfg);
    const double vth = std::sqrt(1.380649e-23 * t.T * 1e6 / 9.1093837e-31) / 1e3;  // km/s
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time.toStdString());
        const double n = row.get("Data_Density");
        const double T = row.get("Data_Temperature");
        const double v[3] = {row.get("Data_Velocity", 0), row.get("Data_Velocity", 1), row.get("Data_Velocity", 2)};
        if (c.potential != 0.0 && !c.correct) {
            // Uncorrected, the spacecraft potential's acceleration shows as a wrong density.
            EXPECT_GT(std::fabs(n - t.n) / t.n, 2 * kDensityTol);
            continue;
        }
        EXPECT_NEAR(n, t.n, kDensityTol * t.n);
        EXPECT_NEAR(T, t.T, kTempTol * t.T);
        EXPECT_NEAR(norm(v), norm(t.v), kVelocityTol * vth);

        double expectV[3] = {t.v[0], t.v[1], t.v[2]};
        bool componentsKnown = true;
        if (c.frame == 4) {
            double R[3][3];
            ASSERT_EQ(gse2gsm(qTimeToDec(row.time), R), 0);
            mul(R, t.v, expectV);
        } else if (c.frame == 3) {
            double R[3][3];
            ASSERT_EQ(gse2bfa(cfg.bField[0], cfg.bField[1], cfg.bField[2], R), 0);
            mul(R, t.v, expectV);
        } else if (c.frame != 2) {
            componentsKnown = false;
        }
        if (componentsKnown) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], expectV[i], kVelocityTol * vth) << "component " << i;
        }

        if (!c.pitch && c.frame >= 2) {
            EXPECT_NEAR(row.get("Data_Temperature_ComponentParallelToMagField"), t.Tpara, kTempTol * t.Tpara);
            EXPECT_NEAR(row.get("Data_Temperature_ComponentPerpendicularToMagField"), t.Tperp, kTempTol * t.Tperp);
        }
        // The field column is labelled GSE and holds the spin's GSE field whatever the frame.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(row.get("Data_MagField", i), cfg.bField[i], 1e-4) << "field component " << i;
        if (c.correct)
            EXPECT_NEAR(row.get("Data_Potential"), c.potential, 1e-3);
        else
            EXPECT_TRUE(isFill(row.get("Data_Potential")));
        const int sensorType = static_cast<int>(row.get("Mode_Sensor"));
        EXPECT_EQ(sensorType, (c.tiru && c.kova) || c.pitch ? 2 : (c.tiru ? 1 : 0));
    }
}

const Case kCases[] = {
    {"TIRU alone, sensor frame", true, false, false, -1, 0, 0.0, false, -1},
    {"TIRU alone, spacecraft frame", true, false, false, 0, 1, 0.0, false, -1},
    {"KOVA alone, GSE, potential corrected", false, true, false, -1, 2, 6.0, true, -1},
    {"both sensors TL1L2B, GSE, corrected", true, true, false, 2, 2, 6.0, true, -1},
    {"both sensors TH1H2B, GSM, corrected", true, true, false, 3, 4, 6.0, true, -1},
    {"both sensors TL1L2B, field aligned", true, true, false, 2, 3, 0.0, false, -1},
    {"both sensors TL1L2B, SR2", true, true, false, 2, 5, 0.0, false, -1},
    {"both sensors TH1H2B, ISR2", true, true, false, 3, 6, 0.0, false, -1},
    {"both sensors, potential left uncorrected", true, true, false, 2, 2, 15.0, false, -1},
    {"pitch-angle product, 2-second mode", false, false, true, 12, 3, 0.0, false, 8 * 16},
};

INSTANTIATE_TEST_SUITE_P(Generated, DriverTruth, ::testing::ValuesIn(kCases), CaseName());

}  // namespace

namespace {

// The 2-second mode writes one record per azimuth bin, each stamped with the time at which
// that bin was seen. A spin's phase at its start follows from the sun-pulse angle: the sensor
// sees azimuth `az` at the phase 56.2 - spos * 360/16384 + az degrees (plus 180 unless the
// record's Mode_Sensor is 2, when the KOVA sensor times the spin), brought once into 0..360; spos = (26.2 - sun azimuth) / (360/16384)
// truncated, sun azimuth = 150 - Angle_SR2phi (plus 180 for a Mode_Sensor 0 record). The bin
// is seen from its lower edge's time for a sixteenth of the 4-second spin (22.5 degrees), and
// its tag lies a fifteenth of the bin's duration after the bin's middle.
struct BinTime {
    double centre, lower, upper;  // seconds of day; half-widths in seconds
};

BinTime expectedBinTime(double spinTag, double angleSR2phi, int modeSensor, double azCentre, double azHalf) {
    const double kSpin = 4.0;
    double sunaz = 180.0 - angleSR2phi - 30.0;
    if (modeSensor == 0) sunaz += 180.0;
    const int spos = static_cast<int>((26.2 - sunaz) / 0.02197265625);
    const auto phase = [&](double az) {
        double a = 26.2 - spos * 360.0 / 16384.0 + 30.0 + az;
        if (modeSensor != 2) a += 180.0;
        if (a > 360.0) a -= 360.0;
        if (a < 0.0) a += 360.0;
        return a;
    };
    const double start = spinTag - kSpin / 2.0;
    const double begin = start + phase(azCentre - azHalf) * kSpin / 360.0;
    double end = start + phase(azCentre + azHalf) * kSpin / 360.0;
    if (end < begin) end += kSpin;  // a bin across the 360-degree wrap ends in the next turn
    const double centre = (begin + end) / 2.0 + (end - begin) / 15.0;
    return {centre, centre - begin, end - centre};
}

double secondsOfDay(const QString& iso) {
    const QTime t = QTime::fromString(iso.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    return t.msecsSinceStartOfDay() / 1000.0;
}

class AzimuthTimeTags : public ::testing::TestWithParam<int> {};

TEST_P(AzimuthTimeTags, EachRecordCarriesItsBinsTime) {
    const int modeSensor = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.writeTiru = cfg.writeKova = false;
    cfg.writePitch = true;
    cfg.pitchModeSensor = modeSensor;
    cfg.spins = 3;
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    Inputs in;
    in.orlix1 = gen.pitch;
    in.field = gen.field;
    RunSettings s;
    s.sensorCombination = 12;
    s.coordinateSystem = 3;
    const QString out = dir.filePath(QStringLiteral("moments.cef"));
    ASSERT_EQ(run(in, s, out).status, 100);
    const std::vector<Row> rows = readMoments(out);
    const int bins = cfg.tiru.numA;
    ASSERT_EQ(static_cast<int>(rows.size()), cfg.spins * bins);

    const double w = 360.0 / bins;
    for (int k = 0; k < cfg.spins; ++k) {
        // The generator's spin tags and sun-pulse angles (written as floats).
        const double spinTag = 12 * 3600.0 + 4.0 * k;
        const double angle = static_cast<double>(static_cast<float>(37.3 + 11.7 * k));
        for (int i = 0; i < bins; ++i) {
            const Row& r = rows[static_cast<std::size_t>(k * bins + i)];
            SCOPED_TRACE("spin " + std::to_string(k) + " bin " + std::to_string(i) + " " + r.time.toStdString());
            const BinTime e = expectedBinTime(spinTag, angle, modeSensor,
                                              static_cast<float>(w * (i + 0.5)), static_cast<float>(w / 2.0));
            EXPECT_TRUE(r.time.startsWith(QLatin1String("2004-01-01T")));
            EXPECT_NEAR(secondsOfDay(r.time), e.centre, 0.0011);
            EXPECT_NEAR(r.get("time_tags_DeltaLower"), e.lower, 1e-4);
            EXPECT_NEAR(r.get("time_tags_DeltaUpper"), e.upper, 1e-4);
        }
    }
}

// Mode_Sensor 0: the TIRU sensor times the spin; 2: both sensors, the KOVA sensor times it.
INSTANTIATE_TEST_SUITE_P(PitchAngleProduct, AzimuthTimeTags, ::testing::Values(0, 2));

}  // namespace

namespace {

// The run's restrictions reach every spin's integration: a restriction split at one point
// parts the density without loss (the interpolated rule shares the bin around the point), each
// part holds less than the whole, and limits taken from corrected energies move the point.
TEST(DriverRestrictions, PartsOfTheRangeAddUpToTheWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.spins = 3;
    cfg.writeKova = cfg.writeField = cfg.writeAux = false;
    cfg.scPotential = 6.0;
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());

    int runs = 0;
    const auto densities = [&](const std::function<void(RunSettings&)>& restrict) {
        RunSettings s;
        s.usePotential = true;
        s.wml = sWML{};
        s.wml.n = true;
        restrict(s);
        const QString out = dir.filePath(QStringLiteral("m%1.cef").arg(++runs));
        const RunResult r = run({gen.tiru, {}, gen.potential, {}, {}}, s, out);
        EXPECT_EQ(r.status, 100);
        std::vector<double> n;
        for (const Row& row : readMoments(out)) n.push_back(row.get("Data_Density"));
        EXPECT_EQ(static_cast<int>(n.size()), cfg.spins);
        n.resize(static_cast<std::size_t>(cfg.spins), -1.0);
        return n;
    };
    // A point well inside an energy bin near the distribution's peak (about 150 eV).
    const double split = 137.77;
    const auto energy = [&](int scp, double lo, double hi) {
        return [=](RunSettings& s) {
            s.energyStatus = 1;
            s.energyType = 1;  // INTERPOLATED
            s.energyScpType = scp;
            s.energyLow = lo;
            s.energyHigh = hi;
        };
    };
    const auto polar = [](double lo, double hi) {
        return [=](RunSettings& s) {
            s.polarStatus = 1;
            s.polarLow = lo;
            s.polarHigh = hi;
        };
    };
    const std::vector<double> whole = densities([](RunSettings&) {});
    const std::vector<double> below = densities(energy(0, 0.0, split));
    const std::vector<double> above = densities(energy(0, split, 1e9));
    const std::vector<double> belowCorrected = densities(energy(1, 0.0, split));
    const std::vector<double> aboveCorrected = densities(energy(1, split, 1e9));
    const std::vector<double> northern = densities(polar(0.0, 6.0));
    const std::vector<double> southern = densities(polar(6.0, 12.0));
    for (int k = 0; k < cfg.spins; ++k) {
        SCOPED_TRACE("spin " + std::to_string(k));
        const auto i = static_cast<std::size_t>(k);
        const double n = whole[i];
        ASSERT_GT(n, 0.0);
        for (const std::vector<double>* part : {&below, &above, &belowCorrected, &aboveCorrected, &northern, &southern}) {
            EXPECT_GT((*part)[i], 0.05 * n);
            EXPECT_LT((*part)[i], 0.95 * n);
        }
        EXPECT_NEAR(below[i] + above[i], n, 1e-5 * n);
        EXPECT_NEAR(belowCorrected[i] + aboveCorrected[i], n, 1e-5 * n);
        EXPECT_NEAR(northern[i] + southern[i], n, 1e-5 * n);
        // Corrected energies lie 6 eV below the measured ones: more of the plasma below the point.
        EXPECT_GT(belowCorrected[i], below[i] * (1.0 + 1e-3));
    }
}

}  // namespace
