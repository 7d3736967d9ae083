#pragma once
// Reader of one CDF file (versions 2.x and 3.x, either byte order, row or column majority,
// uncompressed, whole-file compressed or per-variable compressed with GZIP or RLE).
// A file on disk is read as needed with pread, through a cache of a few blocks, so memory does
// not grow with the file and a file that shrinks while it is read gives failed reads, never a
// crash. A whole-file compressed file is inflated into memory under a size cap, as are the
// compressed blocks of a variable.
// Values come back in row-major order (last dimension varying fastest) whatever the
// file's majority, with non-varying dimensions expanded to their full size.
#include "cdfrecords.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cdf {

struct Entry {
    int32_t dataType = 0;
    int32_t numElems = 0;
    const uint8_t* data = nullptr;  // numElems values in the file's byte order
    size_t size = 0;
};

struct Attribute {
    std::string name;
    int32_t num = 0;
    int32_t scope = 0;                  // 1, 3 global; 2, 4 variable
    std::map<int32_t, Entry> gEntries;  // global entries, or rVariable entries
    std::map<int32_t, Entry> zEntries;  // zVariable entries
    bool isGlobal() const { return scope == 1 || scope == 3; }
};

struct Chunk {
    int32_t first = 0, last = 0;
    bool compressed = false;
    int64_t dataOffset = 0;  // stored bytes (VVR data or CVVR compressed stream)
    int64_t dataSize = 0;
};

struct Variable {
    std::string name;
    bool isZ = true;
    int32_t num = 0;
    int32_t dataType = 0;
    int32_t numElems = 1;
    std::vector<int32_t> dims;
    std::vector<bool> dimVarys;
    bool recVary = true;
    int32_t maxRec = -1;
    int32_t compression = 0;   // 0 none, 1 RLE, 5 GZIP
    std::vector<Chunk> chunks; // sorted by first record

    size_t valueBytes = 0;     // one value: element size times numElems
    size_t values = 1;         // values per record after expansion (product of dims)
    size_t storedValues = 1;   // values per stored record (product of varying dims)
    bool needsGather = false;  // column-major multi-dimensional, or some dimension not varying

    // Last inflated block of a compressed variable.
    mutable int32_t cacheFirst = -1, cacheLast = -1;
    mutable std::vector<uint8_t> cache;
};

enum class EntryKind { Global = 1, rVariable = 2, zVariable = 3 };

// A file read with pread through a few cached blocks (least recently used is replaced).
class BlockCache : public ByteSource {
public:
    // Takes over `fd` and closes it; `size` is the file's size at opening.
    BlockCache(int fd, uint64_t size);
    ~BlockCache() override;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    uint64_t size() const override { return size_; }
    const uint8_t* view(uint64_t pos, size_t n) const override;

    static constexpr size_t kBlockBytes = size_t(1) << 20;
    static constexpr int kBlocks = 4;

private:
    struct Block {
        uint64_t start = 0;
        std::vector<uint8_t> bytes;  // as many as could be read
        uint64_t used = 0;           // last use, for replacement
    };
    int fd_;
    uint64_t size_;
    mutable std::vector<Block> blocks_;
    mutable uint64_t clock_ = 0;
};

// Bytes held in memory.
class MemoryBytes : public ByteSource {
public:
    MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    const uint8_t* view(uint64_t pos, size_t n) const override
    {
        return pos <= size_ && n <= size_ - pos ? data_ + pos : nullptr;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens and indexes a file; false with a reason in `error` when it is not a readable CDF.
    bool open(const QString& path, std::string* error = nullptr);
    // Same, from bytes held in memory (the File keeps its own copy).
    // Same, from an open file descriptor, which the File takes over and closes.
    bool openFd(int fd, std::string* error = nullptr);
    bool openBytes(const uint8_t* data, size_t size, std::string* error = nullptr);
    void close();
    bool isOpen() const { return source_ != nullptr; }

    int version() const { return version_; }
    int release() const { return release_; }
    int32_t encoding() const { return encoding_; }
    bool rowMajor() const { return rowMajor_; }
    bool bigEndianData() const { return bigEndian_; }

    const std::vector<Variable>& zVariables() const { return zVars_; }
    const std::vector<Variable>& rVariables() const { return rVars_; }
    // Number of the last record of any zVariable (rVariable), -1 when none has records.
    int32_t zMaxRec() const { return zMaxRec_; }
    int32_t rMaxRec() const { return rMaxRec_; }

    const std::vector<Attribute>& attributes() const { return attrs_; }
    // Attribute number of a name (exact match), -1 when absent.
    int attributeNumber(std::string_view name) const;
    // The entry, or nullptr when the attribute or the entry does not exist or the scope does not fit.
    const Entry* entry(EntryKind kind, int attrNum, int entryNum) const;

    // Values of one record converted to T (short, int, float, double, int64_t), row-major:
    // `out` receives v.values * numElems values. CDF_EPOCH16 and CDF_TIME_TT2000 convert to
    // CDF_EPOCH milliseconds. False for a record that is not stored, a character variable,
    // or data that cannot be read.
    template <class T>
    bool readValues(const Variable& v, int64_t record, T* out) const;
    // The stored bytes of one record (storedValues values as the file holds them), copied into
    // `out`; false as readValues for a record that is not stored.
    bool storedRecord(const Variable& v, int64_t record, std::vector<uint8_t>& out) const;
    // Values converted as readValues does, from stored bytes taken by storedRecord. Uses only
    // `scratch` and the file's layout, so copies may be converted on other threads.
    template <class T>
    bool convertStored(const Variable& v, const uint8_t* stored, T* out, std::vector<uint8_t>& scratch) const;
    // Characters of one record of a character variable (values * numElems bytes), row-major.
    bool readChars(const Variable& v, int64_t record, std::string& out) const;
    // Raw values of one record in host byte order, row-major (values * valueBytes bytes).
    bool readHostBytes(const Variable& v, int64_t record, std::vector<uint8_t>& out) const;

    // Values of an attribute entry converted to double (CDF_EPOCH16: first double of each
    // value; TT2000: the integer); false for characters.
    bool entryDoubles(const Entry& e, std::vector<double>& out) const;
    bool entryInt64(const Entry& e, std::vector<int64_t>& out) const;

private:
    bool parse(std::string* error);
    bool inflateWholeFile(std::string* error);
    bool loadVariables(ByteReader& r, int64_t head, bool isZ, int32_t count, const GDR& gdr, std::string* error);
    bool loadChunks(ByteReader& r, Variable& v, int64_t vxrHead, int depth, std::unordered_set<int64_t>& seen);
    bool loadAttributes(ByteReader& r, const GDR& gdr, std::string* error);
    // Pointer to the stored bytes of one record (storedValues values), nullptr when absent.
    const uint8_t* locate(const Variable& v, int64_t record) const;
    bool fail(std::string* error, const char* why);
    bool readWhole(std::string* error);
    void holdInMemory(std::vector<uint8_t> bytes);

    std::unique_ptr<ByteSource> source_;
    std::vector<uint8_t> owned_;   // inflated or copied content, when held in memory
    std::deque<std::vector<uint8_t>> entryBytes_;  // values of the attribute entries

    int version_ = 0, release_ = 0;
    int32_t encoding_ = 0;
    bool rowMajor_ = true;
    bool bigEndian_ = false;
    bool swap_ = false;
    Layout layout_;
    int32_t zMaxRec_ = -1, rMaxRec_ = -1;
    std::vector<Variable> zVars_, rVars_;
    std::vector<Attribute> attrs_;
    mutable std::vector<uint8_t> scratch_;
};

// Most bytes one decompressed block, or a whole decompressed file, may take.
inline constexpr uint64_t kMaxInflated = uint64_t(1) << 30;
// Most bytes one record of a variable may take after expansion.
inline constexpr uint64_t kMaxRecordBytes = uint64_t(256) << 20;

// Inflates a GZIP or zlib stream into exactly `expected` bytes; false otherwise.
bool inflateGzip(const uint8_t* in, size_t inSize, uint64_t expected, std::vector<uint8_t>& out);
// Expands the CDF run-length coding of zero bytes (0x00 then count n: n+1 zeros).
bool expandRle(const uint8_t* in, size_t inSize, uint64_t expected, std::vector<uint8_t>& out);

}  // namespace cdf
