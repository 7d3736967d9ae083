// Responsiveness of the main window: the time from the start of construction to the first frame
// it paints, then one calculation run through the window (offscreen) while a 5 ms timer records
// the longest time the window's event loop went without serving it.
// Usage: vz_bench_window DATA_FOLDER  (a generated two-sensor data set, see bench/window_run.sh)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "window.h"

namespace {

// Notes when the watched widget paints for the first time.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

QString one(const QDir& d, const char* pattern) {
    const QStringList l = d.entryList({QLatin1String(pattern)}, QDir::Files);
    return l.isEmpty() ? QString() : d.filePath(l.first());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
        return 2;
    }
    QElapsedTimer startup;
    startup.start();
    QApplication app(argc, argv);
    const QDir data(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir store;
    QTemporaryDir out;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());

    auto* window = new Window(nullptr);
    FirstPaint first;
    window->findChild<QWidget*>(QStringLiteral("w"))->installEventFilter(&first);
    window->show();
    while (!first.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double startMs = static_cast<double>(startup.nsecsElapsed()) / 1e6;

    const std::pair<const char*, const char*> files[] = {
        {"editFileOrlix1", "C1_CP_ORX_CP3DRL_PSD__*.cef"}, {"editFileOrlix2", "C1_CP_ORX_CP3DRH_PSD__*.cef"},
        {"editFilePotential", "C1_CP_EFW_L3_P__*.cef"},    {"editFileAuxGSE", "CL_SP_AUX__*.cef"},
        {"editFileMagField", "C1_CP_FGM_SPIN__*.cef"}};
    for (const auto& [edit, pattern] : files) window->findChild<QLineEdit*>(QLatin1String(edit))->setText(one(data, pattern));
    window->findChild<QComboBox*>(QStringLiteral("sensorCombiSelect"))->setCurrentText(QStringLiteral("TL1L2B"));
    window->findChild<QComboBox*>(QStringLiteral("coordSelect"))->setCurrentText(QStringLiteral("GSE"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dir = top->findChild<QLineEdit*>(QStringLiteral("outputDirectoryEdit"))) dir->setText(out.path());

    bool running = true;
    QEventLoop loop;
    // The run has ended when the window has taken its report and enabled "&Calculate" again.
    auto* calculate = window->findChild<QPushButton*>(QStringLiteral("generateMomentsAction"));

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    qint64 ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
        ++ticks;
        if (running && calculate->isEnabled()) {
            running = false;
            loop.quit();
        }
    });
    QElapsedTimer run;
    run.start();
    sinceTick.start();
    timer.start();
    calculate->click();
    loop.exec();
    timer.stop();
    const double runS = static_cast<double>(run.nsecsElapsed()) / 1e9;

    const QStringList written = QDir(out.path()).entryList({QStringLiteral("*.cef")}, QDir::Files);
    std::printf("window start-up to first frame: %.1f ms\n", startMs);
    std::printf("calculation through the window: %.2f s, %lld timer ticks, longest event-loop pause %.1f ms (%s)\n",
                runS, static_cast<long long>(ticks), static_cast<double>(longestGapNs) / 1e6,
                written.isEmpty() ? "no moments file" : qPrintable(written.join(QLatin1Char(' '))));
    delete window;
    return written.isEmpty() ? 1 : 0;
}
