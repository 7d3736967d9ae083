// The driver when the system refuses it a thread or an allocation (as under a memory limit):
// threads that cannot be started are done without and the moments file is the same, byte for
// byte; a failed allocation on any of its threads ends that try, and a run of several threads is
// tried again on the calling thread alone; when that fails too, the run ends with the
// out-of-memory status, removes the unfinished file and keeps an earlier one. The failures are injected, so that these
// run under the sanitizers too; the batch tests set real limits.
#include <gtest/gtest.h>

#include <QDir>

#include "driver_fixture.h"
#include "faultinjection.h"
#include "moments_text.h"
#include "misc.h"
#include "workerpool.h"

using namespace drivertest;

namespace {

// Names of the hidden temporary files the writer leaves in `dir` (none after any run).
QStringList temporaries(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".moments-*")}, QDir::Files | QDir::Hidden);
}

struct Case {
    const char* name;
    int threads;
    int threadStarts;  // thread starts that succeed (-1: all)
    FaultSite site;    // where an allocation fails
    int passes;        // passes through the site before it fails (-1: none fails)
    bool lasting;      // every later pass fails too (else only that one)
    bool pitch;        // the two-sensor product in one file (2-second mode), else two files
    bool fails;        // the run ends out of memory (else it writes the same file as alone)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr FaultSite kNone = FaultSite::Driver;
const Case kCases[] = {
    // Threads refused: the run goes on with those that started, down to the calling thread.
    // The workers start first, then one reader per instrument file.
    {"no thread starts", 8, 0, kNone, -1, false, false, false},
    {"one worker starts, no reader", 8, 1, kNone, -1, false, false, false},
    {"three workers start, no reader", 8, 3, kNone, -1, false, false, false},
    {"both workers and the first reader start", 2, 3, kNone, -1, false, false, false},
    {"no thread starts, one file", 4, 0, kNone, -1, false, true, false},
    {"the workers but not the reader start, one file", 4, 3, kNone, -1, false, true, false},
    // An allocation fails once on the reader thread, on a worker, on the calling thread. A run
    // of several threads is then done again on the calling thread alone; a run alone fails.
    {"reader thread, first record", 4, -1, FaultSite::FeedReader, 0, false, false, false},
    {"reader thread, later record", 4, -1, FaultSite::FeedReader, 20, false, false, false},
    {"reader thread, one file", 4, -1, FaultSite::FeedReader, 9, false, true, false},
    {"worker, first task", 4, -1, FaultSite::Worker, 0, false, false, false},
    {"worker, later task", 4, -1, FaultSite::Worker, 25, false, false, false},
    {"worker, one file", 4, -1, FaultSite::Worker, 12, false, true, false},
    {"spin computed on the calling thread", 1, -1, FaultSite::Worker, 7, false, false, true},
    {"calling thread writing, workers", 4, -1, FaultSite::Driver, 5, false, false, false},
    {"calling thread writing, alone", 1, -1, FaultSite::Driver, 5, false, false, true},
    {"calling thread writing, no thread started", 8, 0, FaultSite::Driver, 3, false, false, false},
    // The failure lasts: the run fails on its threads and again alone.
    {"worker, lasting", 4, -1, FaultSite::Worker, 25, true, false, true},
    {"worker, one file, lasting", 4, -1, FaultSite::Worker, 12, true, true, true},
    {"calling thread writing, lasting", 4, -1, FaultSite::Driver, 5, true, false, true},
    {"calling thread writing, no thread started, lasting", 8, 0, FaultSite::Driver, 3, true, false, true},
};

class DriverFaults : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { clearInjectedFaults(); }
};

TEST_P(DriverFaults, RefusedThreadsChangeNothingAndAFailedAllocationFailsTheRunCleanly) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.spins = 40;
    cfg.scPotential = 6.0;
    if (c.pitch) {
        cfg.writeTiru = cfg.writeKova = false;
        cfg.writePitch = true;
        cfg.pitchModeSensor = 2;
    }
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    Inputs in;
    in.orlix1 = c.pitch ? gen.pitch : gen.tiru;
    if (!c.pitch) in.orlix2 = gen.kova;
    in.potential = gen.potential;
    in.field = gen.field;
    in.aux = gen.aux;
    RunSettings s;
    s.sensorCombination = c.pitch ? 12 : 2;
    s.coordinateSystem = c.pitch ? 3 : 2;
    s.usePotential = true;
    const QString out = dir.filePath(QStringLiteral("moments.cef"));

    const RunResult alone = run(in, s, out, 1);
    ASSERT_EQ(alone.status, 100);
    ASSERT_GT(alone.records, 30);
    const QByteArray expected = readAll(out);

    limitThreadStarts(c.threadStarts);
    if (c.passes >= 0) injectAllocationFailure(c.site, c.passes, c.lasting);
    const RunResult r = run(in, s, out, c.threads);
    clearInjectedFaults();

    EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(' ').toStdString();
    if (!c.fails) {
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(r.records, alone.records);
        EXPECT_TRUE(withoutGenerationDate(readAll(out)) == withoutGenerationDate(expected)) << "moments files differ";
        // A run done again reports its progress afresh.
        if (c.passes < 0) {
            EXPECT_EQ(r.progress, alone.progress);
        }
    } else {
        EXPECT_EQ(r.status, kStatusOutOfMemory);
        EXPECT_EQ(statusText(r.status), QStringLiteral("Out of memory: the process may not use the memory this needs"));
        EXPECT_TRUE(readAll(out) == expected) << "the earlier moments file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Injected, DriverFaults, ::testing::ValuesIn(kCases), CaseName());

// A run into a FIFO is not tried again: its reader has had the records already and would get
// the file twice. The FIFO is opened for reading first, with room for everything the run writes.
TEST(DriverFaultsDirect, ARunIntoAFifoIsNotTriedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.spins = 40;
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    Inputs in;
    in.orlix1 = gen.tiru;
    in.orlix2 = gen.kova;
    RunSettings s;
    s.sensorCombination = 2;
    FifoReader fifo(dir.filePath(QStringLiteral("m.fifo")));
    ASSERT_TRUE(fifo.isOpen());

    injectAllocationFailure(FaultSite::Driver, 5);
    const RunResult r = run(in, s, fifo.path(), 4);
    clearInjectedFaults();

    EXPECT_EQ(r.status, kStatusOutOfMemory);
    EXPECT_LE(fifo.drain().count("FILE_NAME = "), 1);
}

// The pool itself: workers it could not start are done without, and its tasks still run.
TEST(WorkerPoolStarts, RunsItsTasksWithTheWorkersThatStarted) {
    for (int starts : {0, 1, 3}) {
        SCOPED_TRACE(starts);
        limitThreadStarts(starts);
        WorkerPool pool(6);
        clearInjectedFaults();
        EXPECT_EQ(pool.workers(), starts);
        std::vector<int> values(20, 0);
        std::vector<PoolTask> tasks(values.size());
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            tasks[i].run = [&values, i] { values[i] = static_cast<int>(i) * 2; };
            pool.post(tasks[i]);
        }
        for (PoolTask& t : tasks) pool.wait(t);
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], static_cast<int>(i) * 2);
    }
}

}  // namespace
