#pragma once
// Reader of one CEF (Cluster Exchange Format, ASCII) file: a header of keyword lines with
// variable and META blocks, then records of comma-separated fields closed by an
// end-of-record marker. Values are kept as text and converted only when asked for.
//
// Records are streamed through one large read buffer; the current record is kept as one
// byte buffer of whitespace-free fields plus their offsets, so reading allocates nothing
// per field and memory does not grow with the file's length.
#include "metadata.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

// `str` with every run of whitespace removed, split at `sep`, empty parts dropped.
QStringList safeSplit(const QString& str, const QString& sep);

class ReadCef {
public:
    ReadCef();
    ~ReadCef();
    ReadCef(const ReadCef&) = delete;
    ReadCef& operator=(const ReadCef&) = delete;

    int open(const QString& userFileName);
    // Same, on an open descriptor that the reader takes over and closes.
    int openFd(int fd);
    int readHeader();
    void close();
    // True once a record read has met the file's end (or a read error) inside a record.
    bool endedInsideRecord() const { return cutInsideRecord; }

    int getNumVariables() const;
    QString getVariableName(int index) const;
    QString getVariableProperty(int index) const;
    QString getVariableUnits(int index) const;
    QString getPARAMETER_TYPE(int index) const;
    int getVariableDimension(int index) const;
    int getVariableSize(int index, int inIndex) const;
    int getVariableType(int index) const;
    double getVariableFill(int index) const;
    QString getTimeBegin() const;
    QString getTimeEnd() const;
    QString getDATASET_ID() const;
    QString getDATASET_TITLE() const;
    QString getLOGICAL_SOURCE() const;
    QString getGlobalAttr(const QString& what) const;
    QString getVariableAttr(int index, const QString& what) const;
    int getVariableNumber(const QString& name) const;

    int readRecord(bool updateNext);
    int getDataValue(int index, short* ptr) const;
    int getDataValue(int index, int* ptr) const;
    int getDataValue(int index, float* ptr) const;
    int getDataValue(int index, double* ptr) const;
    int getDataValue(int index, QString* ptr) const;
    int getDataValueDelta(int index, int which, float* ptr) const;

    struct Field {
        std::uint32_t begin;
        std::uint32_t length;
    };
    // A copy of the current record's field texts. Its values are read through the reader's
    // const overloads below, which touch only the header: they may run on other threads while
    // the reader moves on to later records.
    struct Record {
        std::vector<char> bytes;
        std::vector<Field> fields;
        bool fieldsPending = false;  // a line whose fields findFields has still to find
    };
    // Reads the next record as readRecord(true) does, except that the fields of a record on one
    // line are not found yet: its copy holds the line and findFields finds them (on any thread).
    int readRecordDeferred();
    // False when no record is current.
    bool copyRecord(Record& out) const;
    void findFields(Record& record) const;
    int getDataValue(const Record& record, int index, QString* ptr) const;
    int getDataValue(const Record& record, int index, int* ptr) const;
    int getDataValue(const Record& record, int index, float* ptr) const;
    int getDataValue(const Record& record, int index, double* ptr) const;

    // Longest line the reader accepts; a longer one is a read failure.
    static constexpr std::size_t kMaxLineBytes = std::size_t(64) << 20;
    // Most bytes one record (over all its lines) may hold.
    static constexpr std::size_t kMaxRecordBytes = std::size_t(256) << 20;

private:
    // What the header says about one variable block.
    struct VariableInfo {
        QString name;
        QString sizes = QStringLiteral("1");
        bool hasSizes = false;
        int type = 0;
        QString units = QStringLiteral("NULL");
        QString property = QStringLiteral("NULL");
        QString parameterType = QStringLiteral("NULL");
        bool dataInHeader = false;
        QString dataFromHeader = QStringLiteral("NULL");
        qint64 positionOffset = 0;
        qint64 elementCount = 0;
    };
    enum class LineResult { Line, End, Error };
    int opened();

    LineResult nextLine(char*& line, std::size_t& length);
    LineResult takeLine(char* base, std::size_t end, std::size_t next, char*& line,
                        std::size_t& length);
    void headerLine(const QString& line);
    void determinePositionOffsets();
    void appendLineFields(char* line, std::size_t length, int& splitFields, bool& lastHadMarker,
                          std::vector<Field>& out) const;
    bool lineEndsRecord(const char* line, std::size_t length) const;
    bool spillFields(const char* line, std::size_t firstField);
    int readRecordBody(bool deferFields);
    template <typename T, typename Convert>
    int numericValues(int index, T* ptr, Convert convert) const;
    template <typename T, typename Convert>
    int numericValuesOf(const char* base, const Field* fields, std::size_t count, int index, T* ptr,
                        Convert convert) const;
    bool validIndex(int index) const { return index >= 0 && index < iVariables; }

    QFile file;
    bool isOpen = false;
    int iVariables = 0;
    int inHeaderOrData = 0;
    bool inVariableBlock = false;
    bool droppingBlock = false;  // inside a block beyond the most variables kept
    VariableInfo pending;            // the block being read
    std::vector<VariableInfo> vars;  // entry i: i-th variable block (at most kMaxVariables)
    QString endOfRecordMarker;
    QByteArray markerBytes;
    QString timeFileBegin, timeFileEnd;
    QString qDATASET_ID, qLOGICAL_SOURCE, qDATASET_TITLE;
    variableMetaData varMetaData[kMaxVariables];
    variableMetaData spareMetaData;  // sink for attribute lines of blocks beyond the limit
    globalMetaData varGlobalData;
    int metaState[6] = {0, 0, 0, 0, 0, 0};
    int dontUpdate = -1;

    // Streaming line reader.
    std::vector<char> buffer;
    std::size_t bufBegin = 0, bufEnd = 0, scanFrom = 0;
    bool eof = false;
    bool readError = false;
    bool cutInsideRecord = false;

    // Current record: whitespace-free field texts, marker removed, each at an offset from
    // recordBase, which points into the read buffer for a one-line record and into
    // recordBytes for a record over several lines.
    const char* recordBase = nullptr;
    std::vector<char> recordBytes;
    std::size_t recordLength = 0;
    std::vector<Field> currentData;
    std::size_t deferredLength = 0;  // a record read by readRecordDeferred: its line's length
};
