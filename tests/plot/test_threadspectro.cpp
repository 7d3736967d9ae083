// The spectrogram worker: units codes, the signals of a run in order and with their arguments,
// the image reaching a receiver on another thread, and a start during a run.
#include "address_space_limit.h"
#include "faultinjection.h"
#include "threadspectro.h"

#include "generator.h"

#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

TEST(SpectrogramThread, UnitsCodeOfTheUnitsText)
{
    struct Case { const char* text; int code; };
    const Case cases[] = {
        {"Differential energy flux", 1}, {"Differential number flux", 2}, {"Phase space density", 0},
        {"", 1}, {"phase space density", 1}, {"differential number flux", 1},
        {"Phase space density (s^3/km^6)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generateSpectrogramThread::unitsCode(QString::fromLatin1(c.text)), c.code) << c.text;
}

// Records what arrives, in order, on the thread it lives on.
class Receiver : public QObject {
public:
    QStringList events;
    QImage image;
    int status = 0;
    void plot(const QImage& img)
    {
        events << QStringLiteral("plot");
        image = img;
    }
    void done(int s)
    {
        events << QStringLiteral("status");
        status = s;
    }
};

class Worker : public ::testing::Test {
protected:
    QTemporaryDir dir;
    vzgen::Output out;
    generateSpectrogramThread thread;
    Receiver receiver;

    void SetUp() override
    {
        vzgen::Config c;
        c.spins = 3;
        c.tiru = {4, 3, 16, 60};
        c.writeKova = c.writeField = c.writeAux = false;
        ASSERT_EQ(vzgen::generate(c, dir.path(), &out), QString());
        thread.yMin = 1;
        thread.yMax = 1e3;
        thread.cMin = 1e-6;
        thread.cMax = 1e-2;
        thread.plotWidth = 400;
        thread.plotHeight = 300;
        thread.units = QStringLiteral("Differential energy flux");
        thread.fileOrlix1 = out.tiru;
        thread.filePotential = out.potential;
        QObject::connect(&thread, &generateSpectrogramThread::thePlot, &receiver, &Receiver::plot,
                         Qt::QueuedConnection);
        QObject::connect(&thread, &generateSpectrogramThread::returnedStatus, &receiver, &Receiver::done,
                         Qt::QueuedConnection);
    }

    // Runs the event loop until the status has arrived.
    void waitForStatus(QSignalSpy& spy)
    {
        ASSERT_TRUE(thread.wait(60000));
        if (spy.isEmpty()) {
            ASSERT_TRUE(spy.wait(10000));
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(Worker, SuccessSendsTheImageThenTheStatus)
{
    QSignalSpy plots(&thread, &generateSpectrogramThread::thePlot);
    QSignalSpy statuses(&thread, &generateSpectrogramThread::returnedStatus);
    thread.start();
    waitForStatus(statuses);
    EXPECT_EQ(receiver.events, QStringList({QStringLiteral("plot"), QStringLiteral("status")}));
    EXPECT_EQ(receiver.status, 100);
    ASSERT_EQ(plots.size(), 1);
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0][0].toInt(), 100);
    EXPECT_EQ(receiver.image.size(), QSize(400, 300));
    EXPECT_EQ(receiver.image, thread.spectroQImage);
    EXPECT_EQ(plots[0][0].value<QImage>(), thread.spectroQImage);
    // The receiver holds its own copy: the worker's next run does not change it.
    const QImage first = receiver.image;
    thread.fileOrlix1 = dir.filePath(QStringLiteral("gone.cef"));
    thread.start();
    waitForStatus(statuses);
    EXPECT_EQ(receiver.image, first);
    EXPECT_TRUE(thread.spectroQImage.isNull());
}

// A thread the system cannot start (its stack does not fit under the address-space limit): the
// job runs on the calling thread, with the same image and status.
TEST_F(Worker, JobRunsHereWhenTheThreadCannotStart)
{
    VZ_SKIP_UNDER_SANITIZERS("address-space limits cannot be tested under AddressSanitizer");
    thread.setStackSize(1u << 30);
    {
        const AddressSpaceLimit limit(256u << 20);
        thread.startJob();
    }
    EXPECT_FALSE(thread.isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.events, QStringList({QStringLiteral("plot"), QStringLiteral("status")}));
    EXPECT_EQ(receiver.status, 100);
    EXPECT_EQ(receiver.image.size(), QSize(400, 300));
    EXPECT_EQ(receiver.image, thread.spectroQImage);
}

TEST_F(Worker, FailureSendsOnlyTheStatus)
{
    struct Case { const char* what; QString file; double yMin; int status; FaultSite site = FaultSite::kCount; };
    const Case cases[] = {
        {"file that cannot be opened", dir.filePath(QStringLiteral("gone.cef")), 1, -30},
        {"energy limits of no extent", out.tiru, 1e3, -40},
        {"allocation failing on the read-ahead thread", out.tiru, 1, -41, FaultSite::SpectroReader},
        {"allocation failing while the cells are drawn", out.tiru, 1, -41, FaultSite::SpectroBuilder},
    };
    for (const Case& c : cases) {
        receiver.events.clear();
        thread.fileOrlix1 = c.file;
        thread.yMin = c.yMin;
        if (c.site != FaultSite::kCount)
            injectAllocationFailure(c.site, 2);
        QSignalSpy plots(&thread, &generateSpectrogramThread::thePlot);
        QSignalSpy statuses(&thread, &generateSpectrogramThread::returnedStatus);
        thread.start();
        waitForStatus(statuses);
        clearInjectedFaults();
        EXPECT_EQ(receiver.events, QStringList({QStringLiteral("status")})) << c.what;
        EXPECT_EQ(receiver.status, c.status) << c.what;
        EXPECT_TRUE(plots.isEmpty()) << c.what;
        EXPECT_TRUE(thread.spectroQImage.isNull()) << c.what;
    }
}

// The worker is held at its start, on its own thread, until the second start has been made, so
// that the second start surely comes while the first run is in progress.
TEST_F(Worker, StartDuringARunStartsNothing)
{
    thread.fileOrlix1 = out.tiru;
    QSemaphore hold;
    QObject::connect(
        &thread, &QThread::started, &thread, [&hold] { hold.acquire(); }, Qt::DirectConnection);
    QSignalSpy started(&thread, &QThread::started);
    QSignalSpy statuses(&thread, &generateSpectrogramThread::returnedStatus);
    thread.start();
    ASSERT_TRUE(thread.isRunning());
    thread.start();
    hold.release();

    waitForStatus(statuses);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(receiver.events, QStringList({QStringLiteral("plot"), QStringLiteral("status")}));
    EXPECT_EQ(receiver.status, 100);
}

}  // namespace
