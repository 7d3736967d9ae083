/*
 * Parses the archive's ISO time texts into calendar fields, seconds of day and decimal days, and
 * builds ISO texts again. qTimeToDec checks the fixed layout, takes year, month and day through
 * date_extr, turns them into a day of year with daytodoy and adds the seconds from time_to_tis.
 * generateDateTime goes the other way: it reads the seconds of day from a time text, places an
 * azimuth bin inside a spin with procAzi, and prints the bin centre through MilliToStr, moving the
 * date when the centre leaves the day. Fixed-width fields are read by bounded scans, so a short
 * text gives 0 for the missing field.
 */
#include "timeutil.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Day counts of a common year; monthLength adds February's leap day.
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int monthLength(int year, int month)
{
    // `month` must be 1..12, since it indexes kMonthDays directly.
    if (month == 2 && maxDaysInYear(year) == 366)
        return 29;
    return kMonthDays[month - 1];
}

// Bounded view of a C text: at most `max` characters from `pos`, fewer when the text ends.
std::size_t boundedLength(const char* s, std::size_t pos, std::size_t max)
{
    // Example: "12:3" with pos 3 and max 2 checks s[0..2] for a terminator, finds none, then
    // counts only '3' before the end, giving 1.
    if (!s)
        return 0;
    // Do not read past the terminator when the text is shorter than pos.
    for (std::size_t i = 0; i < pos; ++i)
        if (s[i] == '\0')
            return 0;
    std::size_t n = 0;
    while (n < max && s[pos + n] != '\0')
        ++n;
    return n;
}

// Leading decimal integer of s[0..n), as atoi reads it (blanks, optional sign); 0 if none.
int leadingInt(const char* s, std::size_t n)
{
    // Examples: " -7x" gives -7, "ab" and "" give 0.
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    // A lone sign with no digits after it still gives 0.
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9' && v < 1000000000LL) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    return int(negative ? -v : v);
}

// Leading decimal number of s[0..n), as atof reads it but with "." whatever the locale.
double leadingDouble(const char* s, std::size_t n)
{
    // Example: " +12.5xyz" gives 12.5; text that does not start with a number gives 0.0.
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    // fast_float's from_chars takes no leading '+', so it is skipped here first.
    if (i < n && s[i] == '+')
        ++i;
    double v = 0.0;
    auto r = fast_float::from_chars(s + i, s + n, v);
    if (r.ptr == s + i)
        return 0.0;
    return v;
}

int fieldInt(const char* s, std::size_t pos, std::size_t len)
{
    // n is 0 when the text ends before pos, so a short text gives 0 instead of a read past its
    // end.
    std::size_t n = boundedLength(s, pos, len);
    return n ? leadingInt(s + pos, n) : 0;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Matches \d\d\d\d-\d\d-\d\dT\d\d:\d\d:\d\d.\d\d\d at position 0 ("." any character).
bool matchesIsoTime(const QString& in)
{
    static const char kPattern[] = "dddd-dd-ddTdd:dd:dd.ddd";
    const int n = int(sizeof kPattern) - 1;
    // Only the first 23 characters are checked, so the trailing "Z" or any other tail is accepted.
    if (in.size() < n)
        return false;
    for (int i = 0; i < n; ++i) {
        const QChar c = in.at(i);
        const char p = kPattern[i];
        if (p == 'd') {
            if (!isDigit(c))
                return false;
        } else if (p != '.' && c != QLatin1Char(p)) {
            return false;
        }
    }
    return true;
}

} // namespace

int maxDaysInYear(int year)
{
    if ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)
        return 366;
    return 365;
}

double timeToDec(int year, int doy, int time)
{
    // Days of the whole years 2000 .. year-1 (none for years before 2000).
    long long days = 0;
    // Example: year 2001 gives 365 + (485 - 484) = 366 days, because 2000 is a leap year; with doy
    // 1 and time 0 the result is 367.0.
    if (year > 2000) {
        const auto leapsBefore = [](long long y) { return y / 4 - y / 100 + y / 400; };
        const long long last = year - 1;
        days = 365LL * (year - 2000) + (leapsBefore(last) - leapsBefore(1999));
    }
    // `time` is milliseconds of the day, so 43200000 adds 0.5.
    return double(days + doy) + time / 86400000.0;
}

double qTimeToDec(const QString& in)
{
    // Example: "2004-01-01T12:00:00.000Z" gives year 2004, doy 1 and 43200000 ms, so 1461 + 1 +
    // 0.5 = 1462.5.
    if (!matchesIsoTime(in))
        return kBadDecimalDay;
    const QByteArray date = in.left(10).toLatin1();
    // Twelve characters from index 11: "hh:mm:ss.mmm".
    const QByteArray time = in.mid(11, 12).toLatin1();
    const int year = date_extr(date.constData(), 0);
    const int month = date_extr(date.constData(), 1);
    const int day = date_extr(date.constData(), 2);
    const int doy = daytodoy(year, month, day);
    const double tis = time_to_tis(time.constData());
    // Rounded to whole milliseconds, since timeToDec takes an integer time.
    const int milli = int(tis * 1000.0 + 0.5);
    return timeToDec(year, doy, milli);
}

int date_extr(const char* date, int iwhich)
{
    // Fixed offsets of "yyyy-MM-dd": 1 gives the month, 2 the day and any other value the year.
    // Example: "2004-03-15" gives 2004, 3 and 15.
    if (iwhich == 1)
        return fieldInt(date, 5, 2);
    if (iwhich == 2)
        return fieldInt(date, 8, 2);
    return fieldInt(date, 0, 4);
}

double time_to_tis(const char* timein)
{
    // Example: "12:34:56.789" gives 12*3600 + 34*60 + 56.789 = 45296.789 seconds.
    const double hours = fieldInt(timein, 0, 2);
    const double minutes = fieldInt(timein, 3, 2);
    // Seconds are read from at most six characters at index 6, so a fraction finer than
    // milliseconds is cut off.
    const std::size_t n = boundedLength(timein, 6, 6);
    const double seconds = n ? leadingDouble(timein + 6, n) : 0.0;
    return minutes * 60.0 + seconds + hours * 3600.0;
}

QDate toQDate(const QString& in)
{
    // A field that is not a number reads as 0, which makes the returned QDate invalid.
    const int year = in.mid(0, 4).toInt();
    const int month = in.mid(5, 2).toInt();
    const int day = in.mid(8, 2).toInt();
    return QDate(year, month, day);
}

// iwhich 1 returns the day of month, any other value the month. Example: 2004 with doy 60 stops at
// February, since 31 + 29 = 60, and gives day 29.
int doytoday(int year, int doy, int iwhich)
{
    int month = 0;
    int day = 0;
    // A day of year of 0 or less is passed through as January's day, unchanged.
    if (doy <= 0) {
        month = 1;
        day = doy;
    } else {
        int total = 0;
        for (int m = 1; m <= 12; ++m) {
            const int len = monthLength(year, m);
            // A doy past the year's end never matches, so month and day stay 0.
            if (doy <= total + len) {
                month = m;
                day = doy - total;
                break;
            }
            total += len;
        }
    }
    return iwhich == 1 ? day : month;
}

int daytodoy(int year, int month, int day)
{
    // Example: 2004, March 1 gives 1 + 31 + 29 = 61; a month of 1 or less adds nothing.
    int doy = day;
    // Months beyond December add only the twelve real months.
    const int last = month - 1 < 12 ? month - 1 : 12;
    for (int m = 1; m <= last; ++m)
        doy += monthLength(year, m);
    return doy;
}

bool timeDateOverlapCheck(const QString&, const QString&, const QString&, const QString&)
{
    return true;
}

void getSpinStartEnd(const QString& timeDateOrlix, double time_tags_DeltaLower,
                     double time_tags_DeltaUpper, double* spinStart, double* spinEnd)
{
    // The deltas are seconds, turned into days by dividing by 86400 so that they fit the
    // decimal-day centre.
    const double centre = qTimeToDec(timeDateOrlix);
    // A malformed time text gives kBadDecimalDay for both ends.
    if (centre == kBadDecimalDay) {
        *spinStart = kBadDecimalDay;
        *spinEnd = kBadDecimalDay;
        return;
    }
    *spinStart = centre - time_tags_DeltaLower / 86400.0;
    *spinEnd = centre + time_tags_DeltaUpper / 86400.0;
}

// Writes numBins + 1 edges, so `array` needs that many slots. Example: begin 0, end 1, 4 bins
// gives 0, 0.25, 0.5, 0.75, 1.
void setAzimuthTimes(double timeBegin, double timeEnd, int numBins, double* array)
{
    if (numBins < 0)
        return;
    for (int i = 0; i < numBins; ++i)
        array[i] = i * (timeEnd - timeBegin) / numBins + timeBegin;
    // The last edge is set exactly rather than computed, so no rounding error creeps in.
    array[numBins] = timeEnd;
}

void MilliToStr(char* str, double secs)
{
    // Adding 0.5 before truncation rounds to the nearest millisecond.
    double scaled = secs * 1000.0 + 0.5;
    // Keep the integer conversion defined for absurd inputs.
    if (!(std::fabs(scaled) < 9.0e15))
        scaled = 0.0;
    const long long total = (long long)scaled;
    // Example: 3723.4567 s rounds to 3723457 ms, which splits into 1 h, 2 min, 3 s and 457 ms,
    // giving "01:02:03.457".
    const long long hours = total / 3600000;
    long long rest = total % 3600000;
    const long long minutes = rest / 60000;
    rest %= 60000;
    const long long seconds = rest / 1000;
    const long long milli = rest % 1000;
    // Format in full, then hand over at most 12 characters and the terminator.
    char text[96];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", hours, minutes, seconds,
                  milli);
    // From 100 hours on the text is 13 characters or more and is cut to 12.
    const std::size_t n = std::min<std::size_t>(std::strlen(text), 12);
    std::memcpy(str, text, n);
    str[n] = '\0';
}

double procAzi(double tis, double in, int spos, double spinDuration, int sensor)
{
    // spos is scaled by 360/16384 degrees per step. Example: spos 0, in 0 and sensor 1 give 56.2
    // degrees.
    double angle = 26.2 - spos * 360.0 / 16384.0 + 30.0 + in;
    if (sensor == 0)
        angle += 180.0;
    // One correction each way brings angles from -360 to 720 back into 0..360.
    if (angle > 360.0)
        angle -= 360.0;
    if (angle < 0.0)
        angle += 360.0;
    // The angle becomes a fraction of the spin. Example: 56.2 degrees with a 4 s spin adds 0.6244
    // s to tis.
    return tis + angle * spinDuration / 360.0;
}

void generateDateTime(const QString& in, float inLow, float inUpp, int spos, float aziCentre,
                      float aziLow, float aziUpp, QString* out, float* outLow, float* outUpp,
                      int sensor)
{
    const QByteArray timeText = in.mid(11, 12).toLatin1();
    const double tis = time_to_tis(timeText.constData());
    // inLow and inUpp are the seconds before and after the tag, so the spin starts inLow before it
    // and lasts their sum.
    const double spinStart = tis - double(inLow);
    const double spinDuration = double(inLow) + double(inUpp);
    const double begin = procAzi(spinStart, double(aziCentre) - double(aziLow), spos,
                                 spinDuration, sensor);
    double end = procAzi(spinStart, double(aziCentre) + double(aziUpp), spos, spinDuration,
                         sensor);
    // A bin across the 360-degree wrap: its upper edge lies in the next turn.
    if (end < begin)
        end += spinDuration;
    // The centre sits a fifteenth of the bin width past the midpoint. Example: begin 10, end 11.5
    // gives 10.85, so outLow is 0.85 and outUpp 0.65.
    double centre = (end + begin) / 2.0 + (end - begin) / 15.0;
    *outLow = float(centre - begin);
    *outUpp = float(end - centre);

    // Carry a centre before or after midnight into the neighbouring day.
    QString dateText = in.left(10);
    const QDate date = toQDate(in);
    if (date.isValid() && std::isfinite(centre) && std::fabs(centre) < 1.0e12) {
        // Decided on the rounded milliseconds that MilliToStr prints.
        const double milli = std::trunc(centre * 1000.0 + 0.5);
        const double dayShift = std::floor(milli / 86400000.0);
        // The range limit keeps the qint64 conversion and addDays within bounds.
        if (dayShift != 0.0 && std::fabs(dayShift) < 1.0e6) {
            centre -= dayShift * 86400.0;
            dateText = date.addDays(qint64(dayShift)).toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    // Thirteen characters, matching what MilliToStr writes at most.
    char clock[13];
    MilliToStr(clock, centre);
    *out = QStringLiteral("%1T%2Z").arg(dateText, QString::fromLatin1(clock));
}

void generateMergedAzimuthList(const double* array1, const double* array2, int bins1, int bins2,
                               double* array3, int* arrayList)
{
    int i = 0, j = 0, k = 0;
    // Merges two ascending arrays; array3 and arrayList need bins1 + bins2 slots, and arrayList
    // records whether each value came from array 1 or 2.
    while (i < bins1 || j < bins2) {
        // On equal values array1 goes first. Example: [1,3] and [2,3] give 1,2,3,3 with sources
        // 1,2,1,2.
        if (j >= bins2 || (i < bins1 && array1[i] <= array2[j])) {
            array3[k] = array1[i++];
            arrayList[k++] = 1;
        } else {
            array3[k] = array2[j++];
            arrayList[k++] = 2;
        }
    }
}

QString extract_us(const QString& in, int i)
{
    // Empty parts are dropped, so "a__b" at index 1 gives "b"; an index out of range gives an
    // empty string.
    const QStringList parts = in.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (i < 0 || i >= parts.size())
        return QString();
    return parts.at(i);
}
