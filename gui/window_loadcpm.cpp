// "&Load" and the settings file named on the command line: a settings file into the widgets.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include "datatab.h"
#include "filestab.h"
#include "handler.h"
#include "integrationwindow.h"
#include "outputwindow.h"
#include "window.h"

namespace {

// A list box takes an index only when it names one of its items; otherwise it keeps its current
// item and the value is reported.
void setIndex(QComboBox* box, int index, const QString& field, QStringList* notTaken) {
    // With a box of two items, index 2 or -1 is reported as "field: 2 (no such item)" and the
    // current item stays.
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
        return;
    }
    *notTaken << QStringLiteral("%1: %2 (no such item)").arg(field).arg(index);
}

// The item bearing exactly `text`; a text that names none leaves the box as it is.
void setText(QComboBox* box, const QString& text, const QString& field, QStringList* notTaken) {
    // Matching is exact and case-sensitive, so "gse" does not pick "GSE"; an empty text that names
    // no item is passed over without a report.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (!text.isEmpty())
        *notTaken << QStringLiteral("%1: \"%2\" (no such item)").arg(field, text);
}

// An absent value leaves the edit's text as it is.
void setIf(QLineEdit* edit, const std::optional<QString>& text) {
    if (text) edit->setText(*text);
}

// Serves every type with setChecked(bool), here check boxes and checkable group boxes; an absent
// value changes nothing.
template <typename Box>
void setIf(Box* box, const std::optional<bool>& checked) {
    if (checked) box->setChecked(*checked);
}

// Year, day of year, time, then date: the tab's own handlers keep them in step, so a valid
// calendar date decides, and the day of year only when the date is not valid.
void setTime(QSpinBox* year, QSpinBox* doy, QDateTimeEdit* time, QDateTimeEdit* date,
             const SettingsValues::Time& t) {
    year->setValue(t.year);
    doy->setValue(t.doy);
    // A time not in hh:mm:ss form leaves the time edit unchanged; month 2 with day 30 makes no
    // valid date, so the date edit keeps its value and the day of year set above stands.
    const QTime clock = QTime::fromString(t.time, QStringLiteral("hh:mm:ss"));
    if (clock.isValid()) time->setTime(clock);
    const QDate day(t.year, t.month, t.day);
    if (day.isValid()) date->setDate(day);
}

}  // namespace

// Cancel in the open dialog gives the empty name, which loads nothing.
void Window::loadCPM() {
    const QString name = prompts.openSettingsFile(this);
    if (!name.isEmpty()) loadCPMonly(name);
}

void Window::loadCPMonly(QString name) {
    if (name.isEmpty()) return;
    QFile file(name);
    // A file that cannot be opened returns without any box or change.
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray data = file.readAll();
    file.close();

    // A file that is no settings document changes nothing.
    const QString problem = settingsDocumentProblem(data);
    if (!problem.isEmpty()) {
        errorBox({QStringLiteral("Unable to load settings file"), QStringLiteral("%1\n%2").arg(name, problem)});
        return;
    }
    // The parser reads the bytes already checked, from memory, so the file is read only once.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    VodozirizoraParser parser;
    parser.parse(&buffer);

    QStringList notTaken;
    // Values the widgets refuse are collected across the whole load and shown together in one box
    // under the file name.
    applySettings(settingsLoadFromParser(parser), &notTaken);
    if (!notTaken.isEmpty())
        errorBox({QStringLiteral("Some values of the settings file were not taken"),
                  QStringLiteral("%1\n%2").arg(name, notTaken.join(QLatin1Char('\n')))});
}

// Paths, output names and every filter and include box are set outright, even to empty text;
// values held as optionals in the load change their widget only when present.
void Window::applySettings(const SettingsLoad& l, QStringList* notTaken) {
    const SettingsValues& v = l.values;
    filesTabPage->editFileOrlix1->setText(v.fileOrlix1);
    filesTabPage->editFileOrlix2->setText(v.fileOrlix2);
    filesTabPage->editFilePotential->setText(v.filePotential);
    filesTabPage->editFileAuxGSE->setText(v.fileAuxGSE);
    filesTabPage->editFileMagField->setText(v.fileMagField);

    OutputWindow* o = outputWindow;
    o->outputDirectoryEdit->setText(v.outDir);
    o->outputFileEdit->setText(v.outFile);
    // Index i of v.filters sets the i-th box here, and likewise for includes, so these orders must
    // match the order the load stores its values in.
    QCheckBox* filters[5] = {o->filterQUA, o->filterWHI, o->filterEFW, o->filterStats, o->filterDataStream};
    for (int i = 0; i < 5; ++i) filters[i]->setChecked(v.filters[i]);
    QCheckBox* includes[19] = {o->inclOutN,     o->inclOutV,     o->inclOutQ,     o->inclOutH,     o->inclOutVpara,
                               o->inclOutVperp, o->inclOutQpara, o->inclOutQperp, o->inclOutHpara, o->inclOutHperp,
                               o->inclOutP,     o->inclOutT,     o->inclOutTpara, o->inclOutTperp, o->inclOutJ,
                               o->inclOutJpara, o->inclOutJperp, o->inclOutB,     o->inclOutScP};
    for (int i = 0; i < 19; ++i) includes[i]->setChecked(v.includes[i]);

    // The correction group is always set; its offsets only when given.
    potentialGroup->setChecked(l.potentialOn);
    setIf(potentialOffset1, l.offset1);
    setIf(potentialOffset2, l.offset2);
    setIndex(potentialOffset2Units, v.offset2Units, QStringLiteral("Low energy cutoff offset units"), notTaken);
    setText(sensorCombiSelect, v.sensor, QStringLiteral("Sensor combination"), notTaken);
    setText(coordSelect, v.coord, QStringLiteral("Coordinate system"), notTaken);

    IntegrationWindow* iw = integrationWindow;
    setIf(iw->energyLowEdit, l.energyLow);
    setIf(iw->energyHighEdit, l.energyHigh);
    setIf(iw->energyIntGroup, l.energyOn);
    setIf(iw->energyIntType, l.energyExact);
    setIf(iw->energyIntSpType, l.energyScpType);
    setIf(iw->polarLowEdit, l.polarLow);
    setIf(iw->polarHighEdit, l.polarHigh);
    setIf(iw->polarIntGroup, l.polarOn);

    DataTab* d = dataTabPage;
    // Begin and end each go through setTime, so a valid calendar date in the file decides the day.
    setTime(d->stYearSpinBox, d->stDoySpinBox, d->stTimeEdit, d->stDateEdit, v.begin);
    setTime(d->spYearSpinBox, d->spDoySpinBox, d->spTimeEdit, d->spDateEdit, v.end);
    // Spacecraft and product lists are chosen by index, not by text.
    setIndex(d->dataScn, v.dataScn, QStringLiteral("Spacecraft"), notTaken);
    setIndex(d->dataOrlix1, v.dataOrlix1, QStringLiteral("ORLIX sensor 1 product"), notTaken);
    setIndex(d->dataOrlix2, v.dataOrlix2, QStringLiteral("ORLIX sensor 2 product"), notTaken);
    setIndex(d->dataPotential, v.dataPotential, QStringLiteral("Spacecraft potential product"), notTaken);
    setIndex(d->dataAuxGSE, v.dataAuxGSE, QStringLiteral("AUX SP product"), notTaken);
    setIndex(d->dataMagField, v.dataMagField, QStringLiteral("Magnetic field product"), notTaken);
}
