// Shows the main window with the example data filled in, then each settings window, and saves
// what the display shows of each as a PNG. Usage: vz_windowshots OUTPUT_FOLDER [EXAMPLES_FOLDER]
// Runs against a temporary settings store, so the user's stored defaults do not show.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <tuple>

#include "window.h"

namespace {

// The event loop keeps running for at least ms milliseconds so that layout, painting and
// window-manager placement finish before a grab; the 10 ms sleep keeps the loop from spinning at
// full load.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Returns the first top-level widget with that object name, or nullptr.
QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// The window is brought to the front and the loop is run first, because grabWindow copies the
// screen area, so anything on top of the window would appear in the image.
bool shoot(QWidget* w, const QString& path) {
    w->raise();
    w->activateWindow();
    settle(400);
    const QPixmap shot = w->screen()->grabWindow(w->winId());
    const bool ok = !shot.isNull() && shot.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [EXAMPLES_FOLDER]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir examples(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("examples"));
    // QTemporaryDir deletes the store when main returns; the settings path is redirected before
    // any window reads its settings.
    QTemporaryDir store;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    // Fusion with its standard palette gives the same appearance whatever the platform theme is.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // This is set before Window is constructed.
    defaultFontSize = QApplication::font().pointSize();

    Window window(nullptr);
    const auto example = [&examples](const char* pattern) {
        const QStringList l = examples.entryList({QLatin1String(pattern)}, QDir::Files);
        return l.isEmpty() ? QString() : examples.filePath(l.first());
    };
    const std::pair<const char*, const char*> files[] = {
        {"editFileOrlix1", "C1_CP_ORX_CP3DRL_PSD__*.cef"}, {"editFileOrlix2", "C1_CP_ORX_CP3DRH_PSD__*.cef"},
        {"editFilePotential", "C1_CP_EFW_L3_P__*.cef"},    {"editFileAuxGSE", "CL_SP_AUX__*.cef"},
        {"editFileMagField", "C1_CP_FGM_SPIN__*.cef"}};
    for (const auto& [edit, pattern] : files) {
        auto* e = window.findChild<QLineEdit*>(QLatin1String(edit));
        e->setText(example(pattern));
        // The cursor is put at 0 so that each line edit shows the start of its path.
        e->setCursorPosition(0);
    }
    window.findChild<QComboBox*>(QStringLiteral("sensorCombiSelect"))->setCurrentText(QStringLiteral("TL1L2B"));
    window.move(20, 20);
    window.show();
    // Setting the maximum size equal to the minimum keeps the window at its minimum size for the
    // shots.
    window.setMaximumSize(window.minimumWidth(), window.minimumHeight());
    bool ok = shoot(&window, out.filePath(QStringLiteral("main-window.png")));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(1);
    // shoot is written before && ok so every shot is still taken after an earlier one fails.
    ok = shoot(&window, out.filePath(QStringLiteral("main-window-download.png"))) && ok;
    tabs->setCurrentIndex(0);

    const std::tuple<const char*, const char*, const char*> windows[] = {
        {"integrationAction", "integrationWindow", "integration-window.png"},
        {"outputAction", "outputWindow", "output-window.png"},
        {"spectroViewerAction", "plotWindow", "plot-window.png"}};
    for (const auto& [button, name, file] : windows) {
        // Clicking the button opens the settings window, which is then found among the top-level
        // widgets by its object name.
        window.findChild<QPushButton*>(QLatin1String(button))->click();
        QWidget* w = topLevel(name);
        w->move(60, 60);
        ok = shoot(w, out.filePath(QLatin1String(file))) && ok;
        // Each window is hidden so that it does not cover the next one being grabbed.
        w->hide();
    }
    return ok ? 0 : 1;
}
