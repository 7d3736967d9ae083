#pragma once
// Time and calendar helpers. Instants travel as ISO texts (2004-01-01T12:34:56.789Z);
// arithmetic uses decimal days in which 2000-01-01T00:00:00 is 1.0.
#include <QDate>
#include <QString>

// Decimal day standing for a time text that does not match the archive's ISO form.
inline constexpr double kBadDecimalDay = -100.0;

int maxDaysInYear(int year);
double timeToDec(int year, int doy, int time);
double qTimeToDec(const QString& in);
int date_extr(const char* date, int iwhich);
double time_to_tis(const char* timein);
QDate toQDate(const QString& in);
int doytoday(int year, int doy, int iwhich);
int daytodoy(int year, int month, int day);
bool timeDateOverlapCheck(const QString& start1, const QString& end1, const QString& start2,
                          const QString& end2);
void getSpinStartEnd(const QString& timeDateOrlix, double time_tags_DeltaLower,
                     double time_tags_DeltaUpper, double* spinStart, double* spinEnd);
void setAzimuthTimes(double timeBegin, double timeEnd, int numBins, double* array);
// Writes hh:mm:ss.mmm; `str` holds at least 13 characters and is never written past them.
void MilliToStr(char* str, double secs);
double procAzi(double tis, double in, int spos, double spinDuration, int sensor);
void generateDateTime(const QString& in, float inLow, float inUpp, int spos, float aziCentre,
                      float aziLow, float aziUpp, QString* out, float* outLow, float* outUpp,
                      int sensor);
void generateMergedAzimuthList(const double* array1, const double* array2, int bins1, int bins2,
                               double* array3, int* arrayList);
QString extract_us(const QString& in, int i);
