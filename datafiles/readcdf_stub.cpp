// Temporary: every CDF file fails to open until the format reader lands.
#include "readcdf.h"
ReadCdf::ReadCdf() = default;
ReadCdf::~ReadCdf() = default;
// Every file name fails with -100, the failure code ReadCef's open also returns.
int ReadCdf::open(const QString&) { return -100; }
int ReadCdf::readHeader() { return -100; }
int ReadCdf::getNumVariables() { return 0; }
QString ReadCdf::getVariableName(int) { return {}; }
QString ReadCdf::getVariableUnits(int) { return {}; }
QString ReadCdf::getVariableProperty(int) { return {}; }
// "NULL" is the text ReadCef gives for a variable it does not know, so callers see no parameter
// type here either.
QString ReadCdf::getPARAMETER_TYPE(int) { return QStringLiteral("NULL"); }
int ReadCdf::getVariableDimension(int) { return -100; }
// -1 is what ReadCef reports as the size of an unknown variable.
int ReadCdf::getVariableSize(int, int) { return -1; }
int ReadCdf::getVariableType(int) { return -100; }
double ReadCdf::getVariableFill(int) { return -100.0; }
QString ReadCdf::getTimeBegin() { return {}; }
QString ReadCdf::getTimeEnd() { return {}; }
QString ReadCdf::getDATASET_ID() { return {}; }
QString ReadCdf::getDATASET_TITLE() { return {}; }
QString ReadCdf::getLOGICAL_SOURCE() { return {}; }
QString ReadCdf::getGlobalAttr(const QString&) { return {}; }
QString ReadCdf::getVariableAttr(int, const QString&) { return {}; }
int ReadCdf::readRecord() { return -100; }
int ReadCdf::getDataValue(int, short*) { return -100; }
int ReadCdf::getDataValue(int, int*) { return -100; }
int ReadCdf::getDataValue(int, float*) { return -100; }
int ReadCdf::getDataValue(int, double*) { return -100; }
int ReadCdf::getDataValue(int, QString*) { return -100; }
int ReadCdf::getEpochValue(int, QString*) { return -100; }
int ReadCdf::getDataValueDelta(int, int, float*) { return -100; }
int ReadCdf::getVariableNumber(const QString&) { return -100; }
// Nothing to release: no file is ever held.
void ReadCdf::close() {}
