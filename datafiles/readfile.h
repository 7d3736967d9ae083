#pragma once
// The one way to read an archive data file: picks the CEF or the CDF reader by the file
// name's extension on open and forwards every later call to it.
#include "readcdf.h"
#include "readcef.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ReadFile;

// The header facts value reads need (variable count, dimensions and sizes), taken once from an
// open reader and shared by its record copies.
struct RecordLayout {
    int numVariables = -1;
    std::vector<int> dims;                // per variable
    std::vector<std::vector<int>> sizes;  // per variable, one entry per dimension
};

// A copy of a reader's current record whose values can be read on any thread while the reader
// moves on: answers the value reads the record loaders make. The reader must stay open (its
// header is read, never changed) for as long as copies are read.
class RecordCopy {
public:
    int getNumVariables() const { return layout_ ? layout_->numVariables : -1; }
    int getVariableDimension(int index) const;
    int getVariableSize(int index, int inIndex) const;
    int getDataValue(int index, int* ptr) const;
    int getDataValue(int index, float* ptr) const;
    int getDataValue(int index, double* ptr) const;
    // The time tag of a CEF record, as ReadFile::getDataEpoch gives it; -100 for a CDF copy.
    int getDataEpoch(int index, QString* ptr) const;
    // Finds the fields of a record read with readRecordDeferred (nothing to do otherwise).
    void findFields();

private:
    friend class ReadFile;
    template <class T>
    int values(int index, T* ptr) const;
    const ReadCef* cef_ = nullptr;
    const ReadCdf* cdf_ = nullptr;
    std::shared_ptr<const RecordLayout> layout_;
    ReadCef::Record cefRecord_;
    ReadCdf::Record cdfRecord_;
};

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
    // As readRecord(true), for a record that is only copied: a CEF record on one line is not
    // split into fields here but by RecordCopy::findFields on the copy, on any thread.
    int readRecordDeferred();
    int getDataValue(int index, short* ptr);
    int getDataValue(int index, int* ptr);
    int getDataValue(int index, float* ptr);
    int getDataValue(int index, double* ptr);
    int getDataValue(int index, QString* ptr);
    int getDataEpoch(int index, QString* ptr);
    int getDataValueDelta(int index, int which, float* ptr);
    // Closes the file and destroys the reader behind it.
    void close();

    // Copies the current record into `out`: the whole record of a CEF file, the listed
    // variables (ascending) of a CDF file. False when no record is current.
    bool copyRecord(const std::vector<int>& variables, RecordCopy& out);

    // 333 when the CEF reader was chosen, 444 for the CDF reader, 0 before a reader exists.
    int fileType() const { return thisFileType; }

private:
    int thisFileType = 0;
    std::unique_ptr<ReadCef> fileCef;
    std::unique_ptr<ReadCdf> fileCdf;
    std::shared_ptr<const RecordLayout> layout;  // made by the first copyRecord
};
