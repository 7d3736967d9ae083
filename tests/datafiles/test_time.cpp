/*
 * Tests the time helpers. qTimeToDec and timeToDec turn a time into a decimal day count in which
 * the first instant of year 2000 is 1.0, and the calendar helpers convert between month, day and
 * day of year. getSpinStartEnd and generateDateTime place a spin and an azimuth bin in time from
 * an ISO tag, and MilliToStr writes the clock part of such a tag. The cases pin the exact
 * behaviour at text, month, midnight and buffer edges, with -100 as the failure value of the day
 * counts.
 */
#include "timeutil.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DecimalDay, IsoTextsAndTheirDecimalDays)
{
    struct Case { const char* text; double day; };
    // Year 2000 has 366 days, so the next year starts at 367, and 2004 starts at 366 + 3 × 365 + 1
    // = 1462. Adding 31 + 29 days gives 1522 for the first of March that year. Only three fraction
    // digits are read, so .1239 counts 123 ms and .0005 counts none. From 2000 to 2100 there are
    // 36500 + 25 leap days.
    const Case cases[] = {
        {"2000-01-01T00:00:00.000Z", 1.0},
        {"2000-01-02T12:00:00.000Z", 2.5},
        {"2000-03-01T00:00:00.000Z", 61.0},
        {"2001-01-01T00:00:00.000Z", 367.0},
        {"2004-12-31T23:59:59.999Z", 1827.0 + 86399999.0 / 86400000.0},
        {"2004-01-01T00:00:00.1239Z", 1462.0 + 123.0 / 86400000.0},  // fourth digit not read
        {"2004-01-01T00:00:00.0005Z", 1462.0},
        // Seconds whose double lies just below the millisecond still read that millisecond.
        {"2004-03-01T00:00:01.001Z", 1522.0 + 1001.0 / 86400000.0},
        {"2004-03-01T12:34:08.999Z", 1522.0 + 45248999.0 / 86400000.0},
        {"2004-01-01T00:00:30,500Z", 1462.0 + 30000.0 / 86400000.0},  // comma: fraction lost
        {"2004-01-01T00:00:30x500Z", 1462.0 + 30000.0 / 86400000.0},  // any character there
        {"2004-01-01T00:00:30\n500Z", 1462.0 + 30000.0 / 86400000.0}, // a line end as well
        {"2004-01-01T00:00:00.000", 1462.0},                          // no Z needed
        {"2100-03-01T00:00:00.000Z", 36525.0 + 60.0},  // 2100 is not a leap year
        {"1999-01-01T00:00:00.000Z", 1.0},             // earlier years add no whole years
        {" 2004-01-01T00:00:00.000Z", -100.0},
        {"2004-01-01 00:00:00.000", -100.0},
        {"2004-01-01T00:00:00Z", -100.0},
        {"2004-01-01T00:00:00.00", -100.0},
        {"", -100.0},
        {"bad", -100.0},
    };
    // Texts shorter than 23 characters fail, as do a leading blank and a space in place of T. The
    // character after the seconds is not checked, but a fraction is read only after a dot.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(qTimeToDec(QString::fromLatin1(c.text)), c.day) << c.text;
}

TEST(DecimalDay, MonthsBeyondTheYearStayInsideTheMonthTable)
{
    // Month 13 counts the twelve real months and no more: the first day of the next year.
    EXPECT_EQ(daytodoy(2003, 13, 1), 366);
    EXPECT_EQ(daytodoy(2003, 99, 1), 366);
    // The same month clamping inside qTimeToDec makes month 13 of one year equal the first day of
    // the next.
    EXPECT_DOUBLE_EQ(qTimeToDec(QStringLiteral("2003-13-01T00:00:00.000Z")),
                     qTimeToDec(QStringLiteral("2004-01-01T00:00:00.000Z")));
}

TEST(Calendar, LeapYearsAndDayOfYear)
{
    struct Leap { int year; int days; };
    // 2000 is divisible by 400 and has 366 days, while 1900 and 2100 are centuries not divisible
    // by 400 and have 365.
    for (const Leap& c : {Leap{2000, 366}, Leap{1900, 365}, Leap{2004, 366}, Leap{2100, 365},
                          Leap{2003, 365}})
        EXPECT_EQ(maxDaysInYear(c.year), c.days) << c.year;

    struct DoyCase { int year, doy, which, expected; };
    // doytoday returns the month when the third argument is 0 and the day of month when it is 1.
    // Day 60 is the 29th of month 2 in 2004 but the 1st of month 3 in 2003, and day 366 of 2003
    // gives 0 for both. Days of 0 and below stay in month 1, with the day being the count itself,
    // as -3 shows.
    const DoyCase doys[] = {
        {2004, 60, 1, 29}, {2004, 60, 0, 2}, {2003, 60, 1, 1}, {2003, 60, 0, 3},
        {2003, 366, 0, 0}, {2003, 366, 1, 0}, {2004, 366, 0, 12}, {2004, 366, 1, 31},
        {2004, 1, 0, 1},   {2004, 0, 0, 1},   {2004, -3, 1, -3},
    };
    for (const DoyCase& c : doys)
        EXPECT_EQ(doytoday(c.year, c.doy, c.which), c.expected)
            << c.year << " " << c.doy << " " << c.which;

    struct DayCase { int year, month, day, doy; };
    // Month 0 is treated like month 1, so both day-15 cases give 15.
    for (const DayCase& c : {DayCase{2004, 3, 1, 61}, DayCase{2003, 3, 1, 60},
                             DayCase{2004, 1, 15, 15}, DayCase{2004, 0, 15, 15},
                             DayCase{2004, 12, 31, 366}})
        EXPECT_EQ(daytodoy(c.year, c.month, c.day), c.doy) << c.month << "/" << c.day;

    // timeToDec takes the year, the day of year and the milliseconds of the day. 2005 starts at
    // 1462 + 366 = 1828, and 43200000 ms is half a day, giving 1828.5.
    EXPECT_DOUBLE_EQ(timeToDec(2000, 1, 0), 1.0);
    EXPECT_DOUBLE_EQ(timeToDec(2005, 1, 43200000), 1828.5);
}

TEST(Calendar, FixedPositionReadersAndShortTexts)
{
    // date_extr reads the year, month or day at fixed positions and gives 0 where the text is too
    // short.
    EXPECT_EQ(date_extr("2004-02-29", 0), 2004);
    EXPECT_EQ(date_extr("2004-02-29", 1), 2);
    EXPECT_EQ(date_extr("2004-02-29", 2), 29);
    EXPECT_EQ(date_extr("2004", 2), 0);  // too short: nothing read past the end
    EXPECT_EQ(date_extr("", 0), 0);
    // time_to_tis gives seconds of day: 3600 + 120 + 3.456 = 3723.456. Missing seconds count as 0,
    // and non-digit text gives 0.
    EXPECT_DOUBLE_EQ(time_to_tis("01:02:03.456"), 3723.456);
    EXPECT_DOUBLE_EQ(time_to_tis("01:02"), 3720.0);
    EXPECT_DOUBLE_EQ(time_to_tis("xx:yy:zz.zzz"), 0.0);
    EXPECT_DOUBLE_EQ(time_to_tis(""), 0.0);
    EXPECT_EQ(toQDate(QStringLiteral("2004-02-29T00:00:00.000Z")), QDate(2004, 2, 29));
    EXPECT_FALSE(toQDate(QStringLiteral("2004-xx-29")).isValid());
    EXPECT_FALSE(toQDate(QString()).isValid());
}

TEST(SpinTimes, StartEndAndBinEdges)
{
    double a = 0, b = 0;
    // getSpinStartEnd gives the tag's decimal day minus the first number of seconds and plus the
    // second, each divided by 86400. A tag that does not parse sets both to -100.
    getSpinStartEnd(QStringLiteral("2000-01-02T12:00:00.000Z"), 2.0, 4.0, &a, &b);
    EXPECT_DOUBLE_EQ(a, 2.5 - 2.0 / 86400.0);
    EXPECT_DOUBLE_EQ(b, 2.5 + 4.0 / 86400.0);
    getSpinStartEnd(QStringLiteral("bad"), 2, 2, &a, &b);
    EXPECT_EQ(a, -100.0);
    EXPECT_EQ(b, -100.0);

    double edges[6] = {0, 0, 0, 0, 0, -7};
    // setAzimuthTimes writes numBins + 1 evenly spaced edges from start to end, so four bins over
    // one unit step by 0.25.
    setAzimuthTimes(10.0, 11.0, 4, edges);
    const double expected[] = {10.0, 10.25, 10.5, 10.75, 11.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(edges[i], expected[i]) << i;
    EXPECT_EQ(edges[5], -7);  // nothing written beyond numBins + 1 values
    // edges[0] still holding 10.0 from the call above is what shows that nothing was written.
    setAzimuthTimes(10.0, 11.0, -1, edges);  // a negative count writes nothing
    EXPECT_DOUBLE_EQ(edges[0], 10.0);

    EXPECT_TRUE(timeDateOverlapCheck(QStringLiteral("2001-01-01T00:00:00.000Z"),
                                     QStringLiteral("2001-01-02T00:00:00.000Z"),
                                     QStringLiteral("2002-01-01T00:00:00.000Z"),
                                     QStringLiteral("2002-01-02T00:00:00.000Z")));
}

TEST(SpinTimes, MilliToStrRoundsAndNeverOverrunsItsBuffer)
{
    struct Case { double secs; const char* text; };
    const Case cases[] = {
        {3661.0005, "01:01:01.001"},
        {59.9996, "00:01:00.000"},
        {0.0, "00:00:00.000"},
        {86399.999, "23:59:59.999"},
        {86400.0, "24:00:00.000"},
    };
    for (const Case& c : cases) {
        // Thirteen bytes hold the twelve characters of the clock text and the terminating NUL.
        char s[13];
        MilliToStr(s, c.secs);
        EXPECT_STREQ(s, c.text) << c.secs;
    }
    // Huge and negative inputs: the text is cut to the 13-character buffer, never beyond.
    for (double secs : {-3599.999, 1.0e9, -1.0e9, 1.0e300}) {
        char s[20];
        // The buffer is filled with # so that any byte written past index 12 would show.
        std::memset(s, '#', sizeof s);
        MilliToStr(s, secs);
        EXPECT_LE(std::strlen(s), 12u) << secs;
        for (std::size_t i = 13; i < sizeof s; ++i)
            EXPECT_EQ(s[i], '#') << secs;
    }
}

TEST(SpinTimes, AzimuthTimes)
{
    // procAzi adds a fixed 56.2 degrees to the angle, and 180 more when the last argument is 0,
    // then turns degrees into seconds of the spin: 56.2 × 4 / 360 ≈ 0.624 s for a 4 s spin. An
    // angle of exactly 360 is kept, while 320 + 56.2 = 376.2 wraps to 16.2. The first argument is
    // added as a time. With 8192 as the third argument, the expected angle is 56.2 − 180 + 360.
    EXPECT_DOUBLE_EQ(procAzi(0, 0, 0, 4.0, 1), 56.2 * 4 / 360);
    EXPECT_DOUBLE_EQ(procAzi(0, 0, 0, 4.0, 0), 236.2 * 4 / 360);
    EXPECT_DOUBLE_EQ(procAzi(0, 303.8, 0, 4.0, 1), 360.0 * 4 / 360);  // exactly 360 stays
    EXPECT_DOUBLE_EQ(procAzi(10, 0, 8192, 4.0, 1), 10 + (56.2 - 180.0 + 360.0) * 4 / 360);
    EXPECT_DOUBLE_EQ(procAzi(0, 320, 0, 4.0, 1), (376.2 - 360.0) * 4 / 360);
}

TEST(SpinTimes, AzimuthBinTimeTags)
{
    // Spin of 4 s centred at 12:00:02, bin centred at 0 degrees, 11.25 degrees wide.
    QString out;
    float low = 0, upp = 0;
    // The spin starts 2 s before the tag, at 43200 s of the day. A bin at 5.625 with half-widths
    // of 5.625 spans 0 to 11.25 degrees, which the 56.2-degree offset moves to 56.2 and 67.45.
    generateDateTime(QStringLiteral("2004-01-01T12:00:02.000Z"), 2.0f, 2.0f, 0, 5.625f, 5.625f,
                     5.625f, &out, &low, &upp, 1);
    const double begin = 43200.0 + 56.2 * 4 / 360;
    const double end = 43200.0 + 67.45 * 4 / 360;
    // The tag sits at the middle of the bin plus one fifteenth of its width, and low and upp are
    // its distances to the two edges.
    const double centre = (begin + end) / 2 + (end - begin) / 15;
    EXPECT_NEAR(low, centre - begin, 1e-5);
    EXPECT_NEAR(upp, end - centre, 1e-5);
    char clock[13];
    MilliToStr(clock, centre);
    // The output joins the input's date, the MilliToStr clock of the centre and a Z.
    EXPECT_EQ(out, QStringLiteral("2004-01-01T%1Z").arg(QString::fromLatin1(clock)));
    EXPECT_GT(qTimeToDec(out), qTimeToDec(QStringLiteral("2004-01-01T12:00:00.000Z")));
}

TEST(SpinTimes, BinsNearMidnightCarryTheDate)
{
    QString out;
    float low = 0, upp = 0;
    // The spin starts 2 s before its tag at 23:59:59.5: the bin lies after midnight.
    generateDateTime(QStringLiteral("2004-02-28T23:59:59.500Z"), 2.0f, 2.0f, 0, 180.0f, 5.0f,
                     5.0f, &out, &low, &upp, 1);
    // Here 180 + 56.2 = 236.2 degrees is about 2.62 s into a spin that starts at 23:59:57.5, which
    // is past midnight, into the next day.
    ASSERT_TRUE(out.startsWith(QStringLiteral("2004-02-29T00:00:"))) << out.toStdString();
    EXPECT_GT(qTimeToDec(out), qTimeToDec(QStringLiteral("2004-02-29T00:00:00.000Z")));
    EXPECT_GT(low, 0.0f);
    EXPECT_GT(upp, 0.0f);
    // A spin just after midnight whose bin falls before it goes back to the previous day.
    generateDateTime(QStringLiteral("2004-03-01T00:00:00.100Z"), 2.0f, 2.0f, 0, 0.0f, 1.0f, 1.0f,
                     &out, &low, &upp, 1);
    // The spin starts at 23:59:58.1 of the previous day, and the bin at 55.2 to 57.2 degrees lies
    // about 0.61 to 0.64 s in, so the tag stays before midnight.
    EXPECT_TRUE(out.startsWith(QStringLiteral("2004-02-29T23:59:"))) << out.toStdString();
    EXPECT_NE(qTimeToDec(out), -100.0);
}

TEST(SpinTimes, BinAcrossTheWrapHasPositiveWidths)
{
    QString out;
    float low = 0, upp = 0;
    // Edges at 56.2 + 300 -/+ 10 degrees: 346.2 and 366.2 (= 6.2 after the wrap).
    generateDateTime(QStringLiteral("2004-01-01T12:00:02.000Z"), 2.0f, 2.0f, 0, 300.0f, 10.0f,
                     10.0f, &out, &low, &upp, 1);
    const double width = 20.0 * 4 / 360;
    // The widths sum to the full 20 degrees, 20 × 4 / 360 ≈ 0.222 s, and both are positive, so the
    // upper edge is taken as 366.2 and not 6.2.
    EXPECT_NEAR(double(low) + double(upp), width, 1e-5);
    EXPECT_GT(low, 0.0f);
    EXPECT_GT(upp, 0.0f);
}

TEST(Lists, MergedAzimuthListAndUnderscoreParts)
{
    const double a[] = {1.0, 3.0, 5.0};
    const double b[] = {2.0, 4.0};
    double merged[5];
    int from[5];
    // generateMergedAzimuthList merges two ascending lists into one ascending list and tags each
    // value 1 or 2 for the list it came from.
    generateMergedAzimuthList(a, b, 3, 2, merged, from);
    const double order[] = {1, 2, 3, 4, 5};
    const int tags[] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(merged[i], order[i]);
        EXPECT_EQ(from[i], tags[i]);
    }
    // With an empty second list, the first list is copied unchanged, all tagged 1.
    generateMergedAzimuthList(a, b, 3, 0, merged, from);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(merged[i], a[i]);
        EXPECT_EQ(from[i], 1);
    }
    // extract_us returns the zero-based underscore field with empty fields skipped, so the double
    // underscore still makes ORX field 2. An index past the end or below zero gives an empty
    // string.
    EXPECT_EQ(extract_us(QStringLiteral("C1_CP__ORX_PSD"), 2), QStringLiteral("ORX"));
    EXPECT_EQ(extract_us(QStringLiteral("C1_CP"), 2), QString());
    EXPECT_EQ(extract_us(QStringLiteral("C1_CP"), -1), QString());
}
