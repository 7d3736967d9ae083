// Starting a moments job: the window's settings go into its strings and records, which the
// moments worker then reads by pointer while it runs.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "filestab.h"
#include "integrationwindow.h"
#include "misc.h"
#include "outputwindow.h"
#include "plotwindow.h"
#include "threadmoments.h"
#include "window.h"

namespace {

// An edit's number; a text that is no number gives 0 (the run checks the edits it uses first).
double number(const QLineEdit* edit) { return editNumber(edit->text()).value_or(0.0); }

// Form of a check state for the restriction fields that take 1 or 0: true gives 1, false 0.
int onoff(bool checked) { return checked ? 1 : 0; }

}  // namespace

// Calculate button: mode 1 with no plot file name.
void Window::generateMoments() { generateMomentsDo(1, QString()); }

// Mode 0 with the file name the plot is to be saved to.
void Window::generateMomentsPlotOnly(QString fileNameSave) { generateMomentsDo(0, fileNameSave); }

// Copies every setting from the main window and its three settings windows into the shared strings
// and records, validates, then starts the worker; whatToDo is handed on unchanged, and only mode 1
// gets the number check.
void Window::generateMomentsDo(int whatToDo, QString fileNameSave) {
    // One job at a time: while the worker runs, a call returns at once without touching the
    // records it is reading.
    if (calculationThread->isRunning()) return;

    // Input paths and the main window's set-up.
    *userFileOrlix1 = filesTabPage->editFileOrlix1->text();
    *userFileOrlix2 = filesTabPage->editFileOrlix2->text();
    *userFilePotential = filesTabPage->editFilePotential->text();
    *userFileAuxGSE = filesTabPage->editFileAuxGSE->text();
    *userFileMagField = filesTabPage->editFileMagField->text();
    myParams->potentialCorrectionOnOff = potentialGroup->isChecked();
    myParams->potentialOffset1 = number(potentialOffset1);
    myParams->potentialOffset2 = number(potentialOffset2);
    // Only the exact text bins gives 0; eV, or any other text, gives 1.
    myParams->potentialOffset2Units = potentialOffset2Units->currentText() == QLatin1String("bins") ? 0 : 1;
    myParams->sensorCombination = getSensorCombination(sensorCombiSelect->currentText().toLocal8Bit().constData());
    myParams->coordinateSystem = getCoordinateSystem(coordSelect->currentText().toLocal8Bit().constData());

    // This check runs in both modes, after the set-up has been copied into myParams; a refusal
    // leaves those new values in myParams but starts nothing.
    const QStringList pitchFull = pitchFullProblem(*userFileOrlix1, *userFileOrlix2, sensorCombiSelect->currentText(),
                                                   coordSelect->currentText());
    if (!pitchFull.isEmpty()) {
        errorBox(pitchFull);
        return;
    }

    // The numbers a calculation uses must be numbers: offsets with the correction on, limits of
    // a restriction that is on.
    if (whatToDo == 1) {
        // Only fields of enabled groups are checked, e.g. with the potential group off the two
        // offsets may hold any text. In mode 0 nothing is checked, and a non-number becomes 0
        // through number().
        QList<NumberField> fields;
        if (potentialGroup->isChecked())
            fields << NumberField{QStringLiteral("Offset"), potentialOffset1->text()}
                   << NumberField{QStringLiteral("Low energy cutoff offset"), potentialOffset2->text()};
        if (integrationWindow->energyIntGroup->isChecked())
            fields << NumberField{QStringLiteral("Restricted energy integration: lower limit"),
                                  integrationWindow->energyLowEdit->text()}
                   << NumberField{QStringLiteral("Restricted energy integration: upper limit"),
                                  integrationWindow->energyHighEdit->text()};
        if (integrationWindow->polarIntGroup->isChecked())
            fields << NumberField{QStringLiteral("Restricted polar integration: lower limit"),
                                  integrationWindow->polarLowEdit->text()}
                   << NumberField{QStringLiteral("Restricted polar integration: upper limit"),
                                  integrationWindow->polarHighEdit->text()};
        // An empty list is taken as every field being a number.
        const QStringList bad = numberProblem(fields);
        if (!bad.isEmpty()) {
            errorBox(bad);
            return;
        }
    }

    // Integration settings.
    const IntegrationWindow* iw = integrationWindow;
    // The restriction group states and the two type boxes go in as 1 or 0; the limits are read
    // even when their group is off.
    myParams->energyRestrictStatus = onoff(iw->energyIntGroup->isChecked());
    myParams->energyRestrictScpType = onoff(iw->energyIntSpType->isChecked());
    myParams->energyRestrictType = onoff(iw->energyIntType->isChecked());
    myParams->energyRestrictLow = number(iw->energyLowEdit);
    myParams->energyRestrictHigh = number(iw->energyHighEdit);
    myParams->polarRestrictStatus = onoff(iw->polarIntGroup->isChecked());
    myParams->polarRestrictLow = number(iw->polarLowEdit);
    myParams->polarRestrictHigh = number(iw->polarHighEdit);

    // Spin filters and the moments file's contents.
    const OutputWindow* ow = outputWindow;
    myParams->filterEFW = ow->filterEFW->isChecked();
    myParams->filterWHI = ow->filterWHI->isChecked();
    myParams->filterStats = ow->filterStats->isChecked();
    myParams->filterDataStream = ow->filterDataStream->isChecked();
    myParams->filterQuality = ow->filterQUA->isChecked();
    // The include flags are copied one to one from the output window's boxes; a box added there
    // needs a line here too.
    myWML->n = ow->inclOutN->isChecked();
    myWML->v = ow->inclOutV->isChecked();
    myWML->q = ow->inclOutQ->isChecked();
    myWML->h = ow->inclOutH->isChecked();
    myWML->p = ow->inclOutP->isChecked();
    myWML->t = ow->inclOutT->isChecked();
    myWML->vpara = ow->inclOutVpara->isChecked();
    myWML->vperp = ow->inclOutVperp->isChecked();
    myWML->qpara = ow->inclOutQpara->isChecked();
    myWML->qperp = ow->inclOutQperp->isChecked();
    myWML->hpara = ow->inclOutHpara->isChecked();
    myWML->hperp = ow->inclOutHperp->isChecked();
    myWML->tpara = ow->inclOutTpara->isChecked();
    myWML->tperp = ow->inclOutTperp->isChecked();
    myWML->b = ow->inclOutB->isChecked();
    myWML->scp = ow->inclOutScP->isChecked();
    myWML->j = ow->inclOutJ->isChecked();
    myWML->jpara = ow->inclOutJpara->isChecked();
    myWML->jperp = ow->inclOutJperp->isChecked();

    // What the moments plot shows (the "Pressure" box has no field of its own here).
    const PlotWindow* pw = plotWindow;
    myPML->includeSpectrogram = pw->iPlotS->isChecked();
    myPML->n = pw->iPlotN->isChecked();
    myPML->v = pw->iPlotV->isChecked();
    myPML->q = pw->iPlotQ->isChecked();
    myPML->h = pw->iPlotH->isChecked();
    myPML->vpara = pw->iPlotVpara->isChecked();
    myPML->vperp = pw->iPlotVperp->isChecked();
    myPML->qpara = pw->iPlotQpara->isChecked();
    myPML->qperp = pw->iPlotQperp->isChecked();
    myPML->hpara = pw->iPlotHpara->isChecked();
    myPML->hperp = pw->iPlotHperp->isChecked();
    myPML->t = pw->iPlotT->isChecked();
    myPML->tpara = pw->iPlotTpara->isChecked();
    myPML->tperp = pw->iPlotTperp->isChecked();
    myPML->b = pw->iPlotB->isChecked();
    myPML->scp = pw->iPlotScP->isChecked();
    myPML->j = pw->iPlotJ->isChecked();
    myPML->jpara = pw->iPlotJpara->isChecked();
    myPML->jperp = pw->iPlotJperp->isChecked();
    // The group's own check state, separate from the per-quantity boxes above.
    myPML->on = pw->plotSettingsMoments->isChecked();
    // Without a file name saveToFile is cleared, but plotFileName keeps whatever an earlier run
    // left in it.
    if (!fileNameSave.isEmpty()) {
        myPML->saveToFile = true;
        myPML->plotFileName = fileNameSave;
    } else {
        myPML->saveToFile = false;
    }

    *userFileOut = ow->outputFileEdit->text();
    *userDirOut = ow->outputDirectoryEdit->text();

    // The worker gets pointers, not copies: it reads the strings and records as they are while it
    // runs, which is why a running job makes this method return before writing them.
    calculateMomentsThread* t = calculationThread;
    t->fileOrlix1 = userFileOrlix1;
    t->fileOrlix2 = userFileOrlix2;
    t->filePotential = userFilePotential;
    t->fileAuxGSE = userFileAuxGSE;
    t->fileMagField = userFileMagField;
    t->fileOut = userFileOut;
    t->dirOut = userDirOut;
    t->myWML = myWML;
    t->myPML = myPML;
    t->myParams = myParams;
    t->whatToDo = whatToDo;

    // Calculate is disabled before the job starts; nothing in this method enables it again.
    generateMomentsAction->setEnabled(false);
    plotWindow->setMomentsJobRunning(true);
    t->startJob();
}
