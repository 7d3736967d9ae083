#pragma once
// The one way to read an archive data file: picks the CEF or the CDF reader by the file
// name's extension on open and forwards every later call to it.
#include "readcdf.h"
#include "readcef.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ReadFile {
public:
    ReadFile();
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    int open(const QString& userFileName);
    // Same, with the path as the bytes the file system knows it by (any bytes, not only
    // valid text). Only a regular file opens; a FIFO, a device or a folder gives -100.
    int openNative(const QByteArray& path);
    // True when the last record read met the end of a CEF file inside a record (a cut file).
    bool endedInsideRecord() const;
    int readHeader();
    int getNumVariables();
    QString getVariableName(int index);
    QString getVariableUnits(int index);
    QString getVariableProperty(int index);
    QString getPARAMETER_TYPE(int index);
    int getVariableDimension(int index);
    int getVariableSize(int index, int inIndex);
    int getVariableType(int index);
    double getVariableFill(int index);
    QString getTimeBegin();
    QString getTimeEnd();
    QString getDATASET_ID();
    QString getDATASET_TITLE();
    QString getLOGICAL_SOURCE();
    QString getGlobalAttr(const QString& what);
    QString getVariableAttr(int index, const QString& what);
    int readRecord(bool dU);
    int getDataValue(int index, short* ptr);
    int getDataValue(int index, int* ptr);
    int getDataValue(int index, float* ptr);
    int getDataValue(int index, double* ptr);
    int getDataValue(int index, QString* ptr);
    int getDataEpoch(int index, QString* ptr);
    int getDataValueDelta(int index, int which, float* ptr);
    // Closes the file and destroys the reader behind it.
    void close();

    // 333 when the CEF reader was chosen, 444 for the CDF reader, 0 before a reader exists.
    int fileType() const { return thisFileType; }

private:
    int thisFileType = 0;
    std::unique_ptr<ReadCef> fileCef;
    std::unique_ptr<ReadCdf> fileCdf;
};
