// The calculation worker: the signals of one start, their order and arguments, as a receiver on
// the main thread gets them (queued); plot-only runs; failures of the calculation and of the
// plot; paths with characters beyond Latin-1; a start while a run is in progress.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "address_space_limit.h"
#include "faultinjection.h"
#include "misc.h"
#include "moments_test_support.h"
#include "threadmoments.h"
#include "vodozirizora.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every signal of the thread and of its driver, in the order the main thread receives them.
class Recorder : public QObject {
public:
    // The Recorder lives on the main thread, so signals that the worker emits from its own thread
    // reach these lambdas queued. They are recorded only while the event loop runs, as in
    // waitFinished.
    explicit Recorder(calculateMomentsThread& t)
    {
        connect(&t, &QThread::started, this, [this] { events << QStringLiteral("started"); });
        connect(&t, &QThread::finished, this, [this] { events << QStringLiteral("finished"); });
        connect(&t, &calculateMomentsThread::currentlyDoing, this,
                [this](int stage) { events << QStringLiteral("doing %1").arg(stage); });
        // Consecutive progress signals collapse into one entry, so the expected lists do not
        // depend on how many progress steps a run reports. For example, progress, progress,
        // progress becomes a single "progress".
        connect(t.vodozIrizora, &VodozIrizora::progress, this, [this](int) {
            if (events.isEmpty() || events.last() != QLatin1String("progress"))
                events << QStringLiteral("progress");
        });
        // Stores the image and notes whether this slot ran on the main thread; the tests check
        // onMainThread to confirm the queued delivery.
        connect(&t, &calculateMomentsThread::thePlot, this, [this](const QImage& img) {
            events << QStringLiteral("plot");
            image = img;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        // Formats all three arguments into one entry. Status 100, an empty text and 8 give
        // returned 100 "" 8, the form used by the expected lists.
        connect(&t, &calculateMomentsThread::returnedMessage, this, [this](int status, const QString& text, int n) {
            events << QStringLiteral("returned %1 \"%2\" %3").arg(status).arg(text).arg(n);
        });
    }
    // Runs the event loop until the thread's finished signal has arrived.
    bool waitFinished(int ms = 120000)
    {
        // Each processEvents call blocks at most 50 ms, so the timer is checked again often. The
        // function returns false if finished has not arrived within ms.
        QElapsedTimer timer;
        timer.start();
        while (!events.contains(QStringLiteral("finished")) && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return events.contains(QStringLiteral("finished"));
    }
    QStringList events;
    QImage image;
    bool onMainThread = false;
};

// The generated inputs are shared by the whole suite, while each test gets its own output folder
// and a fresh worker.
class MomentsWorker : public ::testing::Test {
public:
    // Generates the input files once, into a temporary folder that lasts for all tests; gen_
    // receives their paths.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        vzgen::Config cfg = drivertest::smallConfig();
        ASSERT_EQ(vzgen::generate(cfg, dir_->path(), &gen_), QString());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the generated files.
        delete dir_;
        dir_ = nullptr;
    }

    // The window's texts and records, pointed at by the thread.
    void SetUp() override
    {
        // Every field is reset here. The case loop calls SetUp again, so each case starts from
        // these defaults and not from the previous case's changes.
        orlix1 = gen_.tiru;
        orlix2 = gen_.kova;
        potential = gen_.potential;
        aux = gen_.aux;
        field = gen_.field;
        wml = sWML{};
        pml = sPML{};
        params = momCalcParams{};
        out = QStringLiteral("moments.cef");
        folder = out_.path();
        wml.n = wml.v = wml.t = true;
        pml.on = true;
        pml.n = pml.v = pml.t = true;
        pml.plotWidth = 700;
        pml.plotHeight = 500;
        params.potentialCorrectionOnOff = true;
        params.sensorCombination = 2;
        params.coordinateSystem = 2;
        // The worker holds pointers to these fixture fields, so it reads their values when it
        // runs. A case can change a field after SetUp, and the change still takes effect.
        t.fileOrlix1 = &orlix1;
        t.fileOrlix2 = &orlix2;
        t.filePotential = &potential;
        t.fileAuxGSE = &aux;
        t.fileMagField = &field;
        t.fileOut = &out;
        t.dirOut = &folder;
        t.myWML = &wml;
        t.myPML = &pml;
        t.myParams = &params;
        // Stage 1 is the calculation, followed by the plot (stage 2) when plotting is on. The
        // plot-only cases set 0, and their events have no "doing 1".
        t.whatToDo = 1;
    }

    QStringList runOnce(Recorder& rec)
    {
        t.start();
        // EXPECT rather than ASSERT, so after a timeout the events gathered so far are still
        // returned and compared.
        EXPECT_TRUE(rec.waitFinished());
        return rec.events;
    }

    static QTemporaryDir* dir_;
    static vzgen::Output gen_;
    QTemporaryDir out_;
    QString orlix1, orlix2, potential, aux, field, out, folder;
    sWML wml;
    sPML pml;
    momCalcParams params;
    // t is declared last, so it is destroyed before the strings and records its pointers refer to.
    calculateMomentsThread t;
};
QTemporaryDir* MomentsWorker::dir_ = nullptr;
vzgen::Output MomentsWorker::gen_;

TEST_F(MomentsWorker, CalculationThenPlot)
{
    Recorder rec(t);
    QSignalSpy returned(&t, &calculateMomentsThread::returnedMessage);
    QSignalSpy plots(&t, &calculateMomentsThread::thePlot);
    // Eight is the third argument of a successful calculation here; the plot-only runs report -1.
    EXPECT_EQ(runOnce(rec), (QStringList{"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8",
                                         "finished"}));
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned[0], (QList<QVariant>{100, QString(), 8}));
    ASSERT_EQ(plots.count(), 1);
    // The image crossed to the main thread by value and is the thread's last plot.
    EXPECT_TRUE(rec.onMainThread);
    EXPECT_EQ(rec.image.size(), QSize(700, 500));
    // The received copy matches the image the worker keeps after the run.
    EXPECT_EQ(rec.image, t.momentsQImage);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/moments.cef")));
}

TEST_F(MomentsWorker, OutcomesOfOneStart)
{
    struct Case {
        const char* name;
        std::function<void(MomentsWorker&)> setUp;
        QStringList events;
    };
    const std::vector<Case> cases = {
        {"plotting off", [](MomentsWorker& w) { w.pml.on = false; },
         {"started", "doing 1", "progress", "returned 100 \"\" 8", "finished"}},
        {"no instrument file: the run fails before its loop",
         [](MomentsWorker& w) { w.orlix1.clear(); w.orlix2 = QStringLiteral("x"); },
         {"started", "doing 1", "returned -27 \"No valid ORLIX data files specified\" 0", "finished"}},
        {"potential file not opened while the correction is off",
         [](MomentsWorker& w) {
             // With the correction off, the nonexistent potential path must not make the run fail.
             w.params.potentialCorrectionOnOff = false;
             w.potential = QStringLiteral("/no/such/potential.cef");
         },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8", "finished"}},
        {"one instrument file, the other text a single character",
         [](MomentsWorker& w) { w.orlix2 = QStringLiteral("x"); w.params.sensorCombination = -1; },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8", "finished"}},
        {"no folder: the name alone",
         [](MomentsWorker& w) { w.folder.clear(); w.out = w.out_.filePath(QStringLiteral("alone.cef")); },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8", "finished"}},
        {"every record holds fill values: the run fails and nothing is plotted",
         [](MomentsWorker& w) {
             // Copies the potential file with each record's date moved one day earlier. The
             // expected events show that no moment can then be calculated.
             QFile from(w.potential);
             ASSERT_TRUE(from.open(QIODevice::ReadOnly));
             w.potential = w.out_.filePath(QStringLiteral("C1_CP_EFW_L3_P_day_before.cef"));
             QFile to(w.potential);
             ASSERT_TRUE(to.open(QIODevice::WriteOnly));
             to.write(from.readAll().replace("\n2004-01-01T", "\n2003-12-31T"));
         },
         {"started", "doing 1", "progress", "returned -22 \"Unable to calculate any moments\" 0", "finished"}},
        {"a plot that cannot be saved after a good calculation",
         [](MomentsWorker& w) {
             // The plot file goes into a folder that does not exist. The plot is still emitted,
             // and the count 8 shows the calculation succeeded before saving failed.
             w.pml.saveToFile = true;
             w.pml.plotFileName = w.out_.filePath(QStringLiteral("no/folder/plot.png"));
         },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned -38 \"Unable to save the plot image\" 8",
          "finished"}},
        {"no thread of the run can be started", [](MomentsWorker&) { limitThreadStarts(0); },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8", "finished"}},
        {"allocations fail while the run writes its records, also on one thread",
         [](MomentsWorker&) { injectAllocationFailure(FaultSite::Driver, 2, true); },
         {"started", "doing 1", "progress",
          "returned -41 \"Out of memory: the process may not use the memory this needs\" 0", "finished"}},
        {"allocations fail on the workers of the run, also on one thread",
         [](MomentsWorker&) { injectAllocationFailure(FaultSite::Worker, 1, true); },
         {"started", "doing 1", "progress",
          "returned -41 \"Out of memory: the process may not use the memory this needs\" 0", "finished"}},
        // The run is done again on one thread, where the allocation succeeds.
        {"an allocation fails once on a worker of the run",
         [](MomentsWorker&) { injectAllocationFailure(FaultSite::Worker, 1); },
         {"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8", "finished"}},
        {"an allocation fails while the plot is drawn",
         [](MomentsWorker&) { injectAllocationFailure(FaultSite::MomentsPlot, 3); },
         {"started", "doing 1", "progress", "doing 2",
          "returned -41 \"Out of memory: the process may not use the memory this needs\" 8", "finished"}},
        {"plot only", [](MomentsWorker& w) {
             // folder is already this case's fresh folder, so the plot reads the reference file
             // copied in here.
             w.t.whatToDo = 0;
             QFile::copy(w.dir_->filePath(QStringLiteral("ref.cef")), w.folder + QStringLiteral("/moments.cef"));
         },
         {"started", "doing 2", "plot", "returned 100 \"\" -1", "finished"}},
        {"plot only on a missing file", [](MomentsWorker& w) { w.t.whatToDo = 0; },
         {"started", "doing 2", "returned -30 \"Unable to open file\" -1", "finished"}},
        {"plot only with plotting off", [](MomentsWorker& w) { w.t.whatToDo = 0; w.pml.on = false; },
         {"started", "returned 100 \"\" -1", "finished"}},
    };
    // A moments file for the plot-only case, made by one ordinary start.
    {
        // One ordinary run with the default settings produces ref.cef in the suite folder.
        // QFile::copy does not overwrite, and the file is made only here.
        Recorder rec(t);
        runOnce(rec);
        ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/moments.cef"), dir_->filePath(QStringLiteral("ref.cef"))));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the defaults the previous case changed. This also restores t's pointers and
        // whatToDo.
        SetUp();
        // Each case gets an empty folder. Otherwise an earlier case's moments.cef would make "plot
        // only on a missing file" succeed.
        QTemporaryDir fresh;
        folder = fresh.path();
        c.setUp(*this);
        // A new Recorder per case. The previous one is destroyed at the end of its iteration, so
        // its connections no longer record.
        Recorder rec(t);
        EXPECT_EQ(runOnce(rec), c.events);
        // Clears the injected faults before the next case runs.
        clearInjectedFaults();
        // An image arrives exactly when the expected events contain a plot.
        EXPECT_EQ(rec.image.isNull(), !c.events.contains(QStringLiteral("plot")));
    }
}

// A worker the system cannot start (its stack does not fit under the address-space limit): the
// job runs on the calling thread with its own signals (not QThread's started and finished).
TEST_F(MomentsWorker, JobRunsHereWhenTheThreadCannotStart)
{
    VZ_SKIP_UNDER_SANITIZERS("address-space limits cannot be tested under AddressSanitizer");
    Recorder rec(t);
    // A 1 GiB stack cannot fit under the 256 MiB address-space limit set below, so the system
    // cannot create the thread.
    t.setStackSize(1u << 30);
    {
        // The limit is scoped to the start call only and is lifted before the checks.
        const AddressSpaceLimit limit(256u << 20);
        t.startJob();
    }
    EXPECT_FALSE(t.isRunning());
    // Emitted on the main thread to a receiver on the main thread, these signals are delivered
    // directly. They are already recorded when startJob returns, without any event processing.
    EXPECT_EQ(rec.events, QStringList({"doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8"}));
    EXPECT_TRUE(rec.onMainThread);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/moments.cef")));
}

// Paths travel in the file-system encoding: a folder name beyond Latin-1 is written by the run
// and read by the plot under the same name.
TEST_F(MomentsWorker, PathsBeyondLatin1)
{
    // Greek, accented and CJK characters, none of them all within Latin-1.
    folder = out_.filePath(QStringLiteral("Ωmega été 日本"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString inputs = out_.filePath(QStringLiteral("ïnputs ☉"));
    ASSERT_TRUE(QDir().mkpath(inputs));
    // Each input is copied into a folder with a non-Latin-1 name, and the fixture string is
    // repointed, so the worker reads every input from there.
    for (QString* p : {&orlix1, &orlix2, &potential, &aux, &field}) {
        const QString moved = inputs + QLatin1Char('/') + QFileInfo(*p).fileName();
        ASSERT_TRUE(QFile::copy(*p, moved));
        *p = moved;
    }
    Recorder rec(t);
    EXPECT_EQ(runOnce(rec), (QStringList{"started", "doing 1", "progress", "doing 2", "plot", "returned 100 \"\" 8",
                                         "finished"}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/moments.cef")));
}

// The window never restarts a running thread; a start while one runs starts nothing.
TEST_F(MomentsWorker, StartWhileRunningStartsNothing)
{
    // The semaphore starts at zero, so acquire blocks until the release below.
    QSemaphore hold;
    QObject::connect(
        &t, &calculateMomentsThread::currentlyDoing, &t, [&hold](int stage) {
            if (stage == 1)
                hold.acquire();  // on the worker thread: the run waits here
        },
        Qt::DirectConnection);
    Recorder rec(t);
    QSignalSpy returned(&t, &calculateMomentsThread::returnedMessage);
    t.start();
    QElapsedTimer timer;
    timer.start();
    // Polls without processing events; the started signal is delivered later by waitFinished.
    while (!t.isRunning() && timer.elapsed() < 10000)
        QThread::msleep(1);
    ASSERT_TRUE(t.isRunning());
    // Two further starts are made while the run is still held. The counts below show that neither
    // began a run.
    t.start();
    t.start();
    hold.release();
    ASSERT_TRUE(rec.waitFinished());
    // Waits until the thread has fully exited, then delivers any remaining queued signals, so a
    // second run's signals would be counted.
    t.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.events.count(QStringLiteral("started")), 1);
    EXPECT_EQ(rec.events.count(QStringLiteral("doing 1")), 1);
    EXPECT_EQ(returned.count(), 1);
}

}  // namespace
