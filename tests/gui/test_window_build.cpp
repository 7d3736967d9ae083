// The main window as built: title, choices, start values, the objects it owns and how they are
// joined; the settings windows brought to the front; closing ends everything.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "datatab.h"
#include "outputwindow.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "window_test_support.h"

using namespace windowtest;

namespace {

// Returns the entries in their order, so one EXPECT_EQ against a QStringList checks both the
// choices and their order.
QStringList items(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

}  // namespace

// The window is built with nullptr where the defaults tests pass a settings file name, so every
// expectation below is the state as constructed, before any input.
TEST_F(WindowTest, BuiltState) {
    Window w(nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VODOZirizora ZUD 0.7.4.6"));
    auto* tabs = need<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Input files"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Download data"));
    // Index 0 means the window opens on the "Input files" tab.
    EXPECT_EQ(tabs->currentIndex(), 0);

    EXPECT_EQ(items(need<QComboBox>("sensorCombiSelect")),
              QStringList({"TIRU", "KOVA", "TH1H2B", "TL1L2B", "L1L2B", "H1H2B", "TL1L2", "TH1H2", "H1H2", "L1L2",
                           "Overlap 2-sec"}));
    EXPECT_EQ(items(need<QComboBox>("coordSelect")),
              QStringList({"GSE", "Spacecraft", "Sensor", "SR2", "ISR2", "B-field aligned"}));
    EXPECT_EQ(items(need<QComboBox>("potentialOffset2Units")), QStringList({"bins", "eV"}));
    EXPECT_EQ(need<QComboBox>("sensorCombiSelect")->currentText(), QStringLiteral("TIRU"));
    EXPECT_EQ(need<QComboBox>("coordSelect")->currentText(), QStringLiteral("GSE"));
    EXPECT_EQ(need<QLineEdit>("potentialOffset1")->text(), QStringLiteral("1.0"));
    EXPECT_EQ(need<QLineEdit>("potentialOffset2")->text(), QStringLiteral("0"));
    EXPECT_TRUE(need<QGroupBox>("potentialGroup")->isChecked());
    EXPECT_EQ(need<QProgressBar>("progressBar")->value(), -1);  // reset: no value shown
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());

    // Each row pairs an object name with the button text; the text keeps its ampersand because Qt
    // stores the mnemonic marker in the text.
    const char* buttons[][2] = {{"generateMomentsAction", "&Calculate"}, {"integrationAction", "&Integration"},
                                {"outputAction", "&Output"},             {"spectroViewerAction", "&Plots"},
                                {"loadCPMAction", "&Load"},              {"saveCPMAction", "&Save"},
                                {"quitAction", "&Quit"}};
    for (const auto& [name, text] : buttons) {
        // ASSERT_NE ends the test at the first missing button before b is used, and streaming the
        // name labels any failure with the button it came from.
        auto* b = need<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QLatin1String(text));
        EXPECT_TRUE(b->isEnabled()) << name;
    }

    // Owned windows, hidden, at their sizes; the output file edit shows the default name.
    auto* moments = need<PlotMoments>("momentsWindow");
    auto* spectrogram = need<PlotSpectrogram>("spectrogramWindow");
    EXPECT_EQ(moments->size(), QSize(680, 700));
    EXPECT_EQ(spectrogram->size(), QSize(800, 400));
    // All five owned windows must still be hidden, since nothing has pressed a settings button
    // yet.
    for (const char* name : {"integrationWindow", "outputWindow", "plotWindow", "momentsWindow", "spectrogramWindow"})
        EXPECT_FALSE(need<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(need<QLineEdit>("outputFileEdit")->text(), QStringLiteral("moments.cef"));

    // Records as built.
    const sPML& pml = WindowTestAccess::pml(w);
    // The four moment flags and the spectrogram flag are on as built, while saving the plot to a
    // file starts off.
    EXPECT_TRUE(pml.on && pml.n && pml.v && pml.t && pml.includeSpectrogram);
    EXPECT_FALSE(pml.saveToFile);
    EXPECT_EQ(pml.plotFileName, QStringLiteral("moments.png"));
    EXPECT_EQ(pml.plotTitle, QStringLiteral("Moments Plot"));
}

TEST_F(WindowTest, PotentialGroupEnablesItsWidgets) {
    Window w(nullptr);
    auto* group = need<QGroupBox>("potentialGroup");
    const char* inside[] = {"potentialOffset1", "potentialOffset2", "potentialOffset2Units", "potentialOffset1Label",
                            "potentialOffset1Units", "potentialOffset2Label"};
    // An unchecked checkable QGroupBox disables its children, so all six widgets going off and on
    // again shows that each one sits inside the group.
    group->setChecked(false);
    for (const char* name : inside) EXPECT_FALSE(need<QWidget>(name)->isEnabled()) << name;
    group->setChecked(true);
    for (const char* name : inside) EXPECT_TRUE(need<QWidget>(name)->isEnabled()) << name;
}

TEST_F(WindowTest, OutputDirectoryReachesTheDownloadTab) {
    Window w(nullptr);
    auto* dir = need<QLineEdit>("outputDirectoryEdit");
    auto* data = need<DataTab>("dataTabPage");
    // The check follows setText with nothing in between, so userDirOut must follow each edit at
    // once, an empty text included.
    dir->setText(QStringLiteral("/tmp/a"));
    EXPECT_EQ(data->userDirOut, QStringLiteral("/tmp/a"));
    dir->clear();
    EXPECT_TRUE(data->userDirOut.isEmpty());
}

TEST_F(WindowTest, SettingsButtonsShowRaiseAndFixTheWindows) {
    Window w(nullptr);
    w.show();
    const char* pairs[][2] = {{"integrationAction", "integrationWindow"},
                              {"outputAction", "outputWindow"},
                              {"spectroViewerAction", "plotWindow"}};
    for (const auto& [button, window] : pairs) {
        QTest::mouseClick(need<QPushButton>(button), Qt::LeftButton);
        QWidget* win = need<QWidget>(window);
        EXPECT_TRUE(win->isVisible()) << window;
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(win->maximumSize(), win->minimumSize()) << window;
        // A second press keeps it open and its values.
        QTest::mouseClick(need<QPushButton>(button), Qt::LeftButton);
        EXPECT_TRUE(win->isVisible()) << window;
    }
}

// Closing the main window (or "&Quit") closes every window of the application.
TEST_F(WindowTest, QuitClosesEveryWindow) {
    Window w(nullptr);
    w.show();
    // All three settings windows are opened first, so the check below covers windows that were
    // shown and not only ones never opened.
    for (const char* b : {"integrationAction", "outputAction", "spectroViewerAction"})
        QTest::mouseClick(need<QPushButton>(b), Qt::LeftButton);
    QTest::mouseClick(need<QPushButton>("quitAction"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    for (const char* name : {"integrationWindow", "outputWindow", "plotWindow", "momentsWindow", "spectrogramWindow"})
        EXPECT_FALSE(need<QWidget>(name)->isVisible()) << name;
}

// Outcomes as the status bar and the boxes show them.
TEST_F(WindowTest, OutcomeMessages) {
    Window w(nullptr);
    // Each case is a status, a message and a record count, with the status bar text and whether a
    // box is expected.
    struct Case {
        int status;
        const char* message;
        int records;
        const char* statusText;
        bool box;
    };
    // Status 100 shows the record count only when it is zero or more: 12 gives "written 12
    // records", while -1 and -7 give plain "Done". A negative status gives "Error" and one box
    // holding the message, even an empty one, as with -5.
    const Case cases[] = {
        {100, "", 0, "Done, written 0 records to the output file", false},
        {100, "", 12, "Done, written 12 records to the output file", false},
        {100, "", -1, "Done", false},
        {100, "", -7, "Done", false},
        {-23, "Unable to calculate any moments", 5, "Error", true},
        {-5, "", 0, "Error", true},
    };
    for (const Case& c : cases) {
        rec_.boxes.clear();
        // The button is disabled before each call, so the enabled check shows displayMessage turns
        // it back on for every outcome, errors included.
        need<QPushButton>("generateMomentsAction")->setEnabled(false);
        w.displayMessage(c.status, QString::fromUtf8(c.message), c.records);
        EXPECT_EQ(w.statusBar()->currentMessage(), QLatin1String(c.statusText));
        EXPECT_TRUE(need<QPushButton>("generateMomentsAction")->isEnabled());
        ASSERT_EQ(rec_.boxes.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(rec_.boxes[0], QStringList{QString::fromUtf8(c.message)});
        }
    }

    // A null text marks the success case: "Done" and no box; every other status expects "Error"
    // and one box with exactly that text.
    const std::pair<int, const char*> spectro[] = {
        {100, nullptr}, {-1, "Not a valid ORLIX data file"}, {-3, "Not a valid potential file"},
        {-30, "Unable to open file"}, {-34, "Unexpected error"}};
    for (const auto& [status, text] : spectro) {
        rec_.boxes.clear();
        need<QPushButton>("replotSpectro")->setEnabled(false);
        w.displayMessageSpectro(status);
        EXPECT_EQ(w.statusBar()->currentMessage(), text ? QStringLiteral("Error") : QStringLiteral("Done"));
        EXPECT_TRUE(need<QPushButton>("replotSpectro")->isEnabled());
        ASSERT_EQ(rec_.boxes.size(), text ? 1 : 0);
        if (text) {
            EXPECT_EQ(rec_.boxes[0], QStringList{QLatin1String(text)});
        }
    }
}
