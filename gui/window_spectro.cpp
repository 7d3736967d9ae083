// Starting a spectrogram: the settings are copied by value into the spectrogram worker.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "filestab.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "threadspectro.h"
#include "window.h"

namespace {

// Text that does not parse becomes 0.0. makeSpectrogram checks the fields it relies on beforehand,
// so this fallback reaches only offsets left unchecked.
double number(const QLineEdit* edit) { return editNumber(edit->text()).value_or(0.0); }

// The offsets travel at single precision, as the spectrogram builder has always taken them.
double singlePrecision(const QLineEdit* edit) { return static_cast<double>(static_cast<float>(number(edit))); }

}  // namespace

void Window::makeSpectrogram(QString saveFileName) {
    // A second request while the worker runs is dropped without touching the plot window.
    if (spectrogramThread->isRunning()) return;

    const PlotWindow* pw = plotWindow;
    // The four axis and colour limits are always checked. The two offsets join them only when the
    // energy combo is not on its first item.
    QList<NumberField> fields{{QStringLiteral("Y-axis limits: lower"), pw->spectroYmin->text()},
                              {QStringLiteral("Y-axis limits: upper"), pw->spectroYmax->text()},
                              {QStringLiteral("Colour scale: lower"), pw->spectroCmin->text()},
                              {QStringLiteral("Colour scale: upper"), pw->spectroCmax->text()}};
    // The offsets count only where the spectrogram looks at the potential.
    if (pw->spectroEnergyCombo->currentIndex() != 0)
        fields << NumberField{QStringLiteral("Offset"), potentialOffset1->text()}
               << NumberField{QStringLiteral("Low energy cutoff offset"), potentialOffset2->text()};
    // On the first bad field, the error box names it and the plot window is put back to idle with
    // its replot button enabled. No job starts.
    const QStringList bad = numberProblem(fields);
    if (!bad.isEmpty()) {
        errorBox(bad);
        plotWindow->setSpectrogramJobRunning(false);
        plotWindow->replotSpectro->setEnabled(true);
        return;
    }

    generateSpectrogramThread* t = spectrogramThread;
    t->yMin = number(pw->spectroYmin);
    t->yMax = number(pw->spectroYmax);
    t->cMin = number(pw->spectroCmin);
    t->cMax = number(pw->spectroCmax);
    t->units = pw->spectroUnitsCombo->currentText();
    t->spectroPolars = pw->spectroAnodesCombo->currentIndex();
    t->spectroEnergy = pw->spectroEnergyCombo->currentIndex();
    t->spectroSensors = pw->spectroSensorCombo->currentIndex();
    t->plotHeight = static_cast<int>(myPML->plotHeightSpectro);
    t->plotWidth = static_cast<int>(myPML->plotWidthSpectro);
    t->filePotential = filesTabPage->editFilePotential->text();
    t->fileOrlix1 = filesTabPage->editFileOrlix1->text();
    t->fileOrlix2 = filesTabPage->editFileOrlix2->text();
    t->fileToSave = saveFileName;
    t->scpOff1 = singlePrecision(potentialOffset1);
    t->scpOff2 = singlePrecision(potentialOffset2);
    t->scpOff2units = potentialOffset2Units->currentIndex();

    // The running flag is set only after validation, just before the start, so a refused request
    // never leaves it set.
    plotWindow->setSpectrogramJobRunning(true);
    t->startJob();
}

// Follows the same path as the moments image, but with the spectrogram sizes from the plot record.
// Here the window is repainted before it is shown and brought to the front.
void Window::displaySpectrogramPlotImage(const QImage& image) {
    if (closing_) return;
    spectrogramWindow->plot = QPixmap::fromImage(image);
    spectrogramWindow->setSpectrogramWindowSize(static_cast<int>(myPML->plotWidthSpectro),
                                                static_cast<int>(myPML->plotHeightSpectro));
    spectrogramWindow->setMaximumSize(spectrogramWindow->minimumWidth(), spectrogramWindow->minimumHeight());
    spectrogramWindow->update();
    spectrogramWindow->show();
    spectrogramWindow->raise();
    spectrogramWindow->activateWindow();
}
