// "&Save": the window's settings into a settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include "datatab.h"
#include "filestab.h"
#include "integrationwindow.h"
#include "outputwindow.h"
#include "window.h"

namespace {

// Year and day-of-year come from their spin boxes and month and day from the date edit. The time
// is taken as the edit's displayed text.
SettingsValues::Time timeOf(const QSpinBox* year, const QDateTimeEdit* date, const QSpinBox* doy,
                            const QDateTimeEdit* time) {
    return {year->value(), date->date().month(), date->date().day(), doy->value(), time->text()};
}

}  // namespace

// Reads every settings widget into one plain record for settingsFileText. The widgets sit on the
// data and files tabs, the window itself, the output window and the integration window.
SettingsValues Window::currentSettings() const {
    SettingsValues v;
    const DataTab* d = dataTabPage;
    v.begin = timeOf(d->stYearSpinBox, d->stDateEdit, d->stDoySpinBox, d->stTimeEdit);
    v.end = timeOf(d->spYearSpinBox, d->spDateEdit, d->spDoySpinBox, d->spTimeEdit);
    // Combo choices are stored as current indexes, with -1 where nothing is selected.
    v.dataScn = d->dataScn->currentIndex();
    v.dataOrlix1 = d->dataOrlix1->currentIndex();
    v.dataOrlix2 = d->dataOrlix2->currentIndex();
    v.dataPotential = d->dataPotential->currentIndex();
    v.dataAuxGSE = d->dataAuxGSE->currentIndex();
    v.dataMagField = d->dataMagField->currentIndex();

    const FilesTab* f = filesTabPage;
    v.fileOrlix1 = f->editFileOrlix1->text();
    v.fileOrlix2 = f->editFileOrlix2->text();
    v.filePotential = f->editFilePotential->text();
    v.fileAuxGSE = f->editFileAuxGSE->text();
    v.fileMagField = f->editFileMagField->text();

    v.sensor = sensorCombiSelect->currentText();
    v.coord = coordSelect->currentText();
    v.offset1 = potentialOffset1->text();
    v.offset2 = potentialOffset2->text();
    v.offset2Units = potentialOffset2Units->currentIndex();
    v.potentialOn = potentialGroup->isChecked();

    const OutputWindow* o = outputWindow;
    v.outDir = o->outputDirectoryEdit->text();
    v.outFile = o->outputFileEdit->text();
    // The order must match kIncludeNames, because settingsFileText pairs v.includes[i] with
    // kIncludeNames[i]. Swapping two entries would write each switch under the other's name.
    const QCheckBox* includes[19] = {o->inclOutN,     o->inclOutV,     o->inclOutQ,     o->inclOutH,
                                     o->inclOutVpara, o->inclOutVperp, o->inclOutQpara, o->inclOutQperp,
                                     o->inclOutHpara, o->inclOutHperp, o->inclOutP,     o->inclOutT,
                                     o->inclOutTpara, o->inclOutTperp, o->inclOutJ,     o->inclOutJpara,
                                     o->inclOutJperp, o->inclOutB,     o->inclOutScP};
    for (int i = 0; i < 19; ++i) v.includes[i] = includes[i]->isChecked();
    // The same rule holds against kFilterNames: quality, WHI, EFW, stats, datastream.
    const QCheckBox* filters[5] = {o->filterQUA, o->filterWHI, o->filterEFW, o->filterStats, o->filterDataStream};
    for (int i = 0; i < 5; ++i) v.filters[i] = filters[i]->isChecked();

    const IntegrationWindow* iw = integrationWindow;
    v.energyOn = iw->energyIntGroup->isChecked();
    v.energyScpType = iw->energyIntSpType->isChecked();
    v.energyExact = iw->energyIntType->isChecked();
    v.energyLow = iw->energyLowEdit->text();
    v.energyHigh = iw->energyHighEdit->text();
    v.polarOn = iw->polarIntGroup->isChecked();
    v.polarLow = iw->polarLowEdit->text();
    v.polarHigh = iw->polarHighEdit->text();
    return v;
}

void Window::saveCPM() {
    // An empty name means the dialog was cancelled, and nothing is written.
    QString name = prompts.saveSettingsFile(this);
    if (name.isEmpty()) return;
    // For example, "run1" becomes "run1.xml". If that file already exists the user is asked again,
    // and a refusal ends the save.
    if (!name.endsWith(QLatin1String(".xml"))) {
        // The dialog asked about the name typed, not about the one with ".xml" added.
        name += QLatin1String(".xml");
        if (QFileInfo::exists(name) && !prompts.confirmReplace(this, name)) return;
    }
    QString why;
    // On failure writeSettingsFile leaves its reason in why, which is shown under the title.
    if (!writeSettingsFile(name, settingsFileText(currentSettings()), &why))
        errorBox({QStringLiteral("Unable to save file"), QStringLiteral("Check write permissions?\n%1").arg(why)});
}
