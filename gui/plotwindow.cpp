/*
 * Builds the Plot settings window in code and turns its buttons into plot requests. The
 * constructor creates its widgets through small helpers that also set object names. It stacks the
 * spectrogram group above the checkable moments group and a bottom row, and wires each button to a
 * slot. Plot, Replot and the two Save as... buttons emit makeSpectrogramPlot or remakeMomentsPlot,
 * with either an empty name or a PNG path from choosePngName. The main window's
 * setMomentsJobRunning and setSpectrogramJobRunning calls then enable or disable those buttons
 * while a worker is busy, and Save as defaults writes the moments selections through
 * storeddefaults.
 */
#include "plotwindow.h"

#include "criticalbox.h"
#include "replacequestion.h"
#include "storeddefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives a new widget or layout its object name and returns the same pointer, so creating and
// naming fit in one expression; the name is what findChild matches on.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The check box starts without a parent and gets one when its layout is installed on a widget or
// group.
QCheckBox* makeBox(const char* name, const char* text)
{
    return named(new QCheckBox(QString::fromLatin1(text)), name);
}

// A fixedWidth of 0 or less keeps the button's natural width, as the bottom-row buttons do; 65
// gives the four plot buttons a common width.
QPushButton* makeButton(const char* name, const QString& text, const QString& toolTip,
                        int fixedWidth = 0)
{
    auto* button = named(new QPushButton(text), name);
    button->setToolTip(toolTip);
    if (fixedWidth > 0)
        button->setFixedWidth(fixedWidth);
    return button;
}

// The limits are kept as text; the edit starts with the given string, right-aligned in a 70-pixel
// field.
QLineEdit* makeLimitEdit(const char* name, const char* text)
{
    auto* edit = named(new QLineEdit(QString::fromLatin1(text)), name);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(70);
    return edit;
}

// Items are added in list order, so index 0 is the first string and is the one shown when the
// window opens.
QComboBox* makeCombo(const char* name, std::initializer_list<const char*> items)
{
    auto* combo = named(new QComboBox, name);
    for (const char* item : items)
        combo->addItem(QString::fromLatin1(item));
    return combo;
}

// The group takes over the layout together with the widgets already placed in it.
QGroupBox* makeGroup(const char* name, const char* title, QLayout* layout)
{
    auto* group = named(new QGroupBox(QString::fromLatin1(title)), name);
    group->setLayout(layout);
    return group;
}

QHBoxLayout* makeRow(const char* name)
{
    return named(new QHBoxLayout, name);
}

}  // namespace

// The three hooks start out as the modal dialogs. They are public, so callers may replace them
// after construction, and each use below checks that the hook is set before calling it.
PlotWindow::PlotWindow(QWidget* parent)
    : QWidget(parent)
    , chooseSaveFile([](QWidget* dialogParent, const QString& filter) {
        // Empty caption and start directory leave those choices to the dialog; only the PNG filter
        // is passed in.
        return QFileDialog::getSaveFileName(dialogParent, QString(), QString(), filter);
    })
    , confirmReplace(askReplaceFile)
    , reportError(showCriticalBox)
{
    // "Moments plot" group.
    plotSettingsMoments = named(new QGroupBox(QStringLiteral("Moments plot")), "plotSettingsMoments");
    // Checkable turns the title into a switch; unchecking it disables every widget inside, the
    // Replot and Save as... buttons included, which updateMomentsButtons must allow for.
    plotSettingsMoments->setCheckable(true);
    plotSettingsMoments->setToolTip(QStringLiteral(
        "Generate moments plot automatically (only data in the moments output file can be plotted)"));

    iPlotS = makeBox("iPlotS", "Spectrogram");
    iPlotN = makeBox("iPlotN", "Density");
    iPlotV = makeBox("iPlotV", "Velocity");
    iPlotQ = makeBox("iPlotQ", "Energy flux");
    iPlotH = makeBox("iPlotH", "Heat flux");
    iPlotVpara = makeBox("iPlotVpara", "Velocity (para)");
    iPlotVperp = makeBox("iPlotVperp", "Velocity (perp)");
    iPlotQpara = makeBox("iPlotQpara", "Energy flux (para)");
    iPlotQperp = makeBox("iPlotQperp", "Energy flux (perp)");
    iPlotHpara = makeBox("iPlotHpara", "Heat flux (para)");
    iPlotHperp = makeBox("iPlotHperp", "Heat flux (perp)");
    iPlotP = makeBox("iPlotP", "Pressure");
    iPlotT = makeBox("iPlotT", "Temperature");
    iPlotTpara = makeBox("iPlotTpara", "Temperature (para)");
    iPlotTperp = makeBox("iPlotTperp", "Temperature (perp)");
    iPlotJ = makeBox("iPlotJ", "Current");
    iPlotJpara = makeBox("iPlotJpara", "Current (para)");
    iPlotJperp = makeBox("iPlotJperp", "Current (perp)");
    iPlotB = makeBox("iPlotB", "Magnetic field");
    iPlotScP = makeBox("iPlotScP", "Potential");
    // Density, velocity and temperature start selected; the other boxes start clear.
    iPlotN->setChecked(true);
    iPlotV->setChecked(true);
    iPlotT->setChecked(true);
    // The spectrogram box is shown but the user cannot toggle it; its state is still written with
    // the defaults.
    iPlotS->setEnabled(false);

    // Rows of the 5 by 4 grid as they appear on screen; for example iPlotT is grid[3][0], so it
    // lands in row 3, column 0.
    QCheckBox* const grid[5][4] = {
        {iPlotS, iPlotN, iPlotV, iPlotQ},
        {iPlotH, iPlotVpara, iPlotVperp, iPlotQpara},
        {iPlotQperp, iPlotHpara, iPlotHperp, iPlotP},
        {iPlotT, iPlotTpara, iPlotTperp, iPlotJ},
        {iPlotJpara, iPlotJperp, iPlotB, iPlotScP},
    };
    auto* mainLayout = named(new QGridLayout, "mainLayout");
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            mainLayout->addWidget(grid[row][column], row, column);

    // "&Save as defaults" sits in the bottom row, outside the checkable group, so the group's
    // switch can be stored as off too (an unchecked group disables everything inside it).
    saveAsDefaultsButton = makeButton(
        "saveAsDefaultsButton", QStringLiteral("&Save as defaults"),
        QStringLiteral("Save the current settings as the default when making moments plots"));
    connect(saveAsDefaultsButton, &QPushButton::clicked, this, &PlotWindow::saveAsDefaultsSlot);

    // Vertical stack inside the moments group: the check-box grid first, then the button row.
    auto* mplotPV = named(new QVBoxLayout, "mplotPV");
    auto* mplotPH = makeRow("mplotPH");
    // The leading stretch pushes Save as... and Replot to the right edge.
    mplotPH->addStretch(1);
    saveMomentsToFile = makeButton("saveMomentsToFile", QStringLiteral("Save as..."),
                                   QStringLiteral("Save current moments plot as a png"), 65);
    mplotPH->addWidget(saveMomentsToFile);
    connect(saveMomentsToFile, &QPushButton::clicked, this, &PlotWindow::slotSaveMomentsToFile);
    replotMoments = makeButton("replotMoments", QStringLiteral("&Replot"),
                               QStringLiteral("Regenerate moments plot"), 65);
    mplotPH->addWidget(replotMoments);
    connect(replotMoments, &QPushButton::clicked, this, &PlotWindow::slotReplotMoments);
    mplotPV->addLayout(mainLayout);
    mplotPV->addLayout(mplotPH);
    plotSettingsMoments->setLayout(mplotPV);

    // "Spectrogram" group.
    spectroYmin = makeLimitEdit("spectroYmin", "1");
    spectroYmax = makeLimitEdit("spectroYmax", "26000");
    spectroCmin = makeLimitEdit("spectroCmin", "1e-06");
    spectroCmax = makeLimitEdit("spectroCmax", "1e-03");

    spectroUnitsCombo = makeCombo("spectroUnitsCombo", {"Differential energy flux",
                                                        "Differential number flux",
                                                        "Phase space density"});
    // Built with a single entry.
    spectroAnodesCombo = makeCombo("spectroAnodesCombo", {"All anodes averaged"});
    spectroEnergyCombo = makeCombo("spectroEnergyCombo", {"Show all energy bins",
                                                          "Show energy bins above potential only",
                                                          "Potential corrected spectrogram"});
    spectroSensorCombo = makeCombo("spectroSensorCombo", {"Show all sensors",
                                                          "Show TIRU sensor only",
                                                          "Show KOVA sensor only"});

    // Each limit row runs Min label, edit, stretch, Max label, edit, so the two edits sit at
    // opposite ends of the row.
    auto* layoutYaxis = makeRow("layoutYaxis");
    layoutYaxis->addWidget(named(new QLabel(QStringLiteral("Min")), "labelYmin"));
    layoutYaxis->addWidget(spectroYmin);
    layoutYaxis->addStretch(1);
    layoutYaxis->addWidget(named(new QLabel(QStringLiteral("Max")), "labelYmax"));
    layoutYaxis->addWidget(spectroYmax);
    auto* layoutCaxis = makeRow("layoutCaxis");
    layoutCaxis->addWidget(named(new QLabel(QStringLiteral("Min")), "labelCmin"));
    layoutCaxis->addWidget(spectroCmin);
    layoutCaxis->addStretch(1);
    layoutCaxis->addWidget(named(new QLabel(QStringLiteral("Max")), "labelCmax"));
    layoutCaxis->addWidget(spectroCmax);
    auto* layoutUnits = makeRow("layoutUnits");
    layoutUnits->addWidget(spectroUnitsCombo);
    auto* layoutAnodes = makeRow("layoutAnodes");
    layoutAnodes->addWidget(spectroAnodesCombo);
    auto* layoutEnergy = makeRow("layoutEnergy");
    layoutEnergy->addWidget(spectroEnergyCombo);
    auto* layoutSensors = makeRow("layoutSensors");
    layoutSensors->addWidget(spectroSensorCombo);

    // Each group takes its own row layout; the six groups go two to a row in the grid below.
    QGroupBox* spectroYaxis = makeGroup("spectroYaxis", "Y-axis limits", layoutYaxis);
    QGroupBox* spectroCaxis = makeGroup("spectroCaxis", "Colour scale", layoutCaxis);
    QGroupBox* spectroUnits = makeGroup("spectroUnits", "Units", layoutUnits);
    QGroupBox* spectroAnodes = makeGroup("spectroAnodes", "Anodes", layoutAnodes);
    QGroupBox* spectroEnergy = makeGroup("spectroEnergy", "Energy", layoutEnergy);
    QGroupBox* spectroSensors = makeGroup("spectroSensors", "Sensors", layoutSensors);
    spectroSensors->setToolTip(QStringLiteral(
        "Specify what sensors to show in the spectrogram (depends on files specified by user)"));

    saveSpectroToFile = makeButton("saveSpectroToFile", QStringLiteral("Save as..."),
                                   QStringLiteral("Save current spectrogram as a png"), 65);
    connect(saveSpectroToFile, &QPushButton::clicked, this, &PlotWindow::slotSaveSpectroToFile);
    replotSpectro = makeButton("replotSpectro", QStringLiteral("&Plot"),
                               QStringLiteral("Generate a spectrogram"), 65);
    connect(replotSpectro, &QPushButton::clicked, this, &PlotWindow::slotPlotSpectro);
    auto* spectroButtonsH = makeRow("spectroButtonsH");
    spectroButtonsH->addStretch(1);
    spectroButtonsH->addWidget(saveSpectroToFile);
    spectroButtonsH->addWidget(replotSpectro);

    // Three rows by two columns: the axis and colour limits, then units and anodes, then energy
    // and sensors.
    auto* spectroMainLayoutG = named(new QGridLayout, "spectroMainLayoutG");
    spectroMainLayoutG->addWidget(spectroYaxis, 0, 0);
    spectroMainLayoutG->addWidget(spectroCaxis, 0, 1);
    spectroMainLayoutG->addWidget(spectroUnits, 1, 0);
    spectroMainLayoutG->addWidget(spectroAnodes, 1, 1);
    spectroMainLayoutG->addWidget(spectroEnergy, 2, 0);
    spectroMainLayoutG->addWidget(spectroSensors, 2, 1);
    auto* spectroMainLayoutV = named(new QVBoxLayout, "spectroMainLayoutV");
    spectroMainLayoutV->addLayout(spectroMainLayoutG);
    spectroMainLayoutV->addLayout(spectroButtonsH);
    // Unlike the moments group, this group is not checkable, so its buttons follow only the
    // spectrogram job flag.
    plotSettingsSpectro = makeGroup("plotSettingsSpectro", "Spectrogram", spectroMainLayoutV);

    // Window: spectrogram on top, moments plot below, then the bottom row.
    closePlotWindowButton = makeButton("closePlotWindowButton", QStringLiteral("&Close"),
                                       QStringLiteral("Close this window"));
    connect(closePlotWindowButton, &QPushButton::clicked, this, &PlotWindow::closePlotWindow);
    auto* plotPH = makeRow("plotPH");
    // Save as defaults sits at the left and Close at the right, with the stretch between them.
    plotPH->addWidget(saveAsDefaultsButton);
    plotPH->addStretch(1);
    plotPH->addWidget(closePlotWindowButton);
    auto* plotPV = named(new QVBoxLayout, "plotPV");
    // Spectrogram group first, moments group second, bottom row last.
    plotPV->addWidget(plotSettingsSpectro);
    plotPV->addWidget(plotSettingsMoments);
    plotPV->addLayout(plotPH);
    setLayout(plotPV);

    setWindowTitle(QStringLiteral("Plot settings"));
}

void PlotWindow::setMomentsJobRunning(bool running)
{
    // The flag is stored before the update because updateMomentsButtons reads it.
    momentsJobRunning_ = running;
    updateMomentsButtons();
}

void PlotWindow::setSpectrogramJobRunning(bool running)
{
    spectrogramJobRunning_ = running;
    updateSpectroButtons();
}

// The moments buttons live in the checkable group. While a job runs they are disabled on their
// own account, so re-checking the group leaves them disabled; afterwards they follow the group
// again: enabled when it is checked, disabled by the group (and re-enabled by its check) when not.
void PlotWindow::updateMomentsButtons()
{
    const bool groupOn = plotSettingsMoments->isChecked();
    for (QPushButton* button : {replotMoments, saveMomentsToFile}) {
        if (momentsJobRunning_) {
            button->setEnabled(false);
        } else if (groupOn) {
            button->setEnabled(true);
        } else {
            button->setEnabled(false);
            // setEnabled(false) marks the button as disabled in its own right; clearing that mark
            // leaves it disabled through the unchecked group, but lets checking the group enable
            // it again.
            button->setAttribute(Qt::WA_ForceDisabled, false);
        }
    }
}

void PlotWindow::updateSpectroButtons()
{
    // Both buttons track only the flag, and this is also what turns Plot back on after
    // slotPlotSpectro switched it off.
    replotSpectro->setEnabled(!spectrogramJobRunning_);
    saveSpectroToFile->setEnabled(!spectrogramJobRunning_);
}

// The chosen name, with ".png" added when it lacks it: the image is written as PNG and the
// writer takes the format from the suffix. Cancel stays the empty text. The dialog asked about
// the name typed, not about the one with ".png" added, so an existing file of that name is
// replaced only when the user agrees; "No" counts as Cancel.
QString PlotWindow::choosePngName()
{
    // An unset chooser counts as Cancel.
    QString name = chooseSaveFile ? chooseSaveFile(this, QStringLiteral("png files (*.png)"))
                                  : QString();
    // For example, "run1.PNG" comes back as typed because the suffix test ignores case, while
    // "run1" goes on to become "run1.png".
    if (name.isEmpty() || name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return name;
    name += QStringLiteral(".png");
    // If "run1.png" exists and the confirmer is unset or answers no, the empty text is returned,
    // just as for Cancel.
    if (QFileInfo::exists(name) && !(confirmReplace && confirmReplace(this, name)))
        return QString();
    return name;
}

void PlotWindow::closePlotWindow()
{
    // Only hides the window: the widgets and their values stay alive, so showing it again shows
    // the same settings.
    hide();
}

void PlotWindow::saveAsDefaultsSlot()
{
    // All keys share the "plot-mom/" prefix. The first stores the group switch and the rest store
    // box states. An empty returned list means the write succeeded; otherwise it holds the texts
    // for reportError.
    const QStringList error = storeddefaults::write({
        {QStringLiteral("plot-mom/on-off"), plotSettingsMoments->isChecked()},
        {QStringLiteral("plot-mom/spectro"), iPlotS->isChecked()},
        {QStringLiteral("plot-mom/n"), iPlotN->isChecked()},
        {QStringLiteral("plot-mom/v"), iPlotV->isChecked()},
        {QStringLiteral("plot-mom/q"), iPlotQ->isChecked()},
        {QStringLiteral("plot-mom/h"), iPlotH->isChecked()},
        {QStringLiteral("plot-mom/vpara"), iPlotVpara->isChecked()},
        {QStringLiteral("plot-mom/vperp"), iPlotVperp->isChecked()},
        {QStringLiteral("plot-mom/qpara"), iPlotQpara->isChecked()},
        {QStringLiteral("plot-mom/qperp"), iPlotQperp->isChecked()},
        {QStringLiteral("plot-mom/hpara"), iPlotHpara->isChecked()},
        {QStringLiteral("plot-mom/hperp"), iPlotHperp->isChecked()},
        {QStringLiteral("plot-mom/t"), iPlotT->isChecked()},
        {QStringLiteral("plot-mom/tpara"), iPlotTpara->isChecked()},
        {QStringLiteral("plot-mom/tperp"), iPlotTperp->isChecked()},
        {QStringLiteral("plot-mom/j"), iPlotJ->isChecked()},
        {QStringLiteral("plot-mom/jpara"), iPlotJpara->isChecked()},
        {QStringLiteral("plot-mom/jperp"), iPlotJperp->isChecked()},
        {QStringLiteral("plot-mom/b"), iPlotB->isChecked()},
        {QStringLiteral("plot-mom/scp"), iPlotScP->isChecked()},
    });
    // With no reporter set, a failed write produces no message.
    if (!error.isEmpty() && reportError)
        reportError(error);
}

void PlotWindow::slotReplotMoments()
{
    // The empty name means no file, which is the same value the Save as... button sends on Cancel.
    emit remakeMomentsPlot(QString());
}

void PlotWindow::slotPlotSpectro()
{
    // Disabled at once so a second click cannot send another request; it stays off until the next
    // setSpectrogramJobRunning call recomputes it through updateSpectroButtons.
    replotSpectro->setEnabled(false);
    emit makeSpectrogramPlot(QString());
}

void PlotWindow::slotSaveSpectroToFile()
{
    // choosePngName runs first; on Cancel the signal still fires, carrying the same empty name
    // that Plot sends.
    emit makeSpectrogramPlot(choosePngName());
}

void PlotWindow::slotSaveMomentsToFile()
{
    // As with the spectrogram, a cancelled dialog still emits, with the empty name that Replot
    // also uses.
    emit remakeMomentsPlot(choosePngName());
}
