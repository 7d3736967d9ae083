// The plot settings window: widgets as built, the signals of its buttons, the ".png" suffix of a
// chosen name and the question before it replaces a file, the job-running setters and saving the
// defaults into a temporary store.
#include "dialogs_test_support.h"
#include "plotwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using dialogtest::child;

namespace {

// One moments check box; an empty key means its state is not saved.
struct BoxCase {
    const char* name;
    const char* text;
    int row, column;
    bool checked;
    const char* key;  // empty: no stored default
};

// Twenty boxes fill mainLayout four per row over rows 0 to 4; Density, Velocity and Temperature
// start checked, Spectrogram (iPlotS) starts unchecked and disabled, and Pressure (iPlotP) has no
// key.
const BoxCase kBoxes[] = {
    {"iPlotS", "Spectrogram", 0, 0, false, "plot-mom/spectro"},
    {"iPlotN", "Density", 0, 1, true, "plot-mom/n"},
    {"iPlotV", "Velocity", 0, 2, true, "plot-mom/v"},
    {"iPlotQ", "Energy flux", 0, 3, false, "plot-mom/q"},
    {"iPlotH", "Heat flux", 1, 0, false, "plot-mom/h"},
    {"iPlotVpara", "Velocity (para)", 1, 1, false, "plot-mom/vpara"},
    {"iPlotVperp", "Velocity (perp)", 1, 2, false, "plot-mom/vperp"},
    {"iPlotQpara", "Energy flux (para)", 1, 3, false, "plot-mom/qpara"},
    {"iPlotQperp", "Energy flux (perp)", 2, 0, false, "plot-mom/qperp"},
    {"iPlotHpara", "Heat flux (para)", 2, 1, false, "plot-mom/hpara"},
    {"iPlotHperp", "Heat flux (perp)", 2, 2, false, "plot-mom/hperp"},
    {"iPlotP", "Pressure", 2, 3, false, ""},
    {"iPlotT", "Temperature", 3, 0, true, "plot-mom/t"},
    {"iPlotTpara", "Temperature (para)", 3, 1, false, "plot-mom/tpara"},
    {"iPlotTperp", "Temperature (perp)", 3, 2, false, "plot-mom/tperp"},
    {"iPlotJ", "Current", 3, 3, false, "plot-mom/j"},
    {"iPlotJpara", "Current (para)", 4, 0, false, "plot-mom/jpara"},
    {"iPlotJperp", "Current (perp)", 4, 1, false, "plot-mom/jperp"},
    {"iPlotB", "Magnetic field", 4, 2, false, "plot-mom/b"},
    {"iPlotScP", "Potential", 4, 3, false, "plot-mom/scp"},
};

// Finds the box by its table name; null when no child has that name.
QCheckBox* box(const PlotWindow& w, const BoxCase& c)
{
    return child<QCheckBox>(w, QString::fromLatin1(c.name));
}

// Fixture whose openStore and storeFolder read back what the save test writes.
class PlotWindowTest : public dialogtest::StoreTest {};

}  // namespace

TEST_F(PlotWindowTest, MomentsGroupAsBuilt)
{
    PlotWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plot settings"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.plotSettingsMoments->title(), QStringLiteral("Moments plot"));
    EXPECT_TRUE(window.plotSettingsMoments->isCheckable());
    // The moments group starts checked, so its boxes can be enabled; iPlotS is disabled on its
    // own.
    EXPECT_TRUE(window.plotSettingsMoments->isChecked());
    EXPECT_EQ(window.plotSettingsMoments->toolTip(),
              QStringLiteral("Generate moments plot automatically (only data in the moments "
                             "output file can be plotted)"));

    auto* grid = child<QGridLayout>(window, QStringLiteral("mainLayout"));
    ASSERT_NE(grid, nullptr);
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        QCheckBox* b = box(window, c);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(b->isChecked(), c.checked);
        // Only iPlotS starts disabled; every other box is usable.
        EXPECT_EQ(b->isEnabled(), QByteArray(c.name) != "iPlotS");
        EXPECT_TRUE(b->toolTip().isEmpty());
        // Each box lies inside the checkable group, so unchecking the group disables all of them.
        EXPECT_TRUE(window.plotSettingsMoments->isAncestorOf(b));
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    // iPlotP has no stored key but is still a public field pointing to the named box.
    EXPECT_EQ(window.iPlotP, child<QCheckBox>(window, QStringLiteral("iPlotP")));
}

TEST_F(PlotWindowTest, SpectrogramGroupAsBuilt)
{
    PlotWindow window;
    EXPECT_EQ(window.plotSettingsSpectro->title(), QStringLiteral("Spectrogram"));
    // Unlike the moments group, the spectrogram settings cannot be switched off.
    EXPECT_FALSE(window.plotSettingsSpectro->isCheckable());

    // Texts compared exactly, so "1e-06" must not come out as "1e-6" or "0.000001".
    const std::pair<QLineEdit*, const char*> edits[] = {{window.spectroYmin, "1"},
                                                        {window.spectroYmax, "26000"},
                                                        {window.spectroCmin, "1e-06"},
                                                        {window.spectroCmax, "1e-03"}};
    for (const auto& [edit, text] : edits) {
        SCOPED_TRACE(text);
        EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        // All four limit edits are fixed at 70 wide.
        EXPECT_EQ(edit->minimumWidth(), 70);
        EXPECT_EQ(edit->maximumWidth(), 70);
        EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
        EXPECT_TRUE(window.plotSettingsSpectro->isAncestorOf(edit));
    }

    struct ComboCase {
        QComboBox* combo;
        const char* group;
        QStringList items;
    };
    // Expected items of each combo box and the group that must contain it; every combo must start
    // at item 0.
    const ComboCase combos[] = {
        {window.spectroUnitsCombo, "spectroUnits",
         {"Differential energy flux", "Differential number flux", "Phase space density"}},
        {window.spectroAnodesCombo, "spectroAnodes", {"All anodes averaged"}},
        {window.spectroEnergyCombo, "spectroEnergy",
         {"Show all energy bins", "Show energy bins above potential only",
          "Potential corrected spectrogram"}},
        {window.spectroSensorCombo, "spectroSensors",
         {"Show all sensors", "Show TIRU sensor only", "Show KOVA sensor only"}},
    };
    for (const ComboCase& c : combos) {
        SCOPED_TRACE(c.group);
        QStringList items;
        // Items read one by one, so both order and count are compared.
        for (int i = 0; i < c.combo->count(); ++i)
            items << c.combo->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(c.combo->currentIndex(), 0);
        auto* group = child<QGroupBox>(window, QString::fromLatin1(c.group));
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isAncestorOf(c.combo));
    }

    struct GroupCase {
        const char* name;
        const char* title;
        const char* toolTip;
    };
    const GroupCase groups[] = {
        {"spectroYaxis", "Y-axis limits", ""},
        {"spectroCaxis", "Colour scale", ""},
        {"spectroUnits", "Units", ""},
        {"spectroAnodes", "Anodes", ""},
        {"spectroEnergy", "Energy", ""},
        {"spectroSensors", "Sensors",
         "Specify what sensors to show in the spectrogram (depends on files specified by user)"},
    };
    for (const GroupCase& c : groups) {
        SCOPED_TRACE(c.name);
        auto* g = child<QGroupBox>(window, QString::fromLatin1(c.name));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(g->toolTip(), QString::fromLatin1(c.toolTip));
    }
    // Labels whose name ends in "min" read "Min", the others "Max".
    for (const char* name : {"labelYmin", "labelYmax", "labelCmin", "labelCmax"}) {
        auto* label = child<QLabel>(window, QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QByteArray(name).endsWith("min") ? QStringLiteral("Min")
                                                                  : QStringLiteral("Max"));
    }
}

TEST_F(PlotWindowTest, ButtonsAsBuilt)
{
    PlotWindow window;
    struct ButtonCase {
        QPushButton* button;
        const char* name;
        const char* text;
        const char* toolTip;
        int fixedWidth;
    };
    // The four plot buttons are fixed at 65 wide; every button starts enabled, "&Plot" included.
    const ButtonCase buttons[] = {
        {window.saveAsDefaultsButton, "saveAsDefaultsButton", "&Save as defaults",
         "Save the current settings as the default when making moments plots", 0},
        {window.saveMomentsToFile, "saveMomentsToFile", "Save as...",
         "Save current moments plot as a png", 65},
        {window.replotMoments, "replotMoments", "&Replot", "Regenerate moments plot", 65},
        {window.saveSpectroToFile, "saveSpectroToFile", "Save as...",
         "Save current spectrogram as a png", 65},
        {window.replotSpectro, "replotSpectro", "&Plot", "Generate a spectrogram", 65},
        {window.closePlotWindowButton, "closePlotWindowButton", "&Close", "Close this window", 0},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        // The public field and the child found by name must be the same object.
        EXPECT_EQ(c.button, child<QPushButton>(window, QString::fromLatin1(c.name)));
        EXPECT_EQ(c.button->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.button->toolTip(), QString::fromLatin1(c.toolTip));
        EXPECT_TRUE(c.button->isEnabled());
        if (c.fixedWidth > 0) {
            EXPECT_EQ(c.button->minimumWidth(), c.fixedWidth);
            EXPECT_EQ(c.button->maximumWidth(), c.fixedWidth);
        }
    }
}

// Spectrogram group on top, moments plot below, "&Close" below both at the right.
TEST_F(PlotWindowTest, GroupsStackWithCloseBelowAtTheRight)
{
    PlotWindow window;
    // Showing runs the layouts, so geometry() gives real positions to compare.
    window.show();
    const QRect spectro = window.plotSettingsSpectro->geometry();
    const QRect moments = window.plotSettingsMoments->geometry();
    const QRect close = window.closePlotWindowButton->geometry();
    EXPECT_LT(spectro.bottom(), moments.top());
    EXPECT_LT(moments.bottom(), close.top());
    // A left edge beyond half the window's width puts "&Close" on the right side.
    EXPECT_GT(close.left(), window.width() / 2);
    // The save button lies outside the moments group, so unchecking the group does not disable it;
    // the save test below depends on this.
    EXPECT_FALSE(window.plotSettingsMoments->isAncestorOf(window.saveAsDefaultsButton));
}

// What each button asks the main window for. The stand-in dialog's answer goes out with ".png"
// added when it lacks it; Cancel (the empty text) still asks for a new image, saved nowhere.
TEST_F(PlotWindowTest, ButtonsEmitTheirRequests)
{
    struct Case {
        const char* button;
        const char* answer;  // of the save dialog; unused by buttons without one
        bool momentsSignal;
        const char* emitted;
    };
    // Suffix rule traced: "/out/plot" becomes "/out/plot.png", "/out/PLOT.PNG" stays as it is
    // because the suffix check ignores case, "/out/plot.jpg" gets ".png" after ".jpg", and the
    // empty answer goes out empty.
    const Case cases[] = {
        {"replotMoments", "", true, ""},
        {"replotSpectro", "", false, ""},
        {"saveMomentsToFile", "", true, ""},
        {"saveMomentsToFile", "/out/plot", true, "/out/plot.png"},
        {"saveMomentsToFile", "/out/plot.png", true, "/out/plot.png"},
        {"saveMomentsToFile", "/out/PLOT.PNG", true, "/out/PLOT.PNG"},
        {"saveMomentsToFile", "/out/plot.jpg", true, "/out/plot.jpg.png"},
        {"saveSpectroToFile", "", false, ""},
        {"saveSpectroToFile", "rel/spec", false, "rel/spec.png"},
        {"saveSpectroToFile", "rel/spec.png", false, "rel/spec.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " answer '" + c.answer + "'");
        PlotWindow window;
        // Both signals are watched, so a button that sends the other request, or two requests, is
        // caught.
        QSignalSpy moments(&window, &PlotWindow::remakeMomentsPlot);
        QSignalSpy spectro(&window, &PlotWindow::makeSpectrogramPlot);
        QString askedFilter;
        // The window asks for a file name through this member; it must pass itself as parent, and
        // the answer comes from the case table.
        window.chooseSaveFile = [&](QWidget* parent, const QString& filter) {
            EXPECT_EQ(parent, &window);
            askedFilter = filter;
            return QString::fromLatin1(c.answer);
        };
        child<QPushButton>(window, QString::fromLatin1(c.button))->click();

        // Moments buttons must raise remakeMomentsPlot, spectrogram buttons makeSpectrogramPlot.
        QSignalSpy& expected = c.momentsSignal ? moments : spectro;
        QSignalSpy& other = c.momentsSignal ? spectro : moments;
        ASSERT_EQ(expected.count(), 1);
        // First argument of the single emission: the file to save to, or the empty text for a
        // replot or a Cancel.
        EXPECT_EQ(expected.at(0).at(0).toString(), QString::fromLatin1(c.emitted));
        EXPECT_EQ(other.count(), 0);
        // Replot buttons never open the save dialog, so the recorded filter stays empty for them.
        if (QByteArray(c.button).startsWith("save"))
            EXPECT_EQ(askedFilter, QStringLiteral("png files (*.png)"));
        else
            EXPECT_TRUE(askedFilter.isEmpty());
        // Only "&Plot" disables itself; the main window enables it when the run reports.
        EXPECT_EQ(window.replotSpectro->isEnabled(), QByteArray(c.button) != "replotSpectro");
    }
}

// The dialog asked only about the name typed: when ".png" is added and a file of that name
// exists, the window asks before it asks for the image to be saved there. "No" counts as
// Cancel (a new image, saved nowhere); a name the dialog saw itself is not asked about again.
TEST_F(PlotWindowTest, SaveAsAsksBeforeReplacingAnAddedPng)
{
    // A fresh folder, so the files made next are the only ones the window can find there.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files an added ".png" can collide with; "plot.jpg.png" is what the answer "plot.jpg" turns
    // into.
    for (const char* existing : {"plot.png", "PLOT.PNG", "plot.jpg.png", "spec.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(existing)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    struct Case {
        const char* button;
        const char* answer;  // of the save dialog, inside the folder
        bool replace;        // the user's answer, when asked
        bool asked;
        const char* emitted;  // inside the folder; empty: the empty text
    };
    // Asked only when ".png" was added and that file exists: "plot" becomes "plot.png", which
    // exists, so asked; "plot.png" was typed and seen by the dialog, so not asked; "new" becomes
    // "new.png", which does not exist, so not asked. A "No" sends the empty text.
    const Case cases[] = {
        {"saveMomentsToFile", "plot", false, true, ""},
        {"saveMomentsToFile", "plot", true, true, "plot.png"},
        {"saveMomentsToFile", "plot.png", false, false, "plot.png"},
        {"saveMomentsToFile", "PLOT.PNG", false, false, "PLOT.PNG"},
        {"saveMomentsToFile", "plot.jpg", false, true, ""},
        {"saveMomentsToFile", "new", false, false, "new.png"},
        {"saveSpectroToFile", "spec", false, true, ""},
        {"saveSpectroToFile", "spec", true, true, "spec.png"},
        {"saveSpectroToFile", "spec.png", false, false, "spec.png"},
        {"saveSpectroToFile", "new", false, false, "new.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " answer '" << c.answer << "' replace "
                                        << c.replace);
        PlotWindow window;
        QSignalSpy moments(&window, &PlotWindow::remakeMomentsPlot);
        QSignalSpy spectro(&window, &PlotWindow::makeSpectrogramPlot);
        // The answer is a path inside the temporary folder, so the existence check sees the files
        // made above.
        window.chooseSaveFile = [&](QWidget*, const QString&) {
            return dir.filePath(QString::fromLatin1(c.answer));
        };
        QStringList asked;
        // Records each question; the window must pass itself as parent and the path with ".png"
        // added.
        window.confirmReplace = [&](QWidget* parent, const QString& path) {
            EXPECT_EQ(parent, &window);
            asked << path;
            return c.replace;
        };
        child<QPushButton>(window, QString::fromLatin1(c.button))->click();

        const QString added = dir.filePath(QString::fromLatin1(c.answer) + QStringLiteral(".png"));
        // Either one question about exactly the added path, or none at all.
        EXPECT_EQ(asked, c.asked ? QStringList{added} : QStringList{});
        QSignalSpy& expected = QByteArray(c.button) == "saveMomentsToFile" ? moments : spectro;
        ASSERT_EQ(expected.count(), 1);
        // An empty emitted entry means the window sends QString(), not a path in the folder.
        EXPECT_EQ(expected.at(0).at(0).toString(),
                  *c.emitted ? dir.filePath(QString::fromLatin1(c.emitted)) : QString());
        // One emission in all: the other signal stays silent.
        EXPECT_EQ(moments.count() + spectro.count(), 1);
    }
}

TEST_F(PlotWindowTest, SpectrogramJobDisablesItsButtons)
{
    PlotWindow window;
    // A running spectrogram job disables both spectrogram buttons and leaves the moments buttons
    // alone; ending it enables both again.
    window.setSpectrogramJobRunning(true);
    EXPECT_FALSE(window.replotSpectro->isEnabled());
    EXPECT_FALSE(window.saveSpectroToFile->isEnabled());
    EXPECT_TRUE(window.replotMoments->isEnabled());
    window.setSpectrogramJobRunning(false);
    EXPECT_TRUE(window.replotSpectro->isEnabled());
    EXPECT_TRUE(window.saveSpectroToFile->isEnabled());
}

// While a moments job runs, "&Replot" and "Save as..." stay disabled whatever the group does;
// afterwards they follow the group's switch again.
TEST_F(PlotWindowTest, MomentsJobDisablesItsButtons)
{
    struct Case {
        bool groupAtStart;
        bool toggleDuringJob;
        bool enabledAfterJob;
    };
    // Only the group's state when the job ends decides: starting checked and unchecking during the
    // job leaves both buttons disabled afterwards.
    const Case cases[] = {
        {true, false, true},
        {true, true, false},   // unchecked during the job: disabled by the group afterwards
        {false, false, false},
        {false, true, true},   // checked during the job: enabled when it ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.groupAtStart << " toggled "
                                        << c.toggleDuringJob);
        PlotWindow window;
        // Group state set before the job starts, so the job's disabling comes on top of it.
        window.plotSettingsMoments->setChecked(c.groupAtStart);
        window.setMomentsJobRunning(true);
        if (c.toggleDuringJob)
            window.plotSettingsMoments->setChecked(!c.groupAtStart);
        // Whatever the group did meanwhile, both moments buttons stay disabled during the job, and
        // the spectrogram button is untouched.
        EXPECT_FALSE(window.replotMoments->isEnabled());
        EXPECT_FALSE(window.saveMomentsToFile->isEnabled());
        EXPECT_TRUE(window.replotSpectro->isEnabled());

        window.setMomentsJobRunning(false);
        EXPECT_EQ(window.replotMoments->isEnabled(), c.enabledAfterJob);
        EXPECT_EQ(window.saveMomentsToFile->isEnabled(), c.enabledAfterJob);

        // The group's switch keeps working on them.
        window.plotSettingsMoments->setChecked(true);
        // After the job, checking and unchecking the group still moves both buttons.
        EXPECT_TRUE(window.replotMoments->isEnabled());
        window.plotSettingsMoments->setChecked(false);
        EXPECT_FALSE(window.replotMoments->isEnabled());
        EXPECT_FALSE(window.saveMomentsToFile->isEnabled());
        window.plotSettingsMoments->setChecked(true);
        EXPECT_TRUE(window.saveMomentsToFile->isEnabled());
        // iPlotS stays disabled even with the group checked, so its own disabling outlasts the
        // group's switching.
        EXPECT_FALSE(window.iPlotS->isEnabled());
    }
}

// Every key of the window is written, the group's switch in both states: the save button stays
// usable when the group is unchecked. "Pressure" and the spectrogram settings have no key.
TEST_F(PlotWindowTest, SaveAsDefaultsWritesEveryKey)
{
    // Four runs: group on or off, each with the boxes as built and inverted.
    for (const bool groupOn : {true, false}) {
        for (const bool invert : {false, true}) {
            SCOPED_TRACE(testing::Message() << "group " << groupOn << " inverted " << invert);
            // Each run gets its own folder under storeFolder(), so runs never share a settings
            // file.
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               storeFolder() + QStringLiteral("/%1%2").arg(groupOn).arg(invert));
            PlotWindow window;
            int reported = 0;
            window.reportError = [&](const QStringList&) { ++reported; };
            if (invert)
                for (const BoxCase& c : kBoxes)
                    box(window, c)->setChecked(!c.checked);
            // Set after the inversion, so this state is what gets saved as "plot-mom/on-off".
            window.plotSettingsMoments->setChecked(groupOn);
            window.show();  // polishing must not take the button's state away
            // With the group unchecked the button must still be enabled, or the click below would
            // do nothing.
            ASSERT_TRUE(window.saveAsDefaultsButton->isEnabled());
            window.saveAsDefaultsButton->click();
            EXPECT_EQ(reported, 0);

            std::unique_ptr<QSettings> store(openStore());
            EXPECT_TRUE(store->fileName().startsWith(storeFolder()));
            // 20 keys: the 19 boxes with a key plus "plot-mom/on-off"; nothing for Pressure, the
            // spectrogram settings or the output window.
            EXPECT_EQ(store->allKeys().size(), 20);
            EXPECT_EQ(store->value(QStringLiteral("plot-mom/on-off")).toBool(), groupOn);
            for (const BoxCase& c : kBoxes) {
                // iPlotP has an empty key and is skipped.
                if (*c.key == '\0')
                    continue;
                const QVariant value = store->value(QString::fromLatin1(c.key));
                ASSERT_TRUE(value.isValid()) << c.key;
                EXPECT_EQ(value.toBool(), c.checked != invert) << c.key;
            }
        }
    }
}

TEST_F(PlotWindowTest, UnwritableStoreIsReported)
{
    // The check shared with the output window, run for this window type.
    dialogtest::expectUnwritableStoreReported<PlotWindow>();
}

TEST_F(PlotWindowTest, CloseOnlyHides)
{
    PlotWindow window;
    window.show();
    window.spectroYmax->setText(QStringLiteral("30000"));
    // "&Close" only hides: the edited limit is still there when the window is shown again.
    window.closePlotWindowButton->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.spectroYmax->text(), QStringLiteral("30000"));
}
