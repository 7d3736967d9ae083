#pragma once
// Binary records of a CDF file and the one loader that reads them.
// Record headers and descriptor fields are always big-endian; offsets are 64-bit in
// version 3 files and 32-bit in version 2 files. Values (attribute entries, variable data)
// follow the file's data encoding and are not touched here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cdf {

// Data type codes as stored in the file.
enum DataType : int32_t {
    kInt1 = 1, kInt2 = 2, kInt4 = 4, kInt8 = 8,
    kUInt1 = 11, kUInt2 = 12, kUInt4 = 14,
    kReal4 = 21, kReal8 = 22,
    kEpoch = 31, kEpoch16 = 32, kTimeTT2000 = 33,
    kByte = 41, kFloat = 44, kDouble = 45,
    kChar = 51, kUChar = 52,
};
// Bytes of one element of a data type; 0 for an unknown type.
int dataTypeSize(int32_t type);
bool isCharType(int32_t type);

// Record type codes.
enum RecordType : int32_t {
    kCDR = 1, kGDR = 2, krVDR = 3, kADR = 4, kAgrEDR = 5, kVXR = 6, kVVR = 7,
    kzVDR = 8, kAzEDR = 9, kCCR = 10, kCPR = 11, kSPR = 12, kCVVR = 13, kUIR = -1,
};

// Layout variant of a file, fixed by its magic number and CDR.
struct Layout {
    bool wideOffsets = true;   // version 3: 64-bit offsets and record sizes
    int nameLength = 256;      // 256 in version 3, 64 in version 2
    bool vdrPad128 = false;    // versions up to 2.4 carry 128 reserved bytes in each VDR
};

// Bytes of a file held elsewhere (on disk, read as needed).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // `n` bytes at `pos`, valid until the next call; nullptr when they cannot all be read (the
    // file ended early or shrank).
    virtual const uint8_t* view(uint64_t pos, size_t n) const = 0;
};

// Bounds-checked big-endian cursor over a byte buffer or a byte source; every record is read
// through it.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, Layout layout)
        : data_(data), size_(size), layout_(layout) {}
    ByteReader(const ByteSource& source, Layout layout)
        : source_(&source), size_(static_cast<size_t>(source.size())), layout_(layout) {}
    bool seek(int64_t pos);
    bool i32(int32_t& v);
    bool i64(int64_t& v);
    bool offset(int64_t& v);   // 4 or 8 bytes by layout, sign-extended
    bool skip(size_t n);
    bool name(std::string& v); // fixed-length NUL-padded text of layout.nameLength
    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    const Layout& layout() const { return layout_; }

private:
    // `n` bytes at the cursor (checked against the size), nullptr when they cannot be read.
    const uint8_t* bytes(size_t n) const;

    const uint8_t* data_ = nullptr;
    const ByteSource* source_ = nullptr;
    size_t size_;
    size_t pos_ = 0;
    Layout layout_;
};

struct RecordHeader {
    int64_t recordSize = 0;
    int32_t recordType = 0;
    int64_t start = 0;       // offset of the record in the buffer
    int64_t bodyOffset = 0;  // offset just past the header
};

struct CDR {
    RecordHeader h;
    int64_t gdrOffset = 0;
    int32_t version = 0, release = 0, encoding = 0, flags = 0;
    int32_t rfuA = 0, rfuB = 0, increment = 0, identifier = 0, rfuE = 0;
};

struct GDR {
    RecordHeader h;
    int64_t rVdrHead = 0, zVdrHead = 0, adrHead = 0, eof = 0;
    int32_t nrVars = 0, numAttr = 0, rMaxRec = -1, rNumDims = 0, nzVars = 0;
    int64_t uirHead = 0;
    int32_t rfuC = 0, leapSecondLastUpdated = 0, rfuE = 0;
    std::vector<int32_t> rDimSizes;
};

struct ADR {
    RecordHeader h;
    int64_t adrNext = 0, agrEdrHead = 0;
    int32_t scope = 0, num = 0, nGrEntries = 0, maxGrEntry = -1, rfuA = 0;
    int64_t azEdrHead = 0;
    int32_t nZEntries = 0, maxZEntry = -1, rfuE = 0;
    std::string name;
};

struct AEDR {
    RecordHeader h;
    int64_t aedrNext = 0;
    int32_t attrNum = 0, dataType = 0, num = 0, numElems = 0, numStrings = 0;
    int32_t rfB = 0, rfC = 0, rfD = 0, rfE = 0;
    int64_t valueOffset = 0;  // where the entry's values start
    int64_t valueSize = 0;    // numElems times the element size, checked to lie in the record
};

struct VDR {
    RecordHeader h;
    int64_t vdrNext = 0;
    int32_t dataType = 0, maxRec = -1;
    int64_t vxrHead = 0, vxrTail = 0;
    int32_t flags = 0, sRecords = 0, rfuB = 0, rfuC = 0, rfuF = 0, numElems = 0, num = 0;
    int64_t cprOrSprOffset = 0;
    int32_t blockingFactor = 0;
    std::string name;
    int32_t zNumDims = 0;                // zVDR only
    std::vector<int32_t> zDimSizes;      // zVDR only
    std::vector<int32_t> dimVarys;       // one per dimension (rVDR: the GDR's rNumDims)
    int64_t padOffset = -1;              // where the pad value starts, when flagged
};

struct VXR {
    RecordHeader h;
    int64_t vxrNext = 0;
    int32_t nEntries = 0, nUsedEntries = 0;
    std::vector<int32_t> first, last;
    std::vector<int64_t> offset;
};

struct VVR {
    RecordHeader h;
    int64_t dataOffset = 0, dataSize = 0;
};

struct CVVR {
    RecordHeader h;
    int32_t rfuA = 0;
    int64_t cSize = 0;
    int64_t dataOffset = 0;
};

struct CCR {
    RecordHeader h;
    int64_t cprOffset = 0, uSize = 0;
    int32_t rfuA = 0;
    int64_t dataOffset = 0, dataSize = 0;
};

struct CPR {
    RecordHeader h;
    int32_t cType = 0, rfuA = 0, pCount = 0;
    std::vector<int32_t> cParms;
};

// Each loader reads the record at `at`, checks its type and that every field lies inside
// both the record and the buffer, and answers false otherwise.
bool readHeader(ByteReader& r, int64_t at, RecordHeader& h);
bool load(ByteReader& r, int64_t at, CDR& rec);
bool load(ByteReader& r, int64_t at, GDR& rec);
bool load(ByteReader& r, int64_t at, ADR& rec);
bool load(ByteReader& r, int64_t at, AEDR& rec);   // AgrEDR or AzEDR
bool load(ByteReader& r, int64_t at, VDR& rec, int32_t rNumDims);  // rVDR or zVDR
bool load(ByteReader& r, int64_t at, VXR& rec);
bool load(ByteReader& r, int64_t at, VVR& rec);
bool load(ByteReader& r, int64_t at, CVVR& rec);
bool load(ByteReader& r, int64_t at, CCR& rec);
bool load(ByteReader& r, int64_t at, CPR& rec);

// Most dimensions a variable may have.
inline constexpr int kMaxDims = 10;

}  // namespace cdf
