/*
 * Builds the output settings window. It has an output directory edit with a browse button, a
 * moments file name edit, a grid of nineteen moment checkboxes and five spin-filter checkboxes
 * (each set with a Select all button), and Save as defaults and Close buttons. The checkboxes and
 * edits are public state that other code reads. The window's own work is limited to its browse,
 * select-all and save-defaults slots. chooseDirectory and reportError are function members set in
 * the constructor to a directory dialog and showCriticalBox, so either can be replaced.
 * currentOutputDirectory is allocated here and deleted in the destructor.
 */
#include "outputwindow.h"

#include "criticalbox.h"
#include "storeddefaults.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a named checkbox; it starts unchecked unless the constructor checks it.
QCheckBox* makeBox(const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The default empty tooltip leaves the button without one.
QPushButton* makeButton(const char* name, const QString& text, const QString& toolTip = {})
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

// Builds a path edit, 400 px wide and right-aligned like the input-file edits of the files tab.
QLineEdit* makePathEdit(const char* name, const QString& toolTip)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(400);
    edit->setAlignment(Qt::AlignRight);
    edit->setToolTip(toolTip);
    return edit;
}

QGroupBox* makeGroup(const char* name, const char* title)
{
    auto* group = new QGroupBox(QString::fromLatin1(title));
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

}  // namespace

OutputWindow::OutputWindow(QWidget* parent)
    : QWidget(parent)
    , chooseDirectory([](QWidget* dialogParent, const QString& startDir) {
        // Opens at startDir. On first use that text is empty, so the dialog picks its own start.
        // Cancel returns the empty text.
        return QFileDialog::getExistingDirectory(dialogParent, QStringLiteral("Choose a directory"),
                                                 startDir, QFileDialog::ShowDirsOnly);
    })
    , reportError(showCriticalBox)
{
    // Output directory.
    QGroupBox* outDirGroup = makeGroup("outDirGroup", "Output directory");
    outputDirectoryEdit = makePathEdit(
        "outputDirectoryEdit", QStringLiteral("Set the directory in which output files will be generated"));
    QPushButton* selectOutputDirectoryEdit = makeButton(
        "selectOutputDirectoryEdit", QStringLiteral("..."), QStringLiteral("Browse file system"));
    // A narrow fixed width keeps the "..." button small beside the edit.
    selectOutputDirectoryEdit->setFixedWidth(30);
    auto* gh1 = new QHBoxLayout;
    gh1->setObjectName(QStringLiteral("gh1"));
    gh1->addWidget(outputDirectoryEdit);
    gh1->addWidget(selectOutputDirectoryEdit);
    // The trailing stretch keeps the edit and button at the left of the group.
    gh1->addStretch(1);
    outDirGroup->setLayout(gh1);
    connect(selectOutputDirectoryEdit, &QPushButton::clicked, this,
            &OutputWindow::slotSelectOutputDirectory);

    // Starts empty. Only a directory chosen through the dialog is stored here; typing in the edit
    // does not change where the dialog opens.
    currentOutputDirectory = new QString;

    // Moments output file.
    QGroupBox* outFileGroup = makeGroup("outFileGroup", "Moments output file");
    outputFileEdit = makePathEdit(
        "outputFileEdit", QStringLiteral("Set the name of the output file containing moments"));
    auto* gh2 = new QHBoxLayout;
    gh2->setObjectName(QStringLiteral("gh2"));
    gh2->addWidget(outputFileEdit);
    gh2->addStretch(1);
    outFileGroup->setLayout(gh2);

    // Quantities of the moments file, in screen order (row by row).
    inclOutN = makeBox("inclOutN", "Density");
    inclOutV = makeBox("inclOutV", "Velocity");
    inclOutQ = makeBox("inclOutQ", "Energy flux");
    inclOutH = makeBox("inclOutH", "Heat flux");
    inclOutVpara = makeBox("inclOutVpara", "Velocity (para)");
    inclOutVperp = makeBox("inclOutVperp", "Velocity (perp)");
    inclOutQpara = makeBox("inclOutQpara", "Energy flux (para)");
    inclOutQperp = makeBox("inclOutQperp", "Energy flux (perp)");
    inclOutHpara = makeBox("inclOutHpara", "Heat flux (para)");
    inclOutHperp = makeBox("inclOutHperp", "Heat flux (perp)");
    inclOutP = makeBox("inclOutP", "Pressure");
    inclOutT = makeBox("inclOutT", "Temperature");
    inclOutTpara = makeBox("inclOutTpara", "Temperature (para)");
    inclOutTperp = makeBox("inclOutTperp", "Temperature (perp)");
    inclOutJ = makeBox("inclOutJ", "Current");
    inclOutJpara = makeBox("inclOutJpara", "Current (para)");
    inclOutJperp = makeBox("inclOutJperp", "Current (perp)");
    inclOutB = makeBox("inclOutB", "Magnetic field vector");
    inclOutScP = makeBox("inclOutScP", "Spacecraft potential");
    // Shared by the eight velocity, energy flux, heat flux and temperature para/perp boxes; the
    // current para/perp boxes get no tooltip here.
    const QString paraPerpNote = QStringLiteral(
        "Note that para/perp moments are only available if both GSE and FGM input files are "
        "specified");
    for (QCheckBox* box : {inclOutVpara, inclOutVperp, inclOutQpara, inclOutQperp, inclOutHpara,
                           inclOutHperp, inclOutTpara, inclOutTperp})
        box->setToolTip(paraPerpNote);
    // Density, velocity and temperature start checked; the other sixteen moment boxes start
    // unchecked.
    inclOutN->setChecked(true);
    inclOutV->setChecked(true);
    inclOutT->setChecked(true);

    // Screen placement, row by row. The null entry marks the empty last cell (row 4, column 3),
    // which the loop below skips.
    QCheckBox* const grid[5][4] = {
        {inclOutN, inclOutV, inclOutQ, inclOutH},
        {inclOutVpara, inclOutVperp, inclOutQpara, inclOutQperp},
        {inclOutHpara, inclOutHperp, inclOutP, inclOutT},
        {inclOutTpara, inclOutTperp, inclOutJ, inclOutJpara},
        {inclOutJperp, inclOutB, inclOutScP, nullptr},
    };
    auto* mainLayout = new QGridLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            if (grid[row][column])
                mainLayout->addWidget(grid[row][column], row, column);

    // Select all only checks boxes; nothing in this window unchecks them as a group.
    selectAllMoments = makeButton("selectAllMoments", QStringLiteral("Select all"));
    auto* mainSelectAll = new QHBoxLayout;
    mainSelectAll->setObjectName(QStringLiteral("mainSelectAll"));
    mainSelectAll->addStretch(1);
    mainSelectAll->addWidget(selectAllMoments);
    auto* mainLayoutV = new QVBoxLayout;
    mainLayoutV->setObjectName(QStringLiteral("mainLayoutV"));
    mainLayoutV->addLayout(mainLayout);
    mainLayoutV->addLayout(mainSelectAll);
    QGroupBox* momentsGroup = makeGroup("momentsGroup", "Output file content");
    momentsGroup->setLayout(mainLayoutV);
    momentsGroup->setToolTip(QStringLiteral("Moments to include in the output file"));
    connect(selectAllMoments, &QPushButton::clicked, this, &OutputWindow::slotSelectAllMoments);

    // Spin filters, in screen order.
    filterQUA = makeBox("filterQUA", "Remove spins with poor quality data");
    filterWHI = makeBox("filterWHI", "Remove spins containing possible WHISPER interference");
    filterEFW = makeBox("filterEFW", "Remove spins containing possible EFW interference");
    filterStats = makeBox("filterStats", "Remove spins with possible poor statistics or saturation");
    filterDataStream = makeBox("filterDataStream", "Remove spins with datastream errors");
    // The filters get their own Select all, which leaves the moment boxes alone.
    selectAllFilters = makeButton("selectAllFilters", QStringLiteral("Select all"));
    auto* filterSelectAll = new QHBoxLayout;
    filterSelectAll->setObjectName(QStringLiteral("filterSelectAll"));
    filterSelectAll->addStretch(1);
    filterSelectAll->addWidget(selectAllFilters);
    connect(selectAllFilters, &QPushButton::clicked, this, &OutputWindow::slotSelectAllFilters);
    auto* insideV1 = new QVBoxLayout;
    insideV1->setObjectName(QStringLiteral("insideV1"));
    // The five filters are stacked in this order, with Select all below them.
    for (QCheckBox* box : {filterQUA, filterWHI, filterEFW, filterStats, filterDataStream})
        insideV1->addWidget(box);
    insideV1->addLayout(filterSelectAll);
    QGroupBox* filterGroup = makeGroup("filterGroup", "Output filtering");
    filterGroup->setLayout(insideV1);
    filterGroup->setToolTip(QStringLiteral("Remove data with possible problems"));

    // Bottom row.
    closeOutputButton =
        makeButton("closeOutputButton", QStringLiteral("&Close"), QStringLiteral("Close this window"));
    // Close only hides the window.
    connect(closeOutputButton, &QPushButton::clicked, this, &OutputWindow::closeOutputWindow);
    saveAsDefaultsButton = makeButton(
        "saveAsDefaultsButton", QStringLiteral("&Save as defaults"),
        QStringLiteral("Save all output file content and filtering settings as the default"));
    connect(saveAsDefaultsButton, &QPushButton::clicked, this, &OutputWindow::saveAsDefaultsSlot);
    auto* bottomLayout = new QHBoxLayout;
    bottomLayout->setObjectName(QStringLiteral("bottomLayout"));
    // Save as defaults sits at the left and Close at the right, with the stretch between them.
    bottomLayout->addWidget(saveAsDefaultsButton);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(closeOutputButton);

    auto* layoutOutput = new QVBoxLayout;
    layoutOutput->setObjectName(QStringLiteral("layoutOutput"));
    layoutOutput->addWidget(outDirGroup);
    layoutOutput->addWidget(outFileGroup);
    layoutOutput->addWidget(momentsGroup);
    layoutOutput->addWidget(filterGroup);
    layoutOutput->addLayout(bottomLayout);
    // Setting the layout reparents every group and widget into this window, which deletes them.
    // currentOutputDirectory is a plain QString, not a child widget, so it needs the explicit
    // delete in the destructor.
    setLayout(layoutOutput);

    setWindowTitle(QStringLiteral("Output settings"));
}

OutputWindow::~OutputWindow()
{
    delete currentOutputDirectory;
}

void OutputWindow::closeOutputWindow()
{
    // Hiding keeps every checkbox and edit as it is for the next show.
    hide();
}

// The dialog opens where a directory was last chosen through it; Cancel changes nothing.
void OutputWindow::slotSelectOutputDirectory()
{
    // A null chooseDirectory behaves like Cancel.
    const QString chosen = chooseDirectory ? chooseDirectory(this, *currentOutputDirectory) : QString();
    if (chosen.isEmpty())
        return;
    // The edit and the remembered directory are set together, so the next browse starts at the
    // directory just shown.
    outputDirectoryEdit->setText(chosen);
    *currentOutputDirectory = chosen;
}

void OutputWindow::saveAsDefaultsSlot()
{
    // Stores 24 key/value pairs: nineteen "out-incl/" keys for the moment boxes and five
    // "out-filt/" keys for the filters. The directory and file name edits are not included.
    // Renaming a key changes where that value is stored.
    const QStringList error = storeddefaults::write({
        {QStringLiteral("out-incl/n"), inclOutN->isChecked()},
        {QStringLiteral("out-incl/v"), inclOutV->isChecked()},
        {QStringLiteral("out-incl/vpara"), inclOutVpara->isChecked()},
        {QStringLiteral("out-incl/vperp"), inclOutVperp->isChecked()},
        {QStringLiteral("out-incl/q"), inclOutQ->isChecked()},
        {QStringLiteral("out-incl/qpara"), inclOutQpara->isChecked()},
        {QStringLiteral("out-incl/qperp"), inclOutQperp->isChecked()},
        {QStringLiteral("out-incl/h"), inclOutH->isChecked()},
        {QStringLiteral("out-incl/hpara"), inclOutHpara->isChecked()},
        {QStringLiteral("out-incl/hperp"), inclOutHperp->isChecked()},
        {QStringLiteral("out-incl/p"), inclOutP->isChecked()},
        {QStringLiteral("out-incl/t"), inclOutT->isChecked()},
        {QStringLiteral("out-incl/tpara"), inclOutTpara->isChecked()},
        {QStringLiteral("out-incl/tperp"), inclOutTperp->isChecked()},
        {QStringLiteral("out-incl/j"), inclOutJ->isChecked()},
        {QStringLiteral("out-incl/jpara"), inclOutJpara->isChecked()},
        {QStringLiteral("out-incl/jperp"), inclOutJperp->isChecked()},
        {QStringLiteral("out-incl/b"), inclOutB->isChecked()},
        {QStringLiteral("out-incl/scp"), inclOutScP->isChecked()},
        {QStringLiteral("out-filt/quality"), filterQUA->isChecked()},
        {QStringLiteral("out-filt/whi"), filterWHI->isChecked()},
        {QStringLiteral("out-filt/efw"), filterEFW->isChecked()},
        {QStringLiteral("out-filt/counts"), filterStats->isChecked()},
        {QStringLiteral("out-filt/datas"), filterDataStream->isChecked()},
    });
    // A non-empty result goes to reportError as the message texts: the first as the main text, the
    // second as the informative text. With no reportError set, the error is dropped.
    if (!error.isEmpty() && reportError)
        reportError(error);
}

void OutputWindow::slotSelectAllMoments()
{
    // All nineteen moment boxes are checked; boxes that were already checked stay checked.
    for (QCheckBox* box : {inclOutN, inclOutV, inclOutQ, inclOutH, inclOutVpara, inclOutVperp,
                           inclOutQpara, inclOutQperp, inclOutHpara, inclOutHperp, inclOutP,
                           inclOutT, inclOutTpara, inclOutTperp, inclOutB, inclOutScP, inclOutJ,
                           inclOutJpara, inclOutJperp})
        box->setChecked(true);
}

void OutputWindow::slotSelectAllFilters()
{
    // Checks all five spin filters.
    for (QCheckBox* box : {filterQUA, filterEFW, filterWHI, filterStats, filterDataStream})
        box->setChecked(true);
}
