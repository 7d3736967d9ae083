#pragma once
// Reader of one CDF file, answering the same reader interface as ReadCef: the file's
// global metadata, its zVariables with names, sizes, value types and attribute texts, the
// time span of zVariable 0, and record by record the values of any zVariable.
#include "metadata.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cdf {
class File;
struct Entry;
struct Variable;
}

class ReadCdf {
public:
    ReadCdf();
    ~ReadCdf();
    ReadCdf(const ReadCdf&) = delete;
    ReadCdf& operator=(const ReadCdf&) = delete;

    int open(const QString& fileName);
    // Same, on an open descriptor that the reader takes over and closes.
    int openFd(int fd);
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

    // A copy of the current record's stored bytes of some variables. Its values are read
    // through the const overloads below, which touch only the file's layout: they may run on
    // other threads while the reader moves on to later records.
    struct Record {
        std::vector<int> variables;                 // variable numbers copied, ascending
        std::vector<std::vector<uint8_t>> stored;   // their bytes; empty when not stored
        // Room for values that need reordering, kept for the next read of this copy (a copy is
        // read by one thread at a time).
        mutable std::vector<uint8_t> scratch;
    };
    // Copies the listed variables (ascending, each once); false when no record is current.
    bool copyRecord(const std::vector<int>& variables, Record& out) const;
    int getDataValue(const Record& record, int i, int* ptr) const;
    int getDataValue(const Record& record, int i, float* ptr) const;
    int getDataValue(const Record& record, int i, double* ptr) const;

private:
    int readVariableMeta(int i);
    void expandLabels();
    QString labelsOf(int j);
    QString entryText(const cdf::Entry& e, size_t maxChars = 0) const;
    QString entryNumbers(const cdf::Entry& e, bool firstOnly) const;
    const cdf::Variable* variable(int i) const;
    template <class T>
    int readValues(int i, T* ptr);
    template <class T>
    int copiedValues(const Record& record, int i, T* ptr) const;

    std::unique_ptr<cdf::File> file;
    int status = 0;                 // 0 after a successful open
    int numVariables = 0;
    int maxRecordsZ = -1;
    int64_t iCurrentDataRecord = -1;  // wide: one step past the last record number cannot overflow
    QString qDATASET_ID;
    QString qLOGICAL_SOURCE;
    QString qDATASET_TITLE;
    QString timeFileBegin;
    QString timeFileEnd;
    QStringList variableNames;
    QStringList iSizes;
    QStringList variableTypes;
    QStringList variableFills;
    QStringList variableUnits;
    QStringList variableDimension;
    QStringList variableProperty;
    QStringList variableParameterType;
    std::array<variableMetaData, kMaxVariables> varMetaData{};
    globalMetaData varGlobalData;
    std::vector<uint8_t> epochBytes;  // reused by getEpochValue
    std::string chars;                // reused by the text reads
};
