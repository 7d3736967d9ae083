#pragma once
// Calendar breakdown of the three CDF time types: CDF_EPOCH (milliseconds since
// 0000-01-01T00:00:00), CDF_EPOCH16 (seconds since then plus picoseconds) and
// CDF_TIME_TT2000 (nanoseconds of Terrestrial Time since 2000-01-01T12:00:00, leap seconds
// counted, from a built-in leap-second table).
#include <cstdint>
#include <string>

namespace cdf {

struct DateTime {
    int64_t year = 0;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
};

DateTime breakdownEpoch(double epochMs);
DateTime breakdownEpoch16(double seconds, double picoseconds);
DateTime breakdownTT2000(int64_t tt2000);

// The same instant as CDF_EPOCH milliseconds (a leap second reads as the next day's start).
double toEpochMs(const DateTime& t);
double epoch16ToEpochMs(double seconds, double picoseconds);
double tt2000ToEpochMs(int64_t tt2000);

// "YYYY-MM-DDThh:mm:ss.mmmZ"
std::string isoText(const DateTime& t);

// Days from 1970-01-01 to a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d);
void civilFromDays(int64_t z, int64_t& y, int& m, int& d);

}  // namespace cdf
