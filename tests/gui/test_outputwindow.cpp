// The output settings window: widgets as built, the "Select all" buttons, the directory dialog
// through a stand-in chooser, and saving the defaults into a temporary store.
#include "dialogs_test_support.h"
#include "outputwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using dialogtest::child;

namespace {

// The tool tip every box marked paraPerpTip carries; all other boxes must have none.
const char kParaPerp[] =
    "Note that para/perp moments are only available if both GSE and FGM input files are specified";

// One check box: name, label, cell in mainLayout, state as built and the key under which its state
// is stored.
struct BoxCase {
    const char* name;
    const char* text;
    int row, column;  // cell in the quantity grid; -1 for the filter boxes
    bool checked;
    bool paraPerpTip;
    const char* key;  // stored-default key
};

// Nineteen quantity boxes fill mainLayout four per row (row 4 has three), then five filter boxes
// lie outside that grid; only Density, Velocity and Temperature start checked. The 24 entries are
// also the key count the save test expects.
const BoxCase kBoxes[] = {
    {"inclOutN", "Density", 0, 0, true, false, "out-incl/n"},
    {"inclOutV", "Velocity", 0, 1, true, false, "out-incl/v"},
    {"inclOutQ", "Energy flux", 0, 2, false, false, "out-incl/q"},
    {"inclOutH", "Heat flux", 0, 3, false, false, "out-incl/h"},
    {"inclOutVpara", "Velocity (para)", 1, 0, false, true, "out-incl/vpara"},
    {"inclOutVperp", "Velocity (perp)", 1, 1, false, true, "out-incl/vperp"},
    {"inclOutQpara", "Energy flux (para)", 1, 2, false, true, "out-incl/qpara"},
    {"inclOutQperp", "Energy flux (perp)", 1, 3, false, true, "out-incl/qperp"},
    {"inclOutHpara", "Heat flux (para)", 2, 0, false, true, "out-incl/hpara"},
    {"inclOutHperp", "Heat flux (perp)", 2, 1, false, true, "out-incl/hperp"},
    {"inclOutP", "Pressure", 2, 2, false, false, "out-incl/p"},
    {"inclOutT", "Temperature", 2, 3, true, false, "out-incl/t"},
    {"inclOutTpara", "Temperature (para)", 3, 0, false, true, "out-incl/tpara"},
    {"inclOutTperp", "Temperature (perp)", 3, 1, false, true, "out-incl/tperp"},
    {"inclOutJ", "Current", 3, 2, false, false, "out-incl/j"},
    {"inclOutJpara", "Current (para)", 3, 3, false, false, "out-incl/jpara"},
    {"inclOutJperp", "Current (perp)", 4, 0, false, false, "out-incl/jperp"},
    {"inclOutB", "Magnetic field vector", 4, 1, false, false, "out-incl/b"},
    {"inclOutScP", "Spacecraft potential", 4, 2, false, false, "out-incl/scp"},
    {"filterQUA", "Remove spins with poor quality data", -1, -1, false, false, "out-filt/quality"},
    {"filterWHI", "Remove spins containing possible WHISPER interference", -1, -1, false, false,
     "out-filt/whi"},
    {"filterEFW", "Remove spins containing possible EFW interference", -1, -1, false, false,
     "out-filt/efw"},
    {"filterStats", "Remove spins with possible poor statistics or saturation", -1, -1, false,
     false, "out-filt/counts"},
    {"filterDataStream", "Remove spins with datastream errors", -1, -1, false, false,
     "out-filt/datas"},
};

// Finds the box by its table name; null when no child has that name.
QCheckBox* box(const OutputWindow& w, const BoxCase& c)
{
    return child<QCheckBox>(w, QString::fromLatin1(c.name));
}

// Fixture shared with the plot window's tests, used here for openStore and storeFolder.
class OutputWindowTest : public dialogtest::StoreTest {};

}  // namespace

TEST_F(OutputWindowTest, BoxesAsBuilt)
{
    OutputWindow window;
    // Only the quantity boxes are looked up in this grid; the filter boxes have row -1 and are
    // skipped below.
    auto* grid = child<QGridLayout>(window, QStringLiteral("mainLayout"));
    ASSERT_NE(grid, nullptr);
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        QCheckBox* b = box(window, c);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(b->isChecked(), c.checked);
        EXPECT_TRUE(b->isEnabled());
        // Current (para) and Current (perp) carry no note, as their paraPerpTip is false.
        EXPECT_EQ(b->toolTip(), c.paraPerpTip ? QString::fromLatin1(kParaPerp) : QString());
        if (c.row >= 0) {
            int row = -1, column = -1, rs = 0, cs = 0;
            // getItemPosition reports the cell of the item that indexOf found for this box.
            grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
    // The public fields are the named boxes (declaration order differs from screen order).
    EXPECT_EQ(window.filterEFW, child<QCheckBox>(window, QStringLiteral("filterEFW")));
    EXPECT_EQ(window.inclOutScP, child<QCheckBox>(window, QStringLiteral("inclOutScP")));
}

TEST_F(OutputWindowTest, EditsButtonsAndGroupsAsBuilt)
{
    OutputWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Output settings"));
    EXPECT_FALSE(window.isVisible());
    struct EditCase {
        QLineEdit* edit;
        const char* toolTip;
    };
    // Both edits start empty and fixed at 400 wide.
    const EditCase edits[] = {
        {window.outputDirectoryEdit, "Set the directory in which output files will be generated"},
        {window.outputFileEdit, "Set the name of the output file containing moments"},
    };
    for (const EditCase& e : edits) {
        EXPECT_TRUE(e.edit->text().isEmpty());
        EXPECT_EQ(e.edit->minimumWidth(), 400);
        EXPECT_EQ(e.edit->maximumWidth(), 400);
        EXPECT_TRUE(e.edit->alignment() & Qt::AlignRight);
        EXPECT_EQ(e.edit->toolTip(), QString::fromLatin1(e.toolTip));
    }
    // The remembered directory is reached through a pointer; it must exist and be empty before any
    // choice.
    ASSERT_NE(window.currentOutputDirectory, nullptr);
    EXPECT_TRUE(window.currentOutputDirectory->isEmpty());

    struct ButtonCase {
        const char* name;
        const char* text;
        const char* toolTip;
        int fixedWidth;
    };
    // Only the browse button has a fixed width, 30; both "Select all" buttons share one label and
    // are told apart by name.
    const ButtonCase buttons[] = {
        {"selectOutputDirectoryEdit", "...", "Browse file system", 30},
        {"selectAllMoments", "Select all", "", 0},
        {"selectAllFilters", "Select all", "", 0},
        {"closeOutputButton", "&Close", "Close this window", 0},
        {"saveAsDefaultsButton", "&Save as defaults",
         "Save all output file content and filtering settings as the default", 0},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        auto* b = child<QPushButton>(window, QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(c.toolTip));
        if (c.fixedWidth > 0) {
            EXPECT_EQ(b->minimumWidth(), c.fixedWidth);
            EXPECT_EQ(b->maximumWidth(), c.fixedWidth);
        }
    }

    struct GroupCase {
        const char* name;
        const char* title;
        const char* toolTip;
    };
    const GroupCase groups[] = {
        {"outDirGroup", "Output directory", ""},
        {"outFileGroup", "Moments output file", ""},
        {"momentsGroup", "Output file content", "Moments to include in the output file"},
        {"filterGroup", "Output filtering", "Remove data with possible problems"},
    };
    for (const GroupCase& c : groups) {
        SCOPED_TRACE(c.name);
        auto* g = child<QGroupBox>(window, QString::fromLatin1(c.name));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(g->toolTip(), QString::fromLatin1(c.toolTip));
        // None of these groups can be switched off, unlike the plot window's moments group.
        EXPECT_FALSE(g->isCheckable());
    }
}

// "Select all" only checks: boxes already checked stay so, and the other group is untouched.
TEST_F(OutputWindowTest, SelectAllChecksItsGroupOnly)
{
    // Each "Select all" button in turn, each on a fresh window.
    for (const bool moments : {true, false}) {
        SCOPED_TRACE(moments ? "moments" : "filters");
        OutputWindow window;
        // One extra box checked in each group beforehand: a button that toggled instead of
        // checking would clear it.
        window.inclOutQ->setChecked(true);
        window.filterWHI->setChecked(true);
        // Two clicks: the second must not uncheck what the first checked.
        for (int click = 0; click < 2; ++click)
            (moments ? window.selectAllMoments : window.selectAllFilters)->click();
        for (const BoxCase& c : kBoxes) {
            const QByteArray name(c.name);
            // Example: in the moments pass filterWHI lies in the other group but was set, so it
            // must still be checked, while filterQUA was not set and stays unchecked.
            const bool setBefore = c.checked || name == "inclOutQ" || name == "filterWHI";
            // Quantity boxes have row 0 or more and filter boxes -1, which tells which group a box
            // belongs to.
            const bool inClickedGroup = (c.row >= 0) == moments;
            EXPECT_EQ(box(window, c)->isChecked(), inClickedGroup || setBefore) << c.name;
        }
    }
}

// The dialog starts where a directory was last chosen through it (a typed directory does not
// move it); a choice replaces the edit, Cancel changes neither the edit nor the remembered one.
TEST_F(OutputWindowTest, DirectoryChoiceAndCancel)
{
    OutputWindow window;
    // Counts every change of the edit's text, typed ones included.
    QSignalSpy changed(window.outputDirectoryEdit, &QLineEdit::textChanged);
    QStringList startDirs;
    QString answer;
    // Replaces the window's directory dialog; each call records the start directory it got and
    // returns the current answer, where an empty answer acts as Cancel.
    window.chooseDirectory = [&](QWidget* parent, const QString& startDir) {
        EXPECT_EQ(parent, &window);
        startDirs << startDir;
        return answer;
    };
    auto* browse = child<QPushButton>(window, QStringLiteral("selectOutputDirectoryEdit"));
    ASSERT_NE(browse, nullptr);

    window.outputDirectoryEdit->setText(QStringLiteral("typed/dir"));
    answer = QStringLiteral("/tmp/chosen");
    // First click: nothing has been chosen through the dialog yet, so it starts at the empty
    // directory even though "typed/dir" is in the edit.
    browse->click();
    EXPECT_EQ(window.outputDirectoryEdit->text(), QStringLiteral("/tmp/chosen"));
    EXPECT_EQ(*window.currentOutputDirectory, QStringLiteral("/tmp/chosen"));
    // Two changes: the typed text, then the chosen path.
    EXPECT_EQ(changed.count(), 2);

    window.outputDirectoryEdit->setText(QStringLiteral("typed/again"));
    // Cancel: the edit keeps "typed/again" and the remembered directory stays "/tmp/chosen".
    answer.clear();
    browse->click();
    EXPECT_EQ(window.outputDirectoryEdit->text(), QStringLiteral("typed/again"));
    EXPECT_EQ(*window.currentOutputDirectory, QStringLiteral("/tmp/chosen"));

    // The second dialog starts at "/tmp/chosen", the last choice, not at the typed text.
    EXPECT_EQ(startDirs, (QStringList{QString(), QStringLiteral("/tmp/chosen")}));
}

// Every key of the window is written with its box's state, in both states of each box, and no
// key of the plot window.
TEST_F(OutputWindowTest, SaveAsDefaultsWritesEveryKey)
{
    // Each key is checked in both states, so a key written with a fixed value fails in one of the
    // two passes.
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "as built");
        OutputWindow window;
        int reported = 0;
        // Counts error reports; a save that succeeds must make none.
        window.reportError = [&](const QStringList&) { ++reported; };
        if (invert)
            for (const BoxCase& c : kBoxes)
                box(window, c)->setChecked(!c.checked);
        window.saveAsDefaultsButton->click();
        EXPECT_EQ(reported, 0);

        std::unique_ptr<QSettings> store(openStore());
        EXPECT_TRUE(store->fileName().startsWith(storeFolder())) << store->fileName().toStdString();
        // 24 keys, the table's count, so the store holds nothing else, such as a plot-window key.
        EXPECT_EQ(store->allKeys().size(), 24);
        for (const BoxCase& c : kBoxes) {
            const QVariant value = store->value(QString::fromLatin1(c.key));
            ASSERT_TRUE(value.isValid()) << c.key;
            // c.checked != invert is the state the box had when saved: Density, for example, is
            // true as built and false inverted.
            EXPECT_EQ(value.toBool(), c.checked != invert) << c.key;
            EXPECT_NE(value.toInt(), 11) << c.key;
        }
    }
}

// A store that cannot be written is reported with a box, not lost silently.
TEST_F(OutputWindowTest, UnwritableStoreIsReported)
{
    // The check shared with the plot window, run for this window type.
    dialogtest::expectUnwritableStoreReported<OutputWindow>();
}

TEST_F(OutputWindowTest, CloseOnlyHides)
{
    OutputWindow window;
    window.show();
    window.outputFileEdit->setText(QStringLiteral("moments.cef"));
    window.inclOutB->setChecked(true);
    // Closing and showing again keeps the edit's text and the box's state, so "&Close" only hides
    // the window.
    window.closeOutputButton->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.outputFileEdit->text(), QStringLiteral("moments.cef"));
    EXPECT_TRUE(window.inclOutB->isChecked());
}
