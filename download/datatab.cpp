// The download tab: construction of its widgets and the date handling.
#include "datatab.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>

#include "archiveclient.h"
#include "timeutil.h"

namespace {

constexpr int kFirstYear = 1900;

// The archive holds data up to the present: the boxes reach the current year.
int lastYear()
{
    return QDate::currentDate().year();
}

QSpinBox* makeYearBox(const char* name)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    // The upper bound is read once when the box is made, so it stays at that year for as long as
    // the box exists.
    box->setRange(kFirstYear, lastYear());
    box->setSingleStep(1);
    // Year 2000, day 1 and the date edit's 2000-01-01 agree from the start, so no setGroup call is
    // needed before the first edit.
    box->setValue(2000);
    box->setFrame(false);
    return box;
}

QSpinBox* makeDoyBox(const char* name)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignRight);
    // 366 is only the starting bound; setGroup narrows it to maxDaysInYear of the shown year after
    // the first change.
    box->setRange(1, 366);
    box->setSingleStep(1);
    box->setValue(1);
    box->setFrame(false);
    return box;
}

QDateTimeEdit* makeDateEdit(const char* name)
{
    auto* edit = new QDateEdit(QDate(2000, 1, 1));
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Spans the same years as the year boxes, so a date clamped by this edit always has a year the
    // year box accepts.
    edit->setDateRange(QDate(kFirstYear, 1, 1), QDate(lastYear(), 12, 31));
    edit->setFrame(false);
    return edit;
}

QDateTimeEdit* makeTimeEdit(const char* name, QTime time)
{
    auto* edit = new QTimeEdit(time);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    edit->setFrame(false);
    return edit;
}

QComboBox* makeCombo(const char* name, const QStringList& items, const char* toolTip)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setFixedWidth(95);
    combo->setToolTip(QString::fromLatin1(toolTip));
    return combo;
}

// A stretch goes after the widget at index stretchAfter; -1 never matches, so no stretch is added.
// With 1 on {Year label, year box, Day label, day box}, the gap falls between the year box and
// "Day".
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int stretchAfter = -1)
{
    auto* layout = new QHBoxLayout;
    int i = 0;
    for (QWidget* w : widgets) {
        layout->addWidget(w);
        if (i++ == stretchAfter)
            layout->addStretch(1);
    }
    return layout;
}

// Sets year box, day box (with its range) and date edit of one group to one date, so that the
// three always agree. The date edit clamps the date into its range first.
void setGroup(QSpinBox* yearBox, QSpinBox* doyBox, QDateTimeEdit* dateEdit, const QDate& wanted)
{
    // Setting the three widgets would emit valueChanged and dateChanged, which lead back into the
    // modified* slots and into here again; the blockers hold until the function returns.
    const QSignalBlocker blockYear(yearBox);
    const QSignalBlocker blockDoy(doyBox);
    const QSignalBlocker blockDate(dateEdit);
    // An invalid date leaves the date edit as it is, so the boxes are just brought back in line
    // with it.
    if (wanted.isValid())
        dateEdit->setDate(wanted);
    // Read back rather than using `wanted`, because setDate clamps into the edit's range and the
    // boxes must show the clamped date.
    const QDate date = dateEdit->date();
    yearBox->setValue(date.year());
    // The range comes before the value: moving to a leap year's day 366 from a year with a lower
    // bound would otherwise be clamped by setValue.
    doyBox->setRange(1, maxDaysInYear(date.year()));
    doyBox->setValue(daytodoy(date.year(), date.month(), date.day()));
}

QDate dateOfDoy(int year, int doy)
{
    // A day past the year's end is pulled back to its last day, e.g. day 366 once the year becomes
    // one with fewer days.
    doy = std::clamp(doy, 1, maxDaysInYear(year));
    // The two doytoday calls give the month and the day of the month for the QDate.
    return QDate(year, doytoday(year, doy, 0), doytoday(year, doy, 1));
}

}  // namespace

DataTab::DataTab(QWidget* parent) : QWidget(parent)
{
    auto* startGroup = new QGroupBox(tr("Start"));
    startGroup->setObjectName(QStringLiteral("startGroup"));
    stYearSpinBox = makeYearBox("stYearSpinBox");
    // Year, day and date slots are each connected after their widget is made; all three go through
    // setGroup, which blocks the signals it would cause.
    connect(stYearSpinBox, &QSpinBox::valueChanged, this, &DataTab::modifiedStartYear);
    stDoySpinBox = makeDoyBox("stDoySpinBox");
    auto* startYearRow = row({new QLabel(tr("Year")), stYearSpinBox, new QLabel(tr("Day")), stDoySpinBox}, 1);
    stDateEdit = makeDateEdit("stDateEdit");
    connect(stDoySpinBox, &QSpinBox::valueChanged, this, &DataTab::modifiedStartDoy);
    // A stretch right after the label pushes the edit to the far side of the row.
    auto* startDateRow = row({new QLabel(tr("Date")), stDateEdit}, 0);
    stTimeEdit = makeTimeEdit("stTimeEdit", QTime(0, 0, 0));
    connect(stDateEdit, &QDateTimeEdit::dateChanged, this, &DataTab::modifiedStartDate);
    auto* startTimeRow = row({new QLabel(tr("Time")), stTimeEdit}, 0);
    auto* startBox = new QVBoxLayout;
    startBox->addLayout(startYearRow);
    startBox->addLayout(startDateRow);
    startBox->addLayout(startTimeRow);
    startGroup->setLayout(startBox);

    copyTimeDate = new QPushButton(QStringLiteral("->"));
    copyTimeDate->setObjectName(QStringLiteral("copyTimeDate"));
    copyTimeDate->setAutoDefault(false);
    copyTimeDate->setToolTip(tr("Copy start date/time to end date/time"));
    copyTimeDate->setFixedWidth(30);
    connect(copyTimeDate, &QPushButton::clicked, this, &DataTab::copyStartToStop);

    auto* stopGroup = new QGroupBox(tr("End"));
    stopGroup->setObjectName(QStringLiteral("stopGroup"));
    spYearSpinBox = makeYearBox("spYearSpinBox");
    connect(spYearSpinBox, &QSpinBox::valueChanged, this, &DataTab::modifiedStopYear);
    spDoySpinBox = makeDoyBox("spDoySpinBox");
    connect(spDoySpinBox, &QSpinBox::valueChanged, this, &DataTab::modifiedStopDoy);
    auto* stopYearRow = row({new QLabel(tr("Year")), spYearSpinBox, new QLabel(tr("Day")), spDoySpinBox}, 1);
    spDateEdit = makeDateEdit("spDateEdit");
    // The stop group's date and time rows get no stretch, unlike those of the start group.
    auto* stopDateRow = row({new QLabel(tr("Date")), spDateEdit});
    spTimeEdit = makeTimeEdit("spTimeEdit", QTime(23, 59, 59));
    connect(spDateEdit, &QDateTimeEdit::dateChanged, this, &DataTab::modifiedStopDate);
    auto* stopTimeRow = row({new QLabel(tr("Time")), spTimeEdit});
    auto* stopBox = new QVBoxLayout;
    stopBox->addLayout(stopYearRow);
    stopBox->addLayout(stopDateRow);
    stopBox->addLayout(stopTimeRow);
    stopGroup->setLayout(stopBox);

    auto* dataGroup = new QGroupBox(tr("Data"));
    dataGroup->setObjectName(QStringLiteral("dataGroup"));
    // Eleven entries, the last one empty; setMaxCount(11) below matches this count.
    const QStringList orlixItems = {"3DRL", "3DXPL", "3DXL", "3DXPLARL", "3DXLARL", "3DRH",
                                    "3DXPH", "3DXH", "3DXPLARH", "3DXLARH", ""};
    dataScn = makeCombo("dataScn", {"C1", "C2", "C3", "C4"}, "Set spacecraft number");
    dataOrlix1 = makeCombo("dataOrlix1", orlixItems, "Set required product for ORLIX sensor 1");
    dataOrlix1->setMaxCount(11);
    dataOrlix2 = makeCombo("dataOrlix2", orlixItems,
                           "Set required product for ORLIX sensor 2 (optional)");
    dataOrlix2->setMaxCount(11);
    // Index 10 is the empty entry, so sensor 2 starts unselected.
    dataOrlix2->setCurrentIndex(10);
    // The trailing empty entries let the user ask for none of that product.
    dataPotential = makeCombo("dataPotential", {"EFW_L3_P", "EFW_L2_P", ""},
                              "Select required spacecraft potential data if necessary");
    dataAuxGSE = makeCombo("dataAuxGSE", {"CL_SP_AUX", ""}, "Select AUX SP data if necessary");
    dataMagField = makeCombo("dataMagField", {"FGM_SPIN", ""}, "Select FGM B-field data if necessary");
    const QStringList labels = {tr("Spacecraft"), tr("ORLIX sensor 1"), tr("ORLIX sensor 2"),
                                tr("Spacecraft potential"), tr("AUX SP"), tr("Magnetic field")};
    QComboBox* const combos[] = {dataScn, dataOrlix1, dataOrlix2, dataPotential, dataAuxGSE, dataMagField};
    auto* dataGrid = new QGridLayout;
    // Six rows, one for each label and combo in the two arrays above, in the same order.
    for (int r = 0; r < 6; ++r) {
        dataGrid->addWidget(new QLabel(labels[r]), r, 0);
        dataGrid->addWidget(combos[r], r, 1);
    }
    dataGroup->setLayout(dataGrid);

    auto* dataAuth = new QGroupBox(tr("ZUD login"));
    dataAuth->setObjectName(QStringLiteral("dataAuth"));
    dataAuth->setToolTip(tr("To download data, please enter your ZUD username and password"));
    authUser = new QLineEdit;
    authUser->setObjectName(QStringLiteral("authUser"));
    authPass = new QLineEdit;
    authPass->setObjectName(QStringLiteral("authPass"));
    authPass->setEchoMode(QLineEdit::Password);
    dataAuth->setLayout(row({new QLabel(tr("Username")), authUser, new QLabel(tr("Password")), authPass}, 1));

    downloadData = new QPushButton(tr("&Download"));
    downloadData->setObjectName(QStringLiteral("downloadData"));
    downloadData->setToolTip(tr("Download selected data from the ZUD"));
    downloadData->setFixedWidth(100);
    connect(downloadData, &QPushButton::clicked, this, &DataTab::slotDownloadData);

    // Never shown: made without parent and placed in no layout; owned by the tab.
    availableData = new QPushButton(tr("&Available data"));
    availableData->setObjectName(QStringLiteral("availableData"));
    availableData->setToolTip(tr("List all available data for the selected time interval"));
    availableData->setFixedWidth(100);
    // Kept disabled; its slot does no more than check the account fields.
    availableData->setEnabled(false);
    connect(availableData, &QPushButton::clicked, this, &DataTab::slotAvailableData);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(downloadData);
    auto* timeRow = row({startGroup, copyTimeDate, stopGroup});
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addLayout(timeRow);
    leftColumn->addStretch(1);
    leftColumn->addWidget(dataAuth);
    leftColumn->addLayout(buttonRow);
    auto* mainLayout = new QHBoxLayout;
    mainLayout->addLayout(leftColumn);
    mainLayout->addStretch(1);
    mainLayout->addWidget(dataGroup);
    setLayout(mainLayout);

    // Parented to the tab, so Qt deletes the client along with it.
    http = new ArchiveClient(this);
    http->setObjectName(QStringLiteral("http"));
    // qfileTemp is still nullptr here; renewReplyFile deletes it first, which is a no-op for null.
    renewReplyFile();
    qfileOrlix1 = new QString;
    qfileOrlix2 = new QString;
    qfilePotential = new QString;
    qfileFGM = new QString;
    qfileGSE = new QString;
    filesDownloaded = new QStringList;

    // Runs before the main window's handler of the same signal.
    connect(this, &DataTab::downloadAborted, this, &DataTab::downloadEnded);
}

// The tab lives as long as the window; what it holds through plain pointers goes with it.
DataTab::~DataTab()
{
    // This button has no parent, so nothing else would delete it; the laid-out widgets belong to
    // the tab through their layouts.
    delete availableData;
    // These strings and the list are plain heap objects with no Qt parent.
    delete qfileOrlix1;
    delete qfileOrlix2;
    delete qfilePotential;
    delete qfileFGM;
    delete qfileGSE;
    delete filesDownloaded;
}

void DataTab::renewReplyFile()
{
    // Deleting a QTemporaryFile removes its file from disk; the XXXXXX in the template is replaced
    // by a unique suffix when the file is opened.
    delete qfileTemp;
    qfileTemp = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/vodozirizora-zud_tmp.XXXXXX"), this);
}

// --- Keeping year, day of year and date in step -------------------------------------------------

void DataTab::modifiedStartDoy(int doy)
{
    setGroup(stYearSpinBox, stDoySpinBox, stDateEdit, dateOfDoy(stYearSpinBox->value(), doy));
}

void DataTab::modifiedStopDoy(int doy)
{
    setGroup(spYearSpinBox, spDoySpinBox, spDateEdit, dateOfDoy(spYearSpinBox->value(), doy));
}

void DataTab::modifiedStartDate(const QDate& startDate)
{
    setGroup(stYearSpinBox, stDoySpinBox, stDateEdit, startDate);
}

void DataTab::modifiedStopDate(const QDate& stopDate)
{
    setGroup(spYearSpinBox, spDoySpinBox, spDateEdit, stopDate);
}

void DataTab::modifiedStartYear(int year)
{
    // Keeps the day of the year, not month and day, so the calendar date may move when the year
    // changes.
    setGroup(stYearSpinBox, stDoySpinBox, stDateEdit, dateOfDoy(year, stDoySpinBox->value()));
}

void DataTab::modifiedStopYear(int year)
{
    setGroup(spYearSpinBox, spDoySpinBox, spDateEdit, dateOfDoy(year, spDoySpinBox->value()));
}

void DataTab::copyStartToStop()
{
    // These setters are not blocked: each fires a stop slot that runs setGroup. The last setDate
    // decides the result, so the stop group ends on exactly the start date.
    spDoySpinBox->setValue(stDoySpinBox->value());
    spYearSpinBox->setValue(stYearSpinBox->value());
    spDateEdit->setDate(stDateEdit->date());
    // The time is copied as well; it is outside setGroup and needs no syncing.
    spTimeEdit->setTime(stTimeEdit->time());
}
