/*
 * Turns the three CDF time encodings into calendar fields, converts them back to CDF_EPOCH
 * milliseconds and formats them as ISO text. All three breakdowns end in fromDaysAndMs, which
 * takes a day number counted from 1970-01-01 plus the milliseconds into that day and uses
 * civilFromDays for the date. TT2000 uses two tables: whole-second leap steps from 1972 on, whose
 * TT2000 start values are computed once at static initialisation, and linear drift rows for 1960
 * to 1971, which are solved iteratively. Fill and pad values, and values out of range, map to the
 * first or last representable instant instead of failing.
 */
#include "cdftime.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cdf {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kNsPerSec = 1000000000;
constexpr int64_t kDaysYear0To1970 = 719528;       // 0000-01-01 .. 1970-01-01
constexpr int64_t kTTMinusTAI_ns = 32184000000;    // 32.184 s

// Returned for fill values and for instants past year 9999, so callers always get a valid date.
DateTime lastRepresentable()
{
    return DateTime{9999, 12, 31, 23, 59, 59, 999};
}

// Returned for negative, undefined (NaN) and pad values.
DateTime firstRepresentable()
{
    return DateTime{0, 1, 1, 0, 0, 0, 0};
}

// msOfDay is expected in 0..86399999; for example 3723004 gives 01:02:03.004. A larger value would
// give an hour above 23, because the hour is not reduced modulo 24.
DateTime fromDaysAndMs(int64_t daysSince1970, int64_t msOfDay)
{
    DateTime t;
    civilFromDays(daysSince1970, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>((msOfDay / 60000) % 60);
    t.second = static_cast<int>((msOfDay / 1000) % 60);
    t.msec = static_cast<int>(msOfDay % 1000);
    return t;
}

// Whole-second leap steps since 1972: date from which TAI-UTC holds the given value.
struct Leap {
    int year, month, day, taiMinusUtc;
};
constexpr std::array<Leap, 28> kLeaps{{
    {1972, 1, 1, 10}, {1972, 7, 1, 11}, {1973, 1, 1, 12}, {1974, 1, 1, 13}, {1975, 1, 1, 14},
    {1976, 1, 1, 15}, {1977, 1, 1, 16}, {1978, 1, 1, 17}, {1979, 1, 1, 18}, {1980, 1, 1, 19},
    {1981, 7, 1, 20}, {1982, 7, 1, 21}, {1983, 7, 1, 22}, {1985, 7, 1, 23}, {1988, 1, 1, 24},
    {1990, 1, 1, 25}, {1991, 1, 1, 26}, {1992, 7, 1, 27}, {1993, 7, 1, 28}, {1994, 7, 1, 29},
    {1996, 1, 1, 30}, {1997, 7, 1, 31}, {1999, 1, 1, 32}, {2006, 1, 1, 33}, {2009, 1, 1, 34},
    {2012, 7, 1, 35}, {2015, 7, 1, 36}, {2017, 1, 1, 37},
}};

// Before 1972 TAI-UTC drifted linearly: offset + (MJD - reference) * rate seconds.
struct Drift {
    int year, month, day;
    double offset, mjdRef, rate;
};
constexpr std::array<Drift, 14> kDrifts{{
    {1960, 1, 1, 1.4178180, 37300.0, 0.0012960}, {1961, 1, 1, 1.4228180, 37300.0, 0.0012960},
    {1961, 8, 1, 1.3728180, 37300.0, 0.0012960}, {1962, 1, 1, 1.8458580, 37665.0, 0.0011232},
    {1963, 11, 1, 1.9458580, 37665.0, 0.0011232}, {1964, 1, 1, 3.2401300, 38761.0, 0.0012960},
    {1964, 4, 1, 3.3401300, 38761.0, 0.0012960}, {1964, 9, 1, 3.4401300, 38761.0, 0.0012960},
    {1965, 1, 1, 3.5401300, 38761.0, 0.0012960}, {1965, 3, 1, 3.6401300, 38761.0, 0.0012960},
    {1965, 7, 1, 3.7401300, 38761.0, 0.0012960}, {1965, 9, 1, 3.8401300, 38761.0, 0.0012960},
    {1966, 1, 1, 4.3131700, 39126.0, 0.0025920}, {1968, 2, 1, 4.2131700, 39126.0, 0.0025920},
}};

// 10957 days, which is 30 years of 365 days plus 7 leap days. It is defined before kLeapStarts, so
// it is already set when kLeapStarts is constructed during static initialisation of this file.
const int64_t kDays2000 = daysFromCivil(2000, 1, 1);
constexpr int64_t kMjd1970 = 40587;

// Civil UTC seconds of a date's midnight, counted from 2000-01-01T12:00:00.
int64_t utcSecondsOf(int y, int m, int d)
{
    // For example 2000-01-01 gives -43200, because that midnight lies half a day before the noon
    // origin.
    return (daysFromCivil(y, m, d) - kDays2000) * 86400 - 43200;
}

// TT2000 value at which each whole-second step starts.
struct LeapStarts {
    std::array<int64_t, kLeaps.size()> tt{};
    LeapStarts()
    {
        // Each step starts at its date's UTC midnight plus the new TAI-UTC, moved to TT by 32.184
        // s. For 1972-01-01: (730 - 10957) * 86400 - 43200 = -883656000 s, plus 10 s, times 1e9,
        // plus 32184000000 gives -883655957816000000.
        for (size_t i = 0; i < kLeaps.size(); ++i)
            tt[i] = (utcSecondsOf(kLeaps[i].year, kLeaps[i].month, kLeaps[i].day) + kLeaps[i].taiMinusUtc)
                    * kNsPerSec + kTTMinusTAI_ns;
    }
};
const LeapStarts kLeapStarts;

// TAI-UTC before 1972 for a UTC instant given as days since 1970 (fractional).
double driftOffset(double daysSince1970)
{
    // The rows are in ascending date order, so the last row whose start lies on or before the day
    // wins. A day before 1960 matches no row and gets 0.
    const double mjd = daysSince1970 + kMjd1970;
    double off = 0.0;
    for (const auto& d : kDrifts) {
        if (daysSince1970 >= static_cast<double>(daysFromCivil(d.year, d.month, d.day)))
            off = d.offset + (mjd - d.mjdRef) * d.rate;
    }
    return off;
}

}  // namespace

int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Counts years from March, so the leap day falls at the end of a counting year. 719468 is
    // 719528 minus the 60 days of January and February of year 0, so the count starts at
    // 0000-03-01; 146097 is the number of days in 400 Gregorian years. For example 1970-01-01
    // gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil with the same March-based year. The era division rounds toward negative
// infinity, so dates before year 0 also come out right.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

DateTime breakdownEpoch(double epochMs)
{
    // The fill value -1e31 and anything past year 9999 read as the last instant; negative
    // and undefined values as the first.
    static const double kEnd = static_cast<double>((daysFromCivil(10000, 1, 1) + kDaysYear0To1970) * kMsPerDay);
    // The fill test comes first, because -1e31 would otherwise fall into the negative branch.
    if (epochMs <= -1e31 || epochMs >= kEnd)
        return lastRepresentable();
    // Written as a negated >= so that NaN also takes this branch.
    if (!(epochMs >= 0.0))
        return firstRepresentable();
    // After this point ms is non-negative, so / and % round down. For example 62167219200000 ms is
    // exactly 719528 days, which gives 1970-01-01T00:00:00.000.
    const auto ms = static_cast<int64_t>(std::floor(epochMs));
    return fromDaysAndMs(ms / kMsPerDay - kDaysYear0To1970, ms % kMsPerDay);
}

DateTime breakdownEpoch16(double seconds, double picoseconds)
{
    if (seconds <= -1e31 || picoseconds <= -1e31)
        return lastRepresentable();
    if (!(seconds >= 0.0) || !(picoseconds >= 0.0))
        return firstRepresentable();
    static const double kEndSec = static_cast<double>((daysFromCivil(10000, 1, 1) + kDaysYear0To1970) * 86400);
    if (seconds >= kEndSec)
        return lastRepresentable();
    const auto sec = static_cast<int64_t>(std::floor(seconds));
    // Picoseconds divided by 1e9 give milliseconds. The cap keeps an out-of-range picosecond field
    // from carrying into the next second.
    auto ms = static_cast<int64_t>(std::floor(picoseconds / 1e9));
    if (ms > 999)
        ms = 999;
    const int64_t days = sec / 86400;
    return fromDaysAndMs(days - kDaysYear0To1970, (sec % 86400) * 1000 + ms);
}

DateTime breakdownTT2000(int64_t tt2000)
{
    if (tt2000 == std::numeric_limits<int64_t>::min())
        return lastRepresentable();             // fill value
    if (tt2000 == std::numeric_limits<int64_t>::min() + 1)
        return firstRepresentable();            // pad value
    // With TAI-UTC near 10 s as the first guess, each step turns the UTC estimate into days since
    // 1970 (add half a day to count from midnight, divide by 86400, add kDays2000) and looks up
    // the drift for that day again. Four steps are done.
    if (tt2000 < kLeapStarts.tt[0]) {
        // Before 1972: solve UTC = TT - 32.184 - (TAI-UTC)(UTC) by a few fixed-point steps.
        const double ttSec = static_cast<double>(tt2000) / 1e9 - 32.184;
        double utc = ttSec - 10.0;
        for (int i = 0; i < 4; ++i) {
            const double days1970 = (utc + 43200.0) / 86400.0 + static_cast<double>(kDays2000);
            utc = ttSec - driftOffset(days1970);
        }
        const double fromMidnight2000 = utc + 43200.0;
        const double days = std::floor(fromMidnight2000 / 86400.0);
        auto msOfDay = static_cast<int64_t>(std::floor((fromMidnight2000 - days * 86400.0) * 1000.0));
        // Guards against floating rounding producing a full 86400000 ms day.
        if (msOfDay >= kMsPerDay)
            msOfDay = kMsPerDay - 1;
        return fromDaysAndMs(static_cast<int64_t>(days) + kDays2000, msOfDay);
    }
    // Searches downward from the latest step. Because tt2000 is at least tt[0] here, the loop
    // stops at index 0 at the latest.
    size_t i = kLeaps.size() - 1;
    while (tt2000 < kLeapStarts.tt[i])
        --i;
    // The second before the next step is an inserted leap second (23:59:60).
    const bool inLeap = i + 1 < kLeaps.size() && tt2000 >= kLeapStarts.tt[i + 1] - kNsPerSec;
    // The 128-bit arithmetic keeps the subtraction from overflowing near the int64 limits. The
    // result is UTC nanoseconds from 2000-01-01T00:00:00. During the leap second one more second
    // is removed, so the value reads as 23:59:59 and the seconds field is then set to 60.
    __int128 ns = static_cast<__int128>(tt2000) - static_cast<__int128>(kLeaps[i].taiMinusUtc) * kNsPerSec
                  - kTTMinusTAI_ns + static_cast<__int128>(43200) * kNsPerSec;
    if (inLeap)
        ns -= kNsPerSec;
    const __int128 nsPerDay = static_cast<__int128>(86400) * kNsPerSec;
    __int128 days = ns / nsPerDay;
    __int128 rem = ns % nsPerDay;
    // Turns truncating division into floor division, so instants before 2000 get the right day and
    // a non-negative remainder.
    if (rem < 0) {
        rem += nsPerDay;
        --days;
    }
    DateTime t = fromDaysAndMs(static_cast<int64_t>(days) + kDays2000, static_cast<int64_t>(rem / 1000000));
    if (inLeap)
        t.second = 60;
    // Only the upper limit is clamped here. Values from before 1972 take the other branch and
    // return earlier.
    if (t.year > 9999)
        return lastRepresentable();
    return t;
}

double toEpochMs(const DateTime& t)
{
    const int64_t days = daysFromCivil(t.year, t.month, t.day) + kDaysYear0To1970;
    // The fields are added as plain counts, so second 60 carries into the next minute.
    return static_cast<double>(days * kMsPerDay + t.hour * 3600000LL + t.minute * 60000LL
                               + t.second * 1000LL + t.msec);
}

double epoch16ToEpochMs(double seconds, double picoseconds)
{
    if (seconds <= -1e31 || picoseconds <= -1e31)
        return -1e31;
    // Picoseconds divided by 1e9 give milliseconds. Only the fill value is passed through
    // unchanged; other negative values are converted arithmetically.
    return seconds * 1000.0 + picoseconds / 1e9;
}

double tt2000ToEpochMs(int64_t tt2000)
{
    // The pad value is not caught here: it breaks down to 0000-01-01 and so converts to 0.
    if (tt2000 == std::numeric_limits<int64_t>::min())
        return -1e31;
    return toEpochMs(breakdownTT2000(tt2000));
}

std::string isoText(const DateTime& t)
{
    char buf[64];
    // The year has no zero padding, so year 0 prints as "0-01-01T00:00:00.000Z".
    std::snprintf(buf, sizeof buf, "%lld-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<long long>(t.year),
                  t.month, t.day, t.hour, t.minute, t.second, t.msec);
    return buf;
}

}  // namespace cdf
