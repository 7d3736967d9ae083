// The download tab: what it shows when new, and year, day of year and date kept in step.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "datatab.h"

namespace {

// The four widgets of one end of the time range, start (st) or end (sp).
struct Group {
    QSpinBox* year;
    QSpinBox* doy;
    QDateTimeEdit* date;
    QDateTimeEdit* time;
};

// Joins year, day of year, date text, time text and the day box's maximum into one string.
// Comparing whole strings shows every field when a case fails.
std::string shown(const Group& g)
{
    return std::to_string(g.year->value()) + " " + std::to_string(g.doy->value()) + " " +
           g.date->text().toStdString() + " " + g.time->text().toStdString() + " max " +
           std::to_string(g.doy->maximum());
}

TEST(DataTabNew, ShowsItsStartValues)
{
    DataTab tab;
    EXPECT_EQ(shown({tab.stYearSpinBox, tab.stDoySpinBox, tab.stDateEdit, tab.stTimeEdit}),
              "2000 1 2000-01-01 00:00:00 max 366");
    EXPECT_EQ(shown({tab.spYearSpinBox, tab.spDoySpinBox, tab.spDateEdit, tab.spTimeEdit}),
              "2000 1 2000-01-01 23:59:59 max 366");
    const std::pair<QComboBox*, const char*> combos[] = {
        {tab.dataScn, "C1"}, {tab.dataOrlix1, "3DRL"}, {tab.dataOrlix2, ""},
        {tab.dataPotential, "EFW_L3_P"}, {tab.dataAuxGSE, "CL_SP_AUX"}, {tab.dataMagField, "FGM_SPIN"}};
    for (const auto& [combo, text] : combos)
        EXPECT_EQ(combo->currentText().toStdString(), text) << combo->objectName().toStdString();
    EXPECT_EQ(tab.dataOrlix1->count(), 11);
    EXPECT_EQ(tab.authPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tab.authUser->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(tab.downloadData->isEnabled());
    // availableData has no parent widget.
    EXPECT_EQ(tab.availableData->parent(), nullptr);
    // -1 is the idle value that waitForEnd in the download tests expects after every download.
    EXPECT_EQ(tab.downloadTracker, -1);
    EXPECT_EQ(tab.downloadFile, nullptr);
    // Every widget field carries its name, so that the main window and the tests find it.
    for (const char* name : {"stYearSpinBox", "stDoySpinBox", "stDateEdit", "stTimeEdit", "spYearSpinBox",
                             "spDoySpinBox", "spDateEdit", "spTimeEdit", "dataScn", "dataOrlix1", "dataOrlix2",
                             "dataPotential", "dataAuxGSE", "dataMagField", "authUser", "authPass",
                             "downloadData", "copyTimeDate"})
        EXPECT_NE(tab.findChild<QWidget*>(name), nullptr) << name;
}

// One change to a group and the state every box must show afterwards.
struct DateCase {
    const char* name;
    int startYear, startDoy;     // state before the change (set through the year and day boxes)
    const char* edit;            // "year", "doy", "date" or "time"
    int value;                   // new year or day of year
    QDate date;                  // new date for "date"
    const char* expected;        // year, day, date, time and the day box's maximum
};

class DateTable : public ::testing::TestWithParam<DateCase> {};

// Both groups are run through the same change, starting from the same year and day set through
// their boxes.
TEST_P(DateTable, TheOtherBoxesFollow)
{
    const DateCase& c = GetParam();
    DataTab tab;
    for (const Group& g : {Group{tab.stYearSpinBox, tab.stDoySpinBox, tab.stDateEdit, tab.stTimeEdit},
                           Group{tab.spYearSpinBox, tab.spDoySpinBox, tab.spDateEdit, tab.spTimeEdit}}) {
        g.year->setValue(c.startYear);
        g.doy->setValue(c.startDoy);
        const std::string edit = c.edit;
        if (edit == "year")
            g.year->setValue(c.value);
        else if (edit == "doy")
            g.doy->setValue(c.value);
        else if (edit == "date")
            g.date->setDate(c.date);
        else
            g.time->setTime(QTime(12, 34, 56));
        std::string expected = c.expected;
        // The end group keeps 23:59:59 unless its time is the edit, so its expected string is
        // adjusted.
        if (edit != "time" && g.time == tab.spTimeEdit)
            expected.replace(expected.find("00:00:00"), 8, "23:59:59");
        EXPECT_EQ(shown(g), expected) << g.year->objectName().toStdString();
    }
}

// Clamping shows in these cases: in YearToCommonFromDay366, day 366 becomes 365 (2001-12-31) when
// the year turns common; in YearBefore1900Clamped, 1850 becomes 1900.
INSTANTIATE_TEST_SUITE_P(
    Changes, DateTable,
    ::testing::Values(
        DateCase{"DoyInLeapYear", 2000, 1, "doy", 60, {}, "2000 60 2000-02-29 00:00:00 max 366"},
        DateCase{"DoyInCommonYear", 2001, 1, "doy", 60, {}, "2001 60 2001-03-01 00:00:00 max 365"},
        DateCase{"YearToCommonFromDay366", 2000, 366, "year", 2001, {}, "2001 365 2001-12-31 00:00:00 max 365"},
        DateCase{"YearToLeapKeepsDay365", 2001, 365, "year", 2000, {}, "2000 365 2000-12-30 00:00:00 max 366"},
        DateCase{"Year1900IsCommon", 2000, 1, "year", 1900, {}, "1900 1 1900-01-01 00:00:00 max 365"},
        DateCase{"Year2012IsLeap", 2001, 1, "year", 2012, {}, "2012 1 2012-01-01 00:00:00 max 366"},
        DateCase{"YearsAfter2012", 2000, 40, "year", 2020, {}, "2020 40 2020-02-09 00:00:00 max 366"},
        DateCase{"YearBefore1900Clamped", 2000, 1, "year", 1850, {}, "1900 1 1900-01-01 00:00:00 max 365"},
        DateCase{"DateSetsDayAndYear", 2000, 1, "date", 0, QDate(2004, 2, 29), "2004 60 2004-02-29 00:00:00 max 366"},
        DateCase{"LeapYearEndFromCommonYear", 2001, 365, "date", 0, QDate(2004, 12, 31),
                 "2004 366 2004-12-31 00:00:00 max 366"},
        DateCase{"CommonYearEndFromLeapYear", 2004, 366, "date", 0, QDate(2003, 12, 31),
                 "2003 365 2003-12-31 00:00:00 max 365"},
        DateCase{"DateBefore1900Clamped", 2000, 1, "date", 0, QDate(1899, 12, 31),
                 "1900 1 1900-01-01 00:00:00 max 365"},
        DateCase{"TimeChangesNothingElse", 2003, 100, "time", 0, {}, "2003 100 2003-04-10 12:34:56 max 365"}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// The date can reach the last day of the current year. The year box stops at the current year, so
// now + 1 stays at now.
TEST(DataTabDates, ReachTheCurrentYear)
{
    DataTab tab;
    const int now = QDate::currentDate().year();
    tab.stDateEdit->setDate(QDate(now, 12, 31));
    EXPECT_EQ(tab.stYearSpinBox->value(), now);
    EXPECT_EQ(tab.stDoySpinBox->value(), QDate(now, 12, 31).dayOfYear());
    tab.stYearSpinBox->setValue(now + 1);
    EXPECT_EQ(tab.stYearSpinBox->value(), now);
}

// The arrow copies the start's year, day and time. The end's day box maximum becomes 366 again for
// the leap year 2000, after 2001 had limited it.
TEST(DataTabDates, ArrowCopiesStartToEnd)
{
    DataTab tab;
    tab.stYearSpinBox->setValue(2000);
    tab.stDoySpinBox->setValue(366);
    tab.stTimeEdit->setTime(QTime(12, 0, 0));
    tab.spYearSpinBox->setValue(2001);
    tab.copyTimeDate->click();
    EXPECT_EQ(shown({tab.spYearSpinBox, tab.spDoySpinBox, tab.spDateEdit, tab.spTimeEdit}),
              "2000 366 2000-12-31 12:00:00 max 366");
}

}  // namespace
