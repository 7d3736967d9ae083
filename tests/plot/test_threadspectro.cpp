// The spectrogram worker: units codes, the signals of a run in order and with their arguments,
// the image reaching a receiver on another thread, and a start during a run.
#include "threadspectro.h"

#include "generator.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(Worker, FailureSendsOnlyTheStatus)
{
    struct Case { const char* what; QString file; double yMin; int status; };
    const Case cases[] = {
        {"file that cannot be opened", dir.filePath(QStringLiteral("gone.cef")), 1, -30},
        {"energy limits of no extent", out.tiru, 1e3, -40},
    };
    for (const Case& c : cases) {
        receiver.events.clear();
        thread.fileOrlix1 = c.file;
        thread.yMin = c.yMin;
        QSignalSpy plots(&thread, &generateSpectrogramThread::thePlot);
        QSignalSpy statuses(&thread, &generateSpectrogramThread::returnedStatus);
        thread.start();
        waitForStatus(statuses);
        EXPECT_EQ(receiver.events, QStringList({QStringLiteral("status")})) << c.what;
        EXPECT_EQ(receiver.status, c.status) << c.what;
        EXPECT_TRUE(plots.isEmpty()) << c.what;
        EXPECT_TRUE(thread.spectroQImage.isNull()) << c.what;
    }
}

// The worker is held inside its run by a named pipe that it reads as its instrument file, so
// that a second start surely comes while it runs.
TEST_F(Worker, StartDuringARunStartsNothing)
{
    const QString pipe = dir.filePath(QStringLiteral("held.cef"));
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    thread.fileOrlix1 = pipe;
    QSignalSpy started(&thread, &QThread::started);
    QSignalSpy statuses(&thread, &generateSpectrogramThread::returnedStatus);
    thread.start();
    ASSERT_TRUE(thread.isRunning());
    thread.start();

    // Feed the generated file through the pipe; the worker has been waiting to open it.
    QFile source(out.tiru);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // Opening for writing without blocking succeeds once the worker has opened it for reading.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 3000; ++tries) {
        fd = ::open(pipe.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            QThread::msleep(10);
    }
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ASSERT_GT(n, 0);
        done += n;
    }
    ::close(fd);

    waitForStatus(statuses);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(receiver.events, QStringList({QStringLiteral("plot"), QStringLiteral("status")}));
    EXPECT_EQ(receiver.status, 100);
}

}  // namespace
