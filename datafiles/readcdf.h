#pragma once
// Reader of one CDF file, answering the same reader interface as ReadCef.
// (Placeholder interface: the CDF format reader fills in the implementation.)
#include "metadata.h"

#include <QString>
#include <QStringList>

class ReadCdf {
public:
    ReadCdf();
    ~ReadCdf();
    ReadCdf(const ReadCdf&) = delete;
    ReadCdf& operator=(const ReadCdf&) = delete;

    int open(const QString& fileName);
    int readHeader();
    int getNumVariables();
    QString getVariableName(int i);
    QString getVariableUnits(int i);
    QString getVariableProperty(int i);
    QString getPARAMETER_TYPE(int i);
    int getVariableDimension(int i);
    int getVariableSize(int i, int dim);
    int getVariableType(int i);
    double getVariableFill(int i);
    QString getTimeBegin();
    QString getTimeEnd();
    QString getDATASET_ID();
    QString getDATASET_TITLE();
    QString getLOGICAL_SOURCE();
    QString getGlobalAttr(const QString& name);
    QString getVariableAttr(int i, const QString& name);
    int readRecord();
    int getDataValue(int i, short* ptr);
    int getDataValue(int i, int* ptr);
    int getDataValue(int i, float* ptr);
    int getDataValue(int i, double* ptr);
    int getDataValue(int i, QString* ptr);
    int getEpochValue(int i, QString* ptr);
    int getDataValueDelta(int i, int which, float* ptr);
    int getVariableNumber(const QString& name);
    void close();
};
