/*
 * Opens CDF files from a path, a descriptor or a memory copy, and reads their variables and
 * attributes. parse() checks the magic words and expands a whole-file compressed file into memory
 * as an uncompressed image. It then reads the CDR and GDR and walks the rVariable, zVariable and
 * attribute chains into Variable and Attribute lists, rejecting loops and implausible sizes. File
 * bytes come through BlockCache, a few pread blocks with least-recently-used replacement, or
 * through MemoryBytes over owned_. Record reads go through locate(), which finds a record's chunk
 * and inflates compressed chunks into a per-variable cache, then byte-swap, convert and gather the
 * values into row-major order at full dimension size.
 */
#include "cdffile.h"

#include "cdftime.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace cdf {

namespace {

constexpr uint32_t kMagicV3 = 0xCDF30001u;
constexpr uint32_t kMagicV26 = 0xCDF26002u;
// The same word marks an older-version first word and, as the second word, an uncompressed file.
constexpr uint32_t kMagicOld = 0x0000FFFFu;
constexpr uint32_t kMagicPlain = 0x0000FFFFu;
constexpr uint32_t kMagicCompressed = 0xCCCC0001u;
// Largest expansion ratio accepted for compressed data (DEFLATE tops out near 1032:1).
constexpr uint64_t kMaxRatio = 1100;

// Four bytes, most significant first, the order in which the magic words are stored.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Data byte order of an encoding code; false for encodings with non-IEEE floats.
bool encodingOrder(int32_t enc, bool& bigEndian)
{
    switch (enc) {
    case 1: case 2: case 5: case 7: case 9: case 11: case 12: case 18:
        bigEndian = true;
        return true;
    case 4: case 6: case 13: case 16: case 17: case 19:
        bigEndian = false;
        return true;
    default:
        return false;
    }
}

// Loads an S from a possibly unaligned address through memcpy, reversing its bytes when swap is
// set; one-byte values are never reversed.
template <class S>
inline S loadRaw(const uint8_t* p, bool swap)
{
    S v;
    if constexpr (sizeof(S) == 1) {
        std::memcpy(&v, p, 1);
    } else {
        using U = std::conditional_t<sizeof(S) == 2, uint16_t, std::conditional_t<sizeof(S) == 4, uint32_t, uint64_t>>;
        U u;
        std::memcpy(&u, p, sizeof u);
        if (swap) {
            if constexpr (sizeof(U) == 2)
                u = __builtin_bswap16(u);
            else if constexpr (sizeof(U) == 4)
                u = __builtin_bswap32(u);
            else
                u = __builtin_bswap64(u);
        }
        std::memcpy(&v, &u, sizeof v);
    }
    return v;
}

// Converts one stored value to the caller's type: integers saturate, NaN becomes 0.
template <class T, class S>
inline T castTo(S s)
{
    if constexpr (std::is_same_v<T, S>) {
        return s;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(s);
    } else if constexpr (std::is_floating_point_v<S>) {
        // Floating point to integer: NaN gives 0, out-of-range values clamp, and the rest
        // truncate. So 3e9 to int32 gives 2147483647, and -0.5 to an unsigned type gives 0.
        if (std::isnan(s))
            return 0;
        if (s <= static_cast<S>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (s >= static_cast<S>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(s);
    } else {
        // Integer to integer compares signed against unsigned correctly, so -1 to uint8 gives 0
        // and 300 gives 255.
        if (std::cmp_less(s, std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (std::cmp_greater(s, std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(s);
    }
}

template <class T, class S>
void convertRun(const uint8_t* src, size_t n, bool swap, T* out)
{
    if constexpr (std::is_same_v<T, S>) {
        // Same type and no swap: a plain copy.
        if (!swap) {
            std::memcpy(out, src, n * sizeof(T));
            return;
        }
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = castTo<T>(loadRaw<S>(src + i * sizeof(S), swap));
}

// Converts n stored elements of `type` to T. Time types become CDF_EPOCH milliseconds.
template <class T>
bool convertValues(const uint8_t* src, int32_t type, size_t n, bool swap, T* out)
{
    switch (type) {
    case kInt1: case kByte: convertRun<T, int8_t>(src, n, swap, out); return true;
    case kUInt1: convertRun<T, uint8_t>(src, n, swap, out); return true;
    case kInt2: convertRun<T, int16_t>(src, n, swap, out); return true;
    case kUInt2: convertRun<T, uint16_t>(src, n, swap, out); return true;
    case kInt4: convertRun<T, int32_t>(src, n, swap, out); return true;
    case kUInt4: convertRun<T, uint32_t>(src, n, swap, out); return true;
    case kInt8: convertRun<T, int64_t>(src, n, swap, out); return true;
    case kReal4: case kFloat: convertRun<T, float>(src, n, swap, out); return true;
    // Epoch values are already milliseconds and pass through as doubles.
    case kReal8: case kDouble: case kEpoch: convertRun<T, double>(src, n, swap, out); return true;
    // Each Epoch16 value is two doubles, seconds then picoseconds, so values lie 16 bytes apart.
    case kEpoch16:
        for (size_t i = 0; i < n; ++i) {
            const double s = loadRaw<double>(src + 16 * i, swap);
            const double ps = loadRaw<double>(src + 16 * i + 8, swap);
            out[i] = castTo<T>(epoch16ToEpochMs(s, ps));
        }
        return true;
    case kTimeTT2000:
        for (size_t i = 0; i < n; ++i)
            out[i] = castTo<T>(tt2000ToEpochMs(loadRaw<int64_t>(src + 8 * i, swap)));
        return true;
    // Character and unknown types are refused.
    default:
        return false;
    }
}

// Copies stored values (file majority, varying dimensions only) to row-major order with
// every dimension at full size. `unit` is the byte size of one value.
void gather(const Variable& v, bool rowMajor, const uint8_t* src, uint8_t* dst, size_t unit)
{
    // Strides count stored values. A non-varying dimension gets stride 0, so every index along it
    // reads the same stored value. With rowMajor off, the first dimension varies fastest in
    // storage.
    const size_t nd = v.dims.size();
    std::array<size_t, kMaxDims> stride{};
    std::array<size_t, kMaxDims> idx{};
    size_t s = 1;
    if (rowMajor) {
        for (size_t k = nd; k-- > 0;) {
            stride[k] = v.dimVarys[k] ? s : 0;
            if (v.dimVarys[k])
                s *= static_cast<size_t>(v.dims[k]);
        }
    } else {
        for (size_t k = 0; k < nd; ++k) {
            stride[k] = v.dimVarys[k] ? s : 0;
            if (v.dimVarys[k])
                s *= static_cast<size_t>(v.dims[k]);
        }
    }
    // The output index walks row-major like an odometer from the last dimension. On a wrap, stride
    // times size is taken back and the next dimension steps. Column-major dims {2,3} read source
    // values 0,2,4,1,3,5; row-major dims {2,3} with the first not varying read 0,1,2,0,1,2.
    size_t srcIndex = 0;
    for (size_t o = 0; o < v.values; ++o) {
        std::memcpy(dst + o * unit, src + srcIndex * unit, unit);
        for (size_t k = nd; k-- > 0;) {
            ++idx[k];
            srcIndex += stride[k];
            if (idx[k] < static_cast<size_t>(v.dims[k]))
                break;
            srcIndex -= stride[k] * static_cast<size_t>(v.dims[k]);
            idx[k] = 0;
        }
    }
}

}  // namespace

// Inflates a gzip or zlib stream that must produce exactly `expected` bytes.
bool inflateGzip(const uint8_t* in, size_t inSize, uint64_t expected, std::vector<uint8_t>& out)
{
    out.clear();
    // Sizes beyond kMaxInflated, or beyond what zlib's input counter holds, are refused.
    if (expected > kMaxInflated || inSize > std::numeric_limits<uInt>::max())
        return false;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK)   // accepts GZIP and zlib headers
        return false;
    // Grow the output as the stream proves its size instead of trusting `expected` up front.
    out.resize(static_cast<size_t>(std::min<uint64_t>(expected, std::max<uint64_t>(65536, uint64_t(inSize) * 4))));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    size_t produced = 0;
    int rc = Z_OK;
    // With expected 1,000,000 and 10,000 input bytes, the buffer starts at 65,536 and doubles to
    // 131,072, 262,144 and 524,288, then stops at 1,000,000.
    while (true) {
        if (produced == out.size()) {
            // Once `expected` bytes are out, a further byte of room must yield no output and end
            // the stream; any extra output means the stream is larger than declared.
            if (out.size() >= expected) {
                // Full: the stream must end here.
                uint8_t probe = 0;
                zs.next_out = &probe;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                if (rc != Z_STREAM_END || zs.avail_out != 1)
                    rc = Z_DATA_ERROR;
                break;
            }
            out.resize(static_cast<size_t>(std::min<uint64_t>(expected, uint64_t(out.size()) * 2)));
        }
        // Room per call is capped at what avail_out can hold.
        const size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            break;
        // All input used and output room left, but no stream end: the input stopped early.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR;   // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    // A stream that ends short of `expected` also fails, and out is left empty on every failure.
    if (rc != Z_STREAM_END || produced != expected) {
        out.clear();
        return false;
    }
    out.resize(produced);
    return true;
}

bool expandRle(const uint8_t* in, size_t inSize, uint64_t expected, std::vector<uint8_t>& out)
{
    out.clear();
    if (expected > kMaxInflated)
        return false;
    // A two-byte run gives at most 256 zeros, hence the reservation cap of 128 per input byte.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(expected, uint64_t(inSize) * 128 + 2)));
    // A zero byte is followed by a count c and stands for c+1 zeros, so 00 02 gives three zeros;
    // any other byte is copied as it is.
    for (size_t i = 0; i < inSize;) {
        const uint8_t b = in[i++];
        if (b != 0) {
            if (out.size() >= expected)
                return false;
            out.push_back(b);
            continue;
        }
        // A zero as the last input byte has no count and fails.
        if (i >= inSize)
            return false;
        const size_t run = size_t(in[i++]) + 1;
        if (out.size() + run > expected)
            return false;
        out.insert(out.end(), run, uint8_t{0});
    }
    // The output must match `expected` exactly.
    return out.size() == expected;
}

// Every failure closes the File, so a failed open leaves nothing loaded.
bool File::fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    close();
    return false;
}

// Takes ownership of fd: the destructor closes it.
BlockCache::BlockCache(int fd, uint64_t size) : fd_(fd), size_(size) {}

BlockCache::~BlockCache()
{
    if (fd_ >= 0)
        ::close(fd_);
}

const uint8_t* BlockCache::view(uint64_t pos, size_t n) const
{
    // Written so that pos + n cannot overflow; a range reaching past the file gives null.
    if (pos > size_ || n > size_ - pos)
        return nullptr;
    ++clock_;
    for (Block& b : blocks_) {
        // A hit needs the whole range inside one block, and refreshes that block's use stamp.
        if (pos >= b.start && pos - b.start <= b.bytes.size() && n <= b.bytes.size() - (pos - b.start)) {
            b.used = clock_;
            return b.bytes.data() + (pos - b.start);
        }
    }
    // A new block from `pos` on (a longer one for a longer request) replaces the least recently
    // used one.
    Block* slot = nullptr;
    // Until kBlocks blocks exist a new one is added; after that, the block with the oldest use
    // stamp is replaced.
    if (blocks_.size() < static_cast<size_t>(kBlocks)) {
        slot = &blocks_.emplace_back();
    } else {
        slot = &*std::min_element(blocks_.begin(), blocks_.end(),
                                  [](const Block& x, const Block& y) { return x.used < y.used; });
    }
    // Reads at least kBlockBytes, or n if that is larger, but never past the end of the file.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kBlockBytes), size_ - pos));
    slot->start = pos;
    slot->used = clock_;
    slot->bytes.resize(want);
    // Releases buffers left oversized by earlier long requests so that one slot does not keep
    // holding them.
    if (want < slot->bytes.capacity() / 4 || slot->bytes.capacity() > 4 * kBlockBytes)
        slot->bytes.shrink_to_fit();
    size_t have = 0;
    while (have < want) {
        const ssize_t got = ::pread(fd_, slot->bytes.data() + have, want - have, static_cast<off_t>(pos + have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // an error, or the file is shorter now than when it was opened
        have += static_cast<size_t>(got);
    }
    slot->bytes.resize(have);
    // Fewer bytes than asked gives null. A returned pointer lasts only until a later miss reuses
    // or resizes its block.
    return n <= have ? slot->bytes.data() : nullptr;
}

// Resetting source_ closes a descriptor held by BlockCache; a maxRec of -1 means no records.
void File::close()
{
    zVars_.clear();
    rVars_.clear();
    attrs_.clear();
    entryBytes_.clear();
    source_.reset();
    owned_.clear();
    owned_.shrink_to_fit();
    scratch_.clear();
    zMaxRec_ = rMaxRec_ = -1;
}

bool File::open(const QString& path, std::string* error)
{
    close();
    // The descriptor is closed on exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, "cannot open the file");
    return openFd(fd, error);
}

// Takes ownership of fd whatever the outcome: it is closed on failure or handed to BlockCache.
bool File::openFd(int fd, std::string* error)
{
    close();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return fail(error, "cannot open the file");
    }
    source_ = std::make_unique<BlockCache>(fd, static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)));
    // Eight bytes are needed for the two magic words.
    if (source_->size() < 8)
        return fail(error, "not a CDF file");
    return parse(error);
}

// source_ views owned_, so owned_ must not change while source_ uses it.
void File::holdInMemory(std::vector<uint8_t> bytes)
{
    owned_ = std::move(bytes);
    source_ = std::make_unique<MemoryBytes>(owned_.data(), owned_.size());
}

// A whole-file compressed file is inflated in memory: its content is read whole first.
bool File::readWhole(std::string* error)
{
    const uint64_t size = source_->size();
    // Files too large to inflate are refused before the copy.
    if (size > kMaxInflated)
        return fail(error, "implausible compressed file size");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Copied in block-sized pieces, because each view pointer lasts only until the next miss.
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(BlockCache::kBlockBytes, size - at));
        const uint8_t* p = source_->view(at, n);
        if (!p)
            return fail(error, "cannot read the file");
        std::memcpy(bytes.data() + at, p, n);
        at += n;
    }
    holdInMemory(std::move(bytes));
    return true;
}

bool File::openBytes(const uint8_t* data, size_t size, std::string* error)
{
    close();
    // The bytes are copied, so data need not outlive the call.
    holdInMemory(std::vector<uint8_t>(data, data + size));
    if (size < 8)
        return fail(error, "not a CDF file");
    return parse(error);
}

bool File::inflateWholeFile(std::string* error)
{
    ByteReader r(*source_, layout_);
    CCR ccr;
    // The CCR follows the 8-byte magic; the CPR it points to gives the compression type.
    if (!load(r, 8, ccr))
        return fail(error, "bad compressed-file record");
    CPR cpr;
    if (!load(r, ccr.cprOffset, cpr))
        return fail(error, "bad compression parameters");
    const auto inSize = static_cast<uint64_t>(ccr.dataSize);
    const auto uSize = static_cast<uint64_t>(ccr.uSize);
    // The declared size may be at most kMaxRatio times the compressed size plus 1024, so 1,000
    // compressed bytes allow 1,101,024.
    if (uSize > kMaxInflated || uSize > inSize * kMaxRatio + 1024)
        return fail(error, "implausible uncompressed size");
    std::vector<uint8_t> body;
    const uint8_t* in = source_->view(static_cast<uint64_t>(ccr.dataOffset), static_cast<size_t>(inSize));
    if (!in)
        return fail(error, "compressed data do not inflate");
    bool ok = false;
    // Type 5 goes to inflateGzip and type 1 to expandRle; other types are refused.
    if (cpr.cType == 5)
        ok = inflateGzip(in, static_cast<size_t>(inSize), uSize, body);
    else if (cpr.cType == 1)
        ok = expandRle(in, static_cast<size_t>(inSize), uSize, body);
    else
        return fail(error, "unsupported compression");
    if (!ok)
        return fail(error, "compressed data do not inflate");
    // Rebuilt as an uncompressed image: the original first magic word, the plain second word, then
    // the inflated records from offset 8. owned_ must already hold the file, which parse() ensures
    // through readWhole().
    std::vector<uint8_t> whole(body.size() + 8);
    std::memcpy(whole.data(), owned_.data(), 4);
    const uint8_t plain[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(whole.data() + 4, plain, 4);
    std::memcpy(whole.data() + 8, body.data(), body.size());
    body.clear();
    holdInMemory(std::move(whole));
    return true;
}

bool File::parse(std::string* error)
{
    const uint8_t* magic = source_->view(0, 8);
    if (!magic)
        return fail(error, "not a CDF file");
    const uint32_t magic1 = be32(magic);
    const uint32_t magic2 = be32(magic + 4);
    // The first word chooses the descriptor layout for version 3 files or for older ones.
    if (magic1 == kMagicV3)
        layout_ = Layout{true, 256, false};
    else if (magic1 == kMagicV26 || magic1 == kMagicOld)
        layout_ = Layout{false, 64, false};
    else
        return fail(error, "not a CDF file");
    // After inflation, source_ is the in-memory image and parsing continues as for a plain file.
    if (magic2 == kMagicCompressed) {
        if (owned_.empty() && !readWhole(error))
            return false;
        if (!inflateWholeFile(error))
            return false;
    } else if (magic2 != kMagicPlain) {
        return fail(error, "not a CDF file");
    }

    ByteReader r0(*source_, layout_);
    CDR cdr;
    if (!load(r0, 8, cdr))
        return fail(error, "bad CDF descriptor record");
    version_ = cdr.version;
    release_ = cdr.release;
    encoding_ = cdr.encoding;
    if (version_ == 2 && release_ <= 4)
        layout_.vdrPad128 = true;
    if (!encodingOrder(encoding_, bigEndian_))
        return fail(error, "unsupported data encoding");
    // Values are swapped only when the file's byte order differs from the host's.
    swap_ = bigEndian_ != (std::endian::native == std::endian::big);
    rowMajor_ = (cdr.flags & 1) != 0;

    ByteReader r(*source_, layout_);
    GDR gdr;
    if (!load(r, cdr.gdrOffset, gdr))
        return fail(error, "bad global descriptor record");
    // rVariable dimension sizes must all be positive.
    for (int32_t d : gdr.rDimSizes)
        if (d <= 0)
            return fail(error, "bad dimension size");
    // Every descriptor takes more than 16 bytes: counts beyond that cannot be real.
    const int64_t maxRecords = static_cast<int64_t>(source_->size() / 16);
    // Checked before any count sizes an allocation: a 1,024-byte file allows at most 64 of each.
    if (gdr.nrVars < 0 || gdr.nzVars < 0 || gdr.numAttr < 0 || gdr.nrVars > maxRecords
        || gdr.nzVars > maxRecords || gdr.numAttr > maxRecords)
        return fail(error, "implausible counts");
    if (!loadVariables(r, gdr.rVdrHead, false, gdr.nrVars, gdr, error)
        || !loadVariables(r, gdr.zVdrHead, true, gdr.nzVars, gdr, error)
        || !loadAttributes(r, gdr, error))
        return false;
    // The largest last-record number in each list; -1 when the list is empty or holds no records.
    rMaxRec_ = -1;
    for (const auto& v : rVars_)
        rMaxRec_ = std::max(rMaxRec_, v.maxRec);
    zMaxRec_ = -1;
    for (const auto& v : zVars_)
        zMaxRec_ = std::max(zMaxRec_, v.maxRec);
    return true;
}

bool File::loadVariables(ByteReader& r, int64_t head, bool isZ, int32_t count, const GDR& gdr, std::string* error)
{
    auto& list = isZ ? zVars_ : rVars_;
    list.reserve(static_cast<size_t>(count));
    // seen catches a VDR chain that loops; seenIndex is shared by all variables, so no index
    // record is used twice.
    std::unordered_set<int64_t> seen;
    std::unordered_set<int64_t> seenIndex;
    int64_t at = head;
    for (int32_t i = 0; i < count; ++i) {
        if (!seen.insert(at).second)
            return fail(error, "loop in the variable chain");
        VDR vdr;
        // The record type must match the chain: a z chain holds only zVDRs, and an r chain holds
        // none.
        if (!load(r, at, vdr, gdr.rNumDims) || (vdr.h.recordType == kzVDR) != isZ)
            return fail(error, "bad variable descriptor record");
        Variable v;
        v.name = vdr.name;
        v.isZ = isZ;
        // Numbered by position in the chain, not by any number stored in the file.
        v.num = i;
        v.dataType = vdr.dataType;
        v.numElems = vdr.numElems;
        // rVariables take their dimensions from the GDR.
        v.dims = isZ ? vdr.zDimSizes : gdr.rDimSizes;
        for (int32_t d : vdr.dimVarys)
            v.dimVarys.push_back(d != 0);
        v.recVary = (vdr.flags & 1) != 0;
        v.maxRec = vdr.maxRec;
        const int size = dataTypeSize(v.dataType);
        // Only character types hold several elements per value.
        if (size == 0 || v.numElems < 1 || (v.numElems != 1 && !isCharType(v.dataType)) || v.maxRec < -1)
            return fail(error, "bad variable type or size");
        v.valueBytes = static_cast<size_t>(size) * static_cast<size_t>(v.numElems);
        uint64_t values = 1, stored = 1;
        // The size check runs after every dimension, so the product is caught before it can
        // overflow.
        for (size_t k = 0; k < v.dims.size(); ++k) {
            if (v.dims[k] <= 0)
                return fail(error, "bad dimension size");
            values *= static_cast<uint64_t>(v.dims[k]);
            if (v.dimVarys[k])
                stored *= static_cast<uint64_t>(v.dims[k]);
            if (values * v.valueBytes > kMaxRecordBytes)
                return fail(error, "record too large");
        }
        // Repeated for variables with no dimensions, which skip the loop.
        if (values * v.valueBytes > kMaxRecordBytes)
            return fail(error, "record too large");
        v.values = static_cast<size_t>(values);
        v.storedValues = static_cast<size_t>(stored);
        // Gathering is needed when some dimension does not vary, or when the file is column-major
        // with two or more dimensions; a single dimension reads the same in either order.
        v.needsGather = stored != values || (!rowMajor_ && v.dims.size() >= 2);
        // Flag value 4 marks compression. Only the type is kept; each chunk records whether it is
        // compressed.
        if (vdr.flags & 4) {
            CPR cpr;
            if (!load(r, vdr.cprOrSprOffset, cpr))
                return fail(error, "bad compression parameters");
            v.compression = cpr.cType;
        }
        // A zero VXR head means no stored records, leaving chunks empty.
        if (vdr.vxrHead != 0 && !loadChunks(r, v, vdr.vxrHead, 0, seenIndex))
            return fail(error, "bad variable index");
        // Sorted by first record for the binary search in locate().
        std::sort(v.chunks.begin(), v.chunks.end(), [](const Chunk& a, const Chunk& b) { return a.first < b.first; });
        list.push_back(std::move(v));
        at = vdr.vdrNext;
    }
    return true;
}

bool File::loadChunks(ByteReader& r, Variable& v, int64_t vxrHead, int depth, std::unordered_set<int64_t>& seen)
{
    // Index trees deeper than 16 levels are refused.
    if (depth > 16)
        return false;
    const uint64_t recBytes = uint64_t(v.storedValues) * v.valueBytes;
    int64_t at = vxrHead;
    while (at != 0) {
        // Each index record is read once: a chain or tree that comes back to one is corrupt.
        if (!seen.insert(at).second)
            return false;
        VXR x;
        if (!load(r, at, x))
            return false;
        for (int32_t e = 0; e < x.nUsedEntries; ++e) {
            const auto k = static_cast<size_t>(e);
            // Each entry must cover a non-empty record range that starts at 0 or later.
            if (x.first[k] < 0 || x.last[k] < x.first[k])
                return false;
            RecordHeader h;
            if (!readHeader(r, x.offset[k], h))
                return false;
            const uint64_t nrec = uint64_t(x.last[k]) - uint64_t(x.first[k]) + 1;
            if (h.recordType == kVXR) {
                if (!loadChunks(r, v, x.offset[k], depth + 1, seen))
                    return false;
            } else if (h.recordType == kVVR) {
                VVR vvr;
                // An uncompressed chunk must hold every record it claims; compressed sizes are
                // checked when the chunk is inflated.
                if (!load(r, x.offset[k], vvr) || nrec * recBytes > uint64_t(vvr.dataSize))
                    return false;
                v.chunks.push_back(Chunk{x.first[k], x.last[k], false, vvr.dataOffset, vvr.dataSize});
            } else if (h.recordType == kCVVR) {
                CVVR c;
                if (!load(r, x.offset[k], c))
                    return false;
                v.chunks.push_back(Chunk{x.first[k], x.last[k], true, c.dataOffset, c.cSize});
            } else {
                // Any other record type behind an index entry is corrupt.
                return false;
            }
        }
        at = x.vxrNext;
    }
    return true;
}

bool File::loadAttributes(ByteReader& r, const GDR& gdr, std::string* error)
{
    // One set guards both the attribute chain and the entry chains against loops.
    std::unordered_set<int64_t> seen;
    int64_t at = gdr.adrHead;
    for (int32_t i = 0; i < gdr.numAttr; ++i) {
        if (!seen.insert(at).second)
            return fail(error, "loop in the attribute chain");
        ADR adr;
        if (!load(r, at, adr))
            return fail(error, "bad attribute descriptor record");
        Attribute a;
        a.name = adr.name;
        a.num = adr.num;
        a.scope = adr.scope;
        const std::pair<int64_t, int32_t> chains[2] = {{adr.agrEdrHead, adr.nGrEntries}, {adr.azEdrHead, adr.nZEntries}};
        for (int c = 0; c < 2; ++c) {
            auto& entries = c == 0 ? a.gEntries : a.zEntries;
            int64_t e = chains[c].first;
            const int32_t n = chains[c].second;
            // Entry counts get the same size bound as the GDR counts.
            if (n < 0 || n > static_cast<int64_t>(source_->size() / 16))
                return fail(error, "implausible entry count");
            // A chain stops at its count or at a zero next offset, whichever comes first.
            for (int32_t j = 0; j < n && e != 0; ++j) {
                if (!seen.insert(e).second)
                    return fail(error, "loop in an attribute entry chain");
                AEDR aedr;
                if (!load(r, e, aedr))
                    return fail(error, "bad attribute entry record");
                // The values are kept: the file itself is not held in memory.
                const auto size = static_cast<size_t>(aedr.valueSize);
                const uint8_t* p = source_->view(static_cast<uint64_t>(aedr.valueOffset), size);
                if (!p)
                    return fail(error, "bad attribute entry record");
                const std::vector<uint8_t>& kept = entryBytes_.emplace_back(p, p + size);
                // The Entry points into the kept copy. A later entry with the same number replaces
                // the earlier one.
                entries[aedr.num] = Entry{aedr.dataType, aedr.numElems, kept.data(), size};
                e = aedr.aedrNext;
            }
        }
        attrs_.push_back(std::move(a));
        at = adr.adrNext;
    }
    return true;
}

int File::attributeNumber(std::string_view name) const
{
    // Returns the index in attrs_, not the number stored in the ADR; the first match wins and -1
    // means none.
    for (size_t i = 0; i < attrs_.size(); ++i)
        if (attrs_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const Entry* File::entry(EntryKind kind, int attrNum, int entryNum) const
{
    if (attrNum < 0 || static_cast<size_t>(attrNum) >= attrs_.size())
        return nullptr;
    const Attribute& a = attrs_[static_cast<size_t>(attrNum)];
    // Global attributes answer only EntryKind::Global and variable attributes answer only the
    // other kinds; zVariable reads zEntries, any other kind reads gEntries.
    if ((kind == EntryKind::Global) != a.isGlobal())
        return nullptr;
    const auto& entries = kind == EntryKind::zVariable ? a.zEntries : a.gEntries;
    auto it = entries.find(entryNum);
    return it == entries.end() ? nullptr : &it->second;
}

const uint8_t* File::locate(const Variable& v, int64_t record) const
{
    // A variable without record variance has a single record, returned for any request.
    if (!v.recVary)
        record = 0;
    // Records beyond maxRec, and variables without chunks, give null.
    if (record < 0 || record > v.maxRec || v.chunks.empty())
        return nullptr;
    // The chunk is the last one starting at or before the record: with chunks 0-9 and 20-29,
    // record 15 finds 0-9 and fails on its last.
    auto it = std::upper_bound(v.chunks.begin(), v.chunks.end(), record,
                               [](int64_t rec, const Chunk& c) { return rec < c.first; });
    if (it == v.chunks.begin())
        return nullptr;
    const Chunk& c = *(it - 1);
    if (record > c.last)
        return nullptr;
    const size_t recBytes = v.storedValues * v.valueBytes;
    const auto index = static_cast<size_t>(record - c.first);
    if (!c.compressed)
        return source_->view(static_cast<uint64_t>(c.dataOffset) + index * recBytes, recBytes);
    // One inflated chunk is cached per variable; its marks are cleared first so that a failed
    // inflation leaves no stale match.
    if (v.cacheFirst != c.first || v.cacheLast != c.last) {
        v.cacheFirst = v.cacheLast = -1;
        const uint64_t expected = (uint64_t(c.last) - uint64_t(c.first) + 1) * recBytes;
        if (expected > kMaxInflated || expected > uint64_t(c.dataSize) * kMaxRatio + 1024)
            return nullptr;
        const auto inSize = static_cast<size_t>(c.dataSize);
        const uint8_t* in = source_->view(static_cast<uint64_t>(c.dataOffset), inSize);
        if (!in)
            return nullptr;
        bool ok = false;
        if (v.compression == 5)
            ok = inflateGzip(in, inSize, expected, v.cache);
        else if (v.compression == 1)
            ok = expandRle(in, inSize, expected, v.cache);
        // An unknown compression type leaves ok false.
        if (!ok)
            return nullptr;
        v.cacheFirst = c.first;
        v.cacheLast = c.last;
    }
    // Points into v.cache, valid until the variable's next chunk is inflated.
    return v.cache.data() + index * recBytes;
}

template <class T>
bool File::readValues(const Variable& v, int64_t record, T* out) const
{
    // Character types are read through readChars().
    if (isCharType(v.dataType))
        return false;
    const uint8_t* src = locate(v, record);
    if (!src)
        return false;
    // Intermediate values go through the File's scratch_ buffer.
    return convertStored(v, src, out, scratch_);
}

template <class T>
bool File::convertStored(const Variable& v, const uint8_t* src, T* out, std::vector<uint8_t>& scratch) const
{
    if (isCharType(v.dataType))
        return false;
    // out must hold values times numElems elements of T.
    const size_t perValue = static_cast<size_t>(v.numElems);
    // Without gathering, the stored and full counts are equal, so values convert straight into
    // out.
    if (!v.needsGather)
        return convertValues(src, v.dataType, v.storedValues * perValue, swap_, out);
    // Values are converted to T first, then gathered in units of one T value.
    scratch.resize(v.storedValues * perValue * sizeof(T));
    T* tmp = reinterpret_cast<T*>(scratch.data());
    if (!convertValues(src, v.dataType, v.storedValues * perValue, swap_, tmp))
        return false;
    gather(v, rowMajor_, scratch.data(), reinterpret_cast<uint8_t*>(out), perValue * sizeof(T));
    return true;
}

bool File::storedRecord(const Variable& v, int64_t record, std::vector<uint8_t>& out) const
{
    // Raw stored bytes with no swap, conversion or gather; character types and missing records
    // give false and an empty out.
    const uint8_t* src = isCharType(v.dataType) ? nullptr : locate(v, record);
    if (!src) {
        out.clear();
        return false;
    }
    out.assign(src, src + v.storedValues * v.valueBytes);
    return true;
}

// Only these types are instantiated here.
template bool File::readValues<int16_t>(const Variable&, int64_t, int16_t*) const;
template bool File::readValues<int32_t>(const Variable&, int64_t, int32_t*) const;
template bool File::readValues<int64_t>(const Variable&, int64_t, int64_t*) const;
template bool File::readValues<float>(const Variable&, int64_t, float*) const;
template bool File::readValues<double>(const Variable&, int64_t, double*) const;
template bool File::convertStored<int32_t>(const Variable&, const uint8_t*, int32_t*, std::vector<uint8_t>&) const;
template bool File::convertStored<float>(const Variable&, const uint8_t*, float*, std::vector<uint8_t>&) const;
template bool File::convertStored<double>(const Variable&, const uint8_t*, double*, std::vector<uint8_t>&) const;

bool File::readChars(const Variable& v, int64_t record, std::string& out) const
{
    if (!isCharType(v.dataType))
        return false;
    const uint8_t* src = locate(v, record);
    if (!src)
        return false;
    // Each value is numElems characters: dims {3} with eight characters each gives 24 bytes,
    // padding kept.
    out.resize(v.values * v.valueBytes);
    if (!v.needsGather)
        std::memcpy(out.data(), src, out.size());
    else
        gather(v, rowMajor_, src, reinterpret_cast<uint8_t*>(out.data()), v.valueBytes);
    return true;
}

bool File::readHostBytes(const Variable& v, int64_t record, std::vector<uint8_t>& out) const
{
    const uint8_t* src = locate(v, record);
    if (!src)
        return false;
    const size_t stored = v.storedValues * v.valueBytes;
    scratch_.assign(src, src + stored);
    const int typeSize = dataTypeSize(v.dataType);
    // Swapping works per element: an Epoch16 value is two 8-byte doubles, and character types have
    // size 1, so they are left as they are.
    const size_t unit = v.dataType == kEpoch16 ? 8 : static_cast<size_t>(typeSize);
    // On a little-endian host, a big-endian int32 stored as 00 00 01 02 becomes 02 01 00 00.
    if (swap_ && unit > 1)
        for (size_t i = 0; i + unit <= stored; i += unit)
            std::reverse(scratch_.begin() + static_cast<std::ptrdiff_t>(i),
                         scratch_.begin() + static_cast<std::ptrdiff_t>(i + unit));
    out.resize(v.values * v.valueBytes);
    if (!v.needsGather)
        std::memcpy(out.data(), scratch_.data(), stored);
    else
        gather(v, rowMajor_, scratch_.data(), out.data(), v.valueBytes);
    return true;
}

bool File::entryDoubles(const Entry& e, std::vector<double>& out) const
{
    out.clear();
    if (isCharType(e.dataType))
        return false;
    const auto n = static_cast<size_t>(e.numElems);
    out.resize(n);
    // Time types come back unconverted: only the first double of each Epoch16 pair, the raw TT2000
    // count, and the Epoch milliseconds.
    if (e.dataType == kEpoch16) {
        for (size_t i = 0; i < n; ++i)
            out[i] = loadRaw<double>(e.data + 16 * i, swap_);
        return true;
    }
    if (e.dataType == kTimeTT2000) {
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<double>(loadRaw<int64_t>(e.data + 8 * i, swap_));
        return true;
    }
    if (e.dataType == kEpoch) {
        for (size_t i = 0; i < n; ++i)
            out[i] = loadRaw<double>(e.data + 8 * i, swap_);
        return true;
    }
    return convertValues(e.data, e.dataType, n, swap_, out.data());
}

bool File::entryInt64(const Entry& e, std::vector<int64_t>& out) const
{
    out.clear();
    // Character and Epoch16 entries are refused. TT2000 counts come back unconverted, and other
    // types, Epoch included, saturate through convertValues.
    if (isCharType(e.dataType) || e.dataType == kEpoch16)
        return false;
    const auto n = static_cast<size_t>(e.numElems);
    out.resize(n);
    if (e.dataType == kTimeTT2000) {
        for (size_t i = 0; i < n; ++i)
            out[i] = loadRaw<int64_t>(e.data + 8 * i, swap_);
        return true;
    }
    return convertValues(e.data, e.dataType, n, swap_, out.data());
}

}  // namespace cdf
