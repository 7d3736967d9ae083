// The driver on several threads: for every thread count the moments file is the one the run on
// the calling thread alone writes, byte for byte, and so are the record count, the gap counts
// and the progress signals (which come from the calling thread, in order). The thread count
// follows the process's CPU affinity unless set.
#include <gtest/gtest.h>

#include <sched.h>

#include <functional>

#include "driver_fixture.h"
#include "moments_text.h"

using namespace drivertest;

namespace {

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

struct Case {
    const char* name;
    std::function<void(vzgen::Config&)> setup;
    bool cdf;
    int combination;
    int frame;
    // Changes the generated CEF files before the runs (may be empty).
    std::function<void(const vzgen::Output&, Inputs&, const QString& dir)> edit;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void twoSensorsWithIrregularities(vzgen::Config& c) {
    c.tiruGaps = {2, 17, 18};
    c.kovaGaps = {5, 31};
    c.kovaOffsetSeconds = 0.25;
    c.fieldOffsetSeconds = 0.5;
    c.fieldGaps = {3, 40};
    c.scPotential = 6.0;
}

void pitchProduct(vzgen::Config& c) {
    c.writeTiru = c.writeKova = false;
    c.writePitch = true;
    c.pitchModeSensor = 2;
    c.tiruGaps = {1, 22};
    c.fieldGaps = {7};
}

// The first file has a damaged time tag before the second file's end and another one after it,
// and is cut inside its last record: what lies beyond the point where the loop stops (yet
// within the records read ahead) is neither counted nor reported.
void cutBeyondTheEnd(const vzgen::Output& gen, Inputs& in, const QString& dir) {
    const QByteArray tiru = readAll(gen.tiru);
    QByteArray edited;
    int record = 0;
    const qsizetype data = tiru.indexOf('\n', tiru.indexOf("DATA_UNTIL")) + 1;
    edited = tiru.left(data);
    for (const QByteArray& line : tiru.mid(data).split('\n')) {
        if (line.isEmpty() || line.startsWith("END_OF_DATA")) continue;
        QByteArray l = line;
        if (record == 9 || record == 33) l.replace(4, 1, "x");
        ++record;
        if (record == 36) {
            edited += l.left(l.size() / 2);  // cut inside the last record
            break;
        }
        edited += l + '\n';
    }
    in.orlix1 = dir + QStringLiteral("/C1_CP_ORX_CP3DRL_PSD_cut.cef");
    ASSERT_TRUE(writeText(in.orlix1, edited));
    const QByteArray kova = readAll(gen.kova);
    in.orlix2 = dir + QStringLiteral("/C1_CP_ORX_CP3DRH_PSD_short.cef");
    ASSERT_TRUE(writeText(in.orlix2, kova.left(kova.indexOf("2004-01-01T12:02:00"))));
}

const Case kCases[] = {
    {"two sensors, gaps and offsets, GSE, CEF", twoSensorsWithIrregularities, false, 2, 2, nullptr},
    {"two sensors, gaps and offsets, GSM, CDF", twoSensorsWithIrregularities, true, 2, 4, nullptr},
    {"pitch angle product, 2-second mode, CEF", pitchProduct, false, 12, 3, nullptr},
    {"pitch angle product, 2-second mode, CDF", pitchProduct, true, 12, 3, nullptr},
    {"first file cut beyond the second one's end", twoSensorsWithIrregularities, false, 2, 2, cutBeyondTheEnd},
};

struct Observed {
    RunResult result;
    QByteArray file;
};

class DriverThreads : public ::testing::TestWithParam<Case> {};

TEST_P(DriverThreads, SameOutputAtEveryThreadCount) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.spins = 48;
    cfg.writeCdf = c.cdf;
    c.setup(cfg);
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    Inputs in;
    if (cfg.writePitch) {
        in.orlix1 = c.cdf ? gen.pitchCdf : gen.pitch;
    } else {
        in.orlix1 = c.cdf ? gen.tiruCdf : gen.tiru;
        in.orlix2 = c.cdf ? gen.kovaCdf : gen.kova;
    }
    in.potential = c.cdf ? gen.potentialCdf : gen.potential;
    in.field = c.cdf ? gen.fieldCdf : gen.field;
    in.aux = c.cdf ? gen.auxCdf : gen.aux;
    if (c.edit) c.edit(gen, in, dir.path());
    RunSettings s;
    s.sensorCombination = c.combination;
    s.coordinateSystem = c.frame;
    s.usePotential = true;
    const QString out = dir.filePath(QStringLiteral("moments.cef"));

    const auto observe = [&](int threads) {
        Observed o;
        o.result = run(in, s, out, threads);
        o.file = withoutGenerationDate(readAll(out));
        QFile::remove(out);
        return o;
    };
    const Observed alone = observe(1);
    ASSERT_EQ(alone.result.status, 100);
    ASSERT_GT(alone.result.records, 20);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const Observed o = observe(threads);
        EXPECT_EQ(o.result.status, 100);
        EXPECT_EQ(o.result.records, alone.result.records);
        EXPECT_TRUE(o.file == alone.file) << "moments files differ";
        EXPECT_EQ(o.result.progress, alone.result.progress);
        EXPECT_TRUE(o.result.progressOnCaller);
        const RunGaps& a = alone.result.gaps;
        const RunGaps& b = o.result.gaps;
        EXPECT_EQ(b.records, a.records);
        EXPECT_EQ(b.recordsWithoutMoments, a.recordsWithoutMoments);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(b.input[i].fillRecords, a.input[i].fillRecords);
            EXPECT_EQ(b.input[i].firstFill, a.input[i].firstFill);
            EXPECT_EQ(b.input[i].lastFill, a.input[i].lastFill);
            EXPECT_EQ(b.input[i].skippedTimeTags, a.input[i].skippedTimeTags);
            EXPECT_EQ(b.input[i].endedInsideRecord, a.input[i].endedInsideRecord);
            EXPECT_EQ(b.input[i].lastTime, a.input[i].lastTime);
        }
    }
    if (c.edit) {
        // Only what the loop reached counts: the damaged tag before the second file's end.
        EXPECT_EQ(alone.result.gaps.input[0].skippedTimeTags, 1);
        EXPECT_FALSE(alone.result.gaps.input[0].endedInsideRecord);
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, DriverThreads, ::testing::ValuesIn(kCases), CaseName());

// Restores the calling thread's CPU affinity when the test ends.
class AffinityGuard {
public:
    AffinityGuard() { sched_getaffinity(0, sizeof saved_, &saved_); }
    ~AffinityGuard() { sched_setaffinity(0, sizeof saved_, &saved_); }
    const cpu_set_t& saved() const { return saved_; }

private:
    cpu_set_t saved_;
};

TEST(DriverThreadCount, FollowsTheCpuAffinityUnlessSet) {
    AffinityGuard guard;
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &guard.saved())) cpus.push_back(i);
    ASSERT_FALSE(cpus.empty());
    VodozIrizora driver;
    EXPECT_EQ(driver.threadCount(), static_cast<int>(cpus.size()));
    for (std::size_t n : {std::size_t(1), std::size_t(2)}) {
        if (n > cpus.size()) continue;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t k = 0; k < n; ++k) CPU_SET(cpus[k], &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(driver.threadCount(), static_cast<int>(n));
    }
    driver.setThreadCount(3);
    EXPECT_EQ(driver.threadCount(), 3) << "a count that is set holds whatever the affinity";
    driver.setThreadCount(0);
    EXPECT_EQ(driver.threadCount(), static_cast<int>(std::min<std::size_t>(2, cpus.size())));
}

}  // namespace
