#pragma once
// Writes one uncompressed single-file CDF (version 3, little-endian data) with zVariables,
// global text attributes and variable attributes, after the published CDF internal format:
// magic numbers, CDR, GDR, the attributes (ADR with their AEDRs), then per zVariable its VDR,
// one VXR and one VVR holding every record.
//
// Records are collected in memory and the file is written by save(). Values are passed in
// host order with the last dimension varying fastest; a column-major file stores them with
// the first dimension varying fastest.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "cdfrecords.h"

namespace vzcdf {

// The reader's data type codes and element sizes.
using enum cdf::DataType;
using cdf::dataTypeSize;

// CDF_EPOCH (milliseconds since 0000-01-01T00:00:00) of a time in milliseconds since 1970.
double epochOf(int64_t unixMs);
// CDF_EPOCH16 (seconds since 0000-01-01, picoseconds) of a time in milliseconds since 1970.
void epoch16Of(int64_t unixMs, double out[2]);

class Writer {
public:
    explicit Writer(bool rowMajor = true) : rowMajor_(rowMajor) {}

    void globalText(const std::string& name, const std::string& text);
    // A zVariable; returns its number.
    int addVariable(const std::string& name, int32_t dataType, const std::vector<int32_t>& dims);
    // An entry of a variable attribute: characters, or `count` values of `dataType`.
    void variableText(int var, const std::string& attr, const std::string& text);
    void variableValues(int var, const std::string& attr, int32_t dataType, const void* values, int32_t count);

    // Values in one record of a variable, and the next record of it (values of that many).
    std::size_t valuesPerRecord(int var) const;
    void append(int var, const void* values);

    // Writes the file; false with a reason in `error` when it cannot be written.
    bool save(const QString& path, QString* error) const;

private:
    struct Entry {
        int32_t num = 0;
        int32_t dataType = kChar;
        int32_t numElems = 0;
        std::vector<uint8_t> bytes;
    };
    struct Attr {
        std::string name;
        bool global = false;
        std::vector<Entry> entries;
    };
    struct Var {
        std::string name;
        int32_t dataType = kFloat;
        std::vector<int32_t> dims;
        int32_t records = 0;
        std::vector<uint8_t> data;
    };
    Attr& attribute(const std::string& name, bool global);
    void storeColumnMajor(const Var& v, const uint8_t* in, uint8_t* out) const;

    bool rowMajor_;
    std::vector<Attr> attrs_;
    std::vector<Var> vars_;
};

}  // namespace vzcdf
