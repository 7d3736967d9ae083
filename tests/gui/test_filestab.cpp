// The input-files tab: its five rows as built, and the browse buttons with a stand-in dialog.
#include "dialogs_test_support.h"
#include "filestab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using dialogtest::child;

namespace {

// One row of the tab as the tests expect it: object names of the label, edit and browse button,
// the label's text and tool tip, and the filter the browse button must pass to the file chooser.
struct RowCase {
    const char* label;
    const char* labelText;
    const char* toolTip;
    const char* edit;
    const char* button;
    const char* filter;
};

// Rows in screen order; index i must describe grid row i and the field fieldOfRow returns for i,
// because the tests use one index for all three.
const RowCase kRows[] = {
    {"fileOrlix1", "ORLIX sensor 1", "Specify a CDF or CEF file containing ORLIX data",
     "editFileOrlix1", "selectEditFileOrlix1", "ZUD ORLIX files (*.cef *.cdf)"},
    {"fileOrlix2", "ORLIX sensor 2",
     "Specify a second CDF or CEF file containing ORLIX data (optional)", "editFileOrlix2",
     "selectEditFileOrlix2", "ZUD ORLIX files (*.cef *.cdf)"},
    {"filePotential", "Spacecraft potential",
     "Specify a CDF or CEF file containing spacecraft potential data", "editFilePotential",
     "selectEditFilePotential", "Spacecraft potential files (*.cef *.cdf)"},
    {"fileAuxGSE", "AUX SP",
     "Specify a CDF or CEF file containing AUX GSE spin-axis angles (required for GSE, SR2 and "
     "ISR2)",
     "editFileAuxGSE", "selectEditFileAuxGSE", "AUX SP files (*.cef *.cdf)"},
    {"fileMagField", "Magnetic field",
     "Specify a CDF or CEF file containing FGM B-field data (required for B-field aligned moments",
     "editFileMagField", "selectEditFileMagField", "FGM files (*.cef *.cdf)"},
};

// The public edit fields in row order.
QLineEdit* fieldOfRow(const FilesTab& tab, int row)
{
    // Same order as kRows; row must be 0 to 4, since the array has five entries and the index is
    // not checked.
    QLineEdit* const fields[] = {tab.editFileOrlix1, tab.editFileOrlix2, tab.editFilePotential,
                                 tab.editFileAuxGSE, tab.editFileMagField};
    return fields[row];
}

}  // namespace

TEST(FilesTab, RowsAsBuilt)
{
    FilesTab tab;
    // qobject_cast gives null when the tab's layout is not a grid, which the next line turns into
    // a failure before any cell lookup.
    auto* grid = qobject_cast<QGridLayout*>(tab.layout());
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < 5; ++row) {
        const RowCase& c = kRows[row];
        SCOPED_TRACE(c.edit);
        auto* label = child<QLabel>(tab, QString::fromLatin1(c.label));
        auto* edit = child<QLineEdit>(tab, QString::fromLatin1(c.edit));
        auto* button = child<QPushButton>(tab, QString::fromLatin1(c.button));
        ASSERT_TRUE(label && edit && button);
        // The child found by name must be the very object the public field points to, so code that
        // uses the field works on the row shown on screen.
        EXPECT_EQ(edit, fieldOfRow(tab, row));

        EXPECT_EQ(label->text(), QString::fromLatin1(c.labelText));
        EXPECT_EQ(label->toolTip(), QString::fromLatin1(c.toolTip));
        EXPECT_EQ(edit->toolTip(), label->toolTip());
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->minimumWidth(), 400);
        EXPECT_EQ(edit->maximumWidth(), 400);
        // Tested as a flag, so other alignment bits, such as a vertical one, may be set as well.
        EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
        EXPECT_EQ(edit->validator(), nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("..."));
        EXPECT_EQ(button->minimumWidth(), 30);
        EXPECT_EQ(button->maximumWidth(), 30);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Browse file system to select a CDF or CEF file"));

        // Start values that no real cell has, so a lookup that writes nothing cannot pass by
        // accident.
        int r = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const QWidget* const cells[] = {label, edit, button};
        for (int expectColumn = 0; expectColumn < 3; ++expectColumn) {
            // Label, edit and button must sit in columns 0, 1 and 2 of the row's own grid row,
            // each exactly one cell high and wide.
            grid->getItemPosition(grid->indexOf(cells[expectColumn]), &r, &column, &rowSpan,
                                  &columnSpan);
            EXPECT_EQ(r, row);
            EXPECT_EQ(column, expectColumn);
            EXPECT_EQ(rowSpan, 1);
            EXPECT_EQ(columnSpan, 1);
        }
    }
}

// Each browse button asks with its row's filter, the tab as parent, and writes the chosen path
// into its own row only, replacing what was typed there.
TEST(FilesTab, BrowseReplacesOnlyItsRow)
{
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(kRows[row].edit);
        // A new tab on each pass, so a path written by an earlier row's click cannot show up here.
        FilesTab tab;
        // Distinct text per row, "typed 0" to "typed 4", makes a write into a wrong row visible.
        for (int other = 0; other < 5; ++other)
            fieldOfRow(tab, other)->setText(QStringLiteral("typed %1").arg(other));

        QString askedFilter;
        QWidget* askedParent = nullptr;
        // The tab asks for a file through this member; the lambda records the parent and filter it
        // was given and answers with a fixed path.
        tab.chooseFile = [&](QWidget* parent, const QString& filter) {
            askedParent = parent;
            askedFilter = filter;
            return QStringLiteral("/data/chosen file.cef");
        };
        child<QPushButton>(tab, QString::fromLatin1(kRows[row].button))->click();

        EXPECT_EQ(askedFilter, QString::fromLatin1(kRows[row].filter));
        EXPECT_EQ(askedParent, &tab);
        // The clicked row holds the answer exactly as returned, and every other row keeps its
        // typed text.
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(fieldOfRow(tab, other)->text(),
                      other == row ? QStringLiteral("/data/chosen file.cef")
                                   : QStringLiteral("typed %1").arg(other));
    }
}

// Cancel gives the empty text: the path already in the row stays.
TEST(FilesTab, CancelKeepsThePath)
{
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(kRows[row].edit);
        FilesTab tab;
        fieldOfRow(tab, row)->setText(QStringLiteral("/no/such/file.cdf"));
        int asked = 0;
        // Returning QString() answers as Cancel would; the counter checks that one click calls the
        // chooser exactly once.
        tab.chooseFile = [&](QWidget*, const QString&) {
            ++asked;
            return QString();
        };
        child<QPushButton>(tab, QString::fromLatin1(kRows[row].button))->click();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(fieldOfRow(tab, row)->text(), QStringLiteral("/no/such/file.cdf"));
    }
}
