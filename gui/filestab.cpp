/*
 * Builds the input-files tab from a table of five rows, each giving a label text, a tooltip and
 * three object names. The constructor creates every widget from that table, exposes the five edits
 * as public members and connects each browse button to the slot for its row. Each slot calls
 * browseInto with its edit and file filter. browseInto asks chooseFile for a path and writes only
 * a non-empty answer into the edit. chooseFile starts as a modal open-file dialog and can be
 * replaced at any time before a button is clicked.
 */
#include "filestab.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One row's strings. The tooltip is shared by the row's label and edit, and the object names let
// each widget be found by name.
struct Row {
    const char* labelName;
    const char* labelText;
    const char* toolTip;
    const char* editName;
    const char* buttonName;
};

constexpr Row kRows[] = {
    {"fileOrlix1", "ORLIX sensor 1", "Specify a CDF or CEF file containing ORLIX data",
     "editFileOrlix1", "selectEditFileOrlix1"},
    {"fileOrlix2", "ORLIX sensor 2",
     "Specify a second CDF or CEF file containing ORLIX data (optional)", "editFileOrlix2",
     "selectEditFileOrlix2"},
    {"filePotential", "Spacecraft potential",
     "Specify a CDF or CEF file containing spacecraft potential data", "editFilePotential",
     "selectEditFilePotential"},
    {"fileAuxGSE", "AUX SP",
     "Specify a CDF or CEF file containing AUX GSE spin-axis angles (required for GSE, SR2 and "
     "ISR2)",
     "editFileAuxGSE", "selectEditFileAuxGSE"},
    {"fileMagField", "Magnetic field",
     "Specify a CDF or CEF file containing FGM B-field data (required for B-field aligned moments",
     "editFileMagField", "selectEditFileMagField"},
};
// Must equal the number of kRows entries, because every loop indexes kRows from 0 to kRowCount - 1
// and the fixed-size arrays below use it.
constexpr int kRowCount = 5;

}  // namespace

FilesTab::FilesTab(QWidget* parent)
    : QWidget(parent)
    , chooseFile([](QWidget* dialogParent, const QString& filter) {
        // Empty caption and empty start directory; the dialog returns the empty text on Cancel.
        return QFileDialog::getOpenFileName(dialogParent, QString(), QString(), filter);
    })
{
    // These arrays only hold the new widgets until they are placed. setLayout reparents every
    // widget to this tab, which then owns and deletes them.
    QLabel* labels[kRowCount];
    QLineEdit* edits[kRowCount];
    QPushButton* buttons[kRowCount];

    for (int i = 0; i < kRowCount; ++i) {
        labels[i] = new QLabel(QString::fromLatin1(kRows[i].labelText));
        labels[i]->setObjectName(QString::fromLatin1(kRows[i].labelName));
        labels[i]->setToolTip(QString::fromLatin1(kRows[i].toolTip));
    }
    for (int i = 0; i < kRowCount; ++i) {
        edits[i] = new QLineEdit;
        edits[i]->setObjectName(QString::fromLatin1(kRows[i].editName));
        // All five path edits share one fixed width, so the rows line up in the grid.
        edits[i]->setFixedWidth(400);
        edits[i]->setAlignment(Qt::AlignRight);
        edits[i]->setToolTip(QString::fromLatin1(kRows[i].toolTip));
    }
    for (int i = 0; i < kRowCount; ++i) {
        buttons[i] = new QPushButton(QStringLiteral("..."));
        buttons[i]->setObjectName(QString::fromLatin1(kRows[i].buttonName));
        buttons[i]->setFixedWidth(30);
        buttons[i]->setToolTip(QStringLiteral("Browse file system to select a CDF or CEF file"));
    }
    // The public members depend on kRows order: index 0 is ORLIX sensor 1, 1 is ORLIX sensor 2, 2
    // the potential, 3 AUX and 4 the magnetic field. Reordering kRows without changing these lines
    // would show one file's label beside another file's edit.
    editFileOrlix1 = edits[0];
    editFileOrlix2 = edits[1];
    editFilePotential = edits[2];
    editFileAuxGSE = edits[3];
    editFileMagField = edits[4];

    // Button i is connected to the slot for row i, and that slot writes to the edit taken from
    // index i above.
    connect(buttons[0], &QPushButton::clicked, this, &FilesTab::slotEditFileOrlix1);
    connect(buttons[1], &QPushButton::clicked, this, &FilesTab::slotEditFileOrlix2);
    connect(buttons[2], &QPushButton::clicked, this, &FilesTab::slotEditFilePotential);
    connect(buttons[3], &QPushButton::clicked, this, &FilesTab::slotEditFileAuxGSE);
    connect(buttons[4], &QPushButton::clicked, this, &FilesTab::slotEditFileMagField);

    auto* mainLayout = new QGridLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    // Column 0 holds the label, column 1 the edit and column 2 the button; grid row i is kRows[i].
    for (int i = 0; i < kRowCount; ++i) {
        mainLayout->addWidget(labels[i], i, 0);
        mainLayout->addWidget(edits[i], i, 1);
        mainLayout->addWidget(buttons[i], i, 2);
    }
    setLayout(mainLayout);
}

// Cancel gives the empty text and leaves the row as it was: a path is not lost by looking around.
void FilesTab::browseInto(QLineEdit* edit, const QString& filter)
{
    // A null chooseFile behaves like Cancel and changes nothing.
    const QString chosen = chooseFile ? chooseFile(this, filter) : QString();
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void FilesTab::slotEditFileOrlix1()
{
    // Each slot differs only in the edit it fills and the filter text the dialog shows; all five
    // filters accept *.cef and *.cdf.
    browseInto(editFileOrlix1, QStringLiteral("ZUD ORLIX files (*.cef *.cdf)"));
}

void FilesTab::slotEditFileOrlix2()
{
    browseInto(editFileOrlix2, QStringLiteral("ZUD ORLIX files (*.cef *.cdf)"));
}

void FilesTab::slotEditFilePotential()
{
    browseInto(editFilePotential, QStringLiteral("Spacecraft potential files (*.cef *.cdf)"));
}

void FilesTab::slotEditFileAuxGSE()
{
    browseInto(editFileAuxGSE, QStringLiteral("AUX SP files (*.cef *.cdf)"));
}

void FilesTab::slotEditFileMagField()
{
    browseInto(editFileMagField, QStringLiteral("FGM files (*.cef *.cdf)"));
}
