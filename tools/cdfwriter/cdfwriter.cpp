/*
 * Serialises the tables that Writer collects into one CDF file. addVariable, the attribute calls
 * and append only fill in-memory tables: attributes are found by name, and each variable's records
 * grow as one byte block. save then walks those tables once, in file order, through Out. Out
 * buffers big-endian output and remembers each pointer whose target lies further on. It writes
 * placeholders, queues patches, and finish seeks back to fill them after the last byte is out.
 * Value bytes are copied as given, so the host byte order must match the little-endian encoding
 * the file declares.
 */
#include "cdfwriter.h"

#include <QFile>

#include <bit>
#include <cstring>

namespace vzcdf {

// Out turns header fields big-endian, but variable and attribute values are copied byte for byte
// into a file that declares little-endian data.
static_assert(std::endian::native == std::endian::little, "records are stored in host order");

namespace {

// Days from 0000-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysYear0To1970 = 719528;
constexpr int32_t kEncodingIbmPc = 6;  // little-endian IEEE
constexpr int32_t kVersion = 3, kRelease = 9, kIncrement = 0;
constexpr int32_t kNameBytes = 256;

// Buffered big-endian output with pointers that are filled in once their targets are known.
class Out {
public:
    explicit Out(QFile& f) : file_(f) {}
    // Absolute file offset of the next byte: bytes already flushed plus bytes still buffered, so
    // offsets stay right across flushes.
    int64_t here() const { return written_ + static_cast<int64_t>(buf_.size()); }
    void be32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        const char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        buf_.append(b, 4);
    }
    void be64(int64_t v) {
        // High word first, so the 8 bytes come out big-endian; going through uint64_t keeps the
        // shifts defined for negative values such as -1.
        be32(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
        be32(static_cast<int32_t>(static_cast<uint64_t>(v) & 0xffffffffu));
    }
    // An 8-byte pointer to be patched later; returns where it lies.
    int64_t pointer() {
        const int64_t at = here();
        // A placeholder of zero, which is also what a pointer holds if it is never patched.
        be64(0);
        return at;
    }
    // Only queued here and applied by finish after every byte is in the file, so a pointer may
    // name a record not yet written; a later patch of the same place overrides an earlier one.
    void patch(int64_t at, int64_t value) { patches_.push_back({at, value}); }
    void name(const std::string& s) {
        // Cuts to 256 bytes and pads with zero bytes: "generated" becomes its 9 characters
        // followed by 247 zeros.
        std::string n = s.substr(0, kNameBytes);
        n.resize(kNameBytes, '\0');
        buf_ += n;
    }
    void bytes(const uint8_t* p, std::size_t n) {
        buf_.append(reinterpret_cast<const char*>(p), n);
        // Only bulk value bytes trigger a flush, past 4 MiB; the small header writes just grow the
        // buffer until the next large block or finish.
        if (buf_.size() > (1u << 22)) flush();
    }
    // Starts an internal record: its size (patched by end) and its type.
    int64_t begin(int32_t type) {
        const int64_t at = pointer();
        be32(type);
        return at;
    }
    // The size counts from the size field itself: a record begun at offset 8 and ended at 320 gets
    // 312.
    void end(int64_t at) { patch(at, here() - at); }
    // Starts a record of a chain: the pointer at `*next` gets the record's offset, and `*next`
    // becomes the record's own pointer to the next one.
    int64_t beginLinked(int32_t type, int64_t* next) {
        const int64_t at = begin(type);
        // The previous link, or the chain head in the GDR, receives this record's offset; the new
        // next pointer right after the type stays zero unless a later record patches it.
        patch(*next, at);
        *next = pointer();
        return at;
    }
    bool finish() {
        flush();
        // Each patch is written after the final flush, in queue order, as 8 big-endian bytes at
        // its absolute offset; a failed seek or short write marks the save failed, but the
        // remaining patches are still tried.
        for (const auto& [at, value] : patches_) {
            char b[8];
            for (int i = 0; i < 8; ++i) b[i] = char(static_cast<uint64_t>(value) >> (56 - 8 * i));
            if (!file_.seek(at) || file_.write(b, 8) != 8) failed_ = true;
        }
        return !failed_;
    }

private:
    void flush() {
        // A short write only sets failed_; written_ still advances by the whole buffer, so here()
        // keeps matching the offsets already handed out.
        if (!buf_.empty() && file_.write(buf_.data(), static_cast<qint64>(buf_.size())) != static_cast<qint64>(buf_.size()))
            failed_ = true;
        written_ += static_cast<int64_t>(buf_.size());
        buf_.clear();
    }
    QFile& file_;
    std::string buf_;
    int64_t written_ = 0;
    std::vector<std::pair<int64_t, int64_t>> patches_;
    bool failed_ = false;
};

}  // namespace

double epochOf(int64_t unixMs) {
    // Shifts by the days between the two origins: 0 gives 719528 × 86400000 = 62167219200000 ms,
    // and the sum stays exact while below 2^53 (about 285,000 years).
    return static_cast<double>(kDaysYear0To1970 * 86400000 + unixMs);
}

void epoch16Of(int64_t unixMs, double out[2]) {
    int64_t s = unixMs / 1000, msPart = unixMs % 1000;
    // C++ division truncates toward zero, so negative times are turned into a floor division: -1
    // ms gives s = -1 and msPart = 999, hence 62167219199 s and 999e9 ps.
    if (msPart < 0) {
        msPart += 1000;
        --s;
    }
    out[0] = static_cast<double>(kDaysYear0To1970 * 86400 + s);
    out[1] = static_cast<double>(msPart) * 1e9;
}

// Found by name, so the first call for a name fixes whether it is global; a later call with the
// other flag gets the existing attribute unchanged. The position in attrs_ becomes the attribute
// number that save writes.
Writer::Attr& Writer::attribute(const std::string& name, bool global) {
    for (Attr& a : attrs_)
        if (a.name == name) return a;
    attrs_.push_back({name, global, {}});
    return attrs_.back();
}

void Writer::globalText(const std::string& name, const std::string& text) {
    Attr& a = attribute(name, true);
    // Global entries are numbered 0, 1, 2… in call order; a text entry's element count is its byte
    // length.
    a.entries.push_back({static_cast<int32_t>(a.entries.size()), kChar, static_cast<int32_t>(text.size()),
                         std::vector<uint8_t>(text.begin(), text.end())});
}

int Writer::addVariable(const std::string& name, int32_t dataType, const std::vector<int32_t>& dims) {
    vars_.push_back({name, dataType, dims, 0, {}});
    return static_cast<int>(vars_.size()) - 1;
}

void Writer::variableText(int var, const std::string& attr, const std::string& text) {
    // The entry number is the variable number; save takes the largest such number as the
    // attribute's highest entry.
    attribute(attr, false).entries.push_back(
        {var, kChar, static_cast<int32_t>(text.size()), std::vector<uint8_t>(text.begin(), text.end())});
}

void Writer::variableValues(int var, const std::string& attr, int32_t dataType, const void* values, int32_t count) {
    const auto* p = static_cast<const uint8_t*>(values);
    // `values` must hold `count` values of `dataType`; one kInt4 value copies 4 bytes.
    attribute(attr, false).entries.push_back(
        {var, dataType, count, std::vector<uint8_t>(p, p + static_cast<std::size_t>(count) * static_cast<std::size_t>(dataTypeSize(dataType)))});
}

std::size_t Writer::valuesPerRecord(int var) const {
    // Product of the dimension sizes: no dimensions give 1, a scalar; {16, 8, 33} give 4224.
    std::size_t n = 1;
    for (int32_t d : vars_[static_cast<std::size_t>(var)].dims) n *= static_cast<std::size_t>(d);
    return n;
}

// `v` must be an element of vars_, since its number is recovered from its address. For dims {2,
// 3}, the input a b c d e f (rows a b c and d e f) is stored as a d b e c f.
void Writer::storeColumnMajor(const Var& v, const uint8_t* in, uint8_t* out) const {
    // Row-major index i (last dimension fastest) to column-major (first dimension fastest).
    const std::size_t nd = v.dims.size(), n = valuesPerRecord(static_cast<int>(&v - vars_.data()));
    const auto size = static_cast<std::size_t>(dataTypeSize(v.dataType));
    std::vector<std::size_t> idx(nd, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t col = 0, stride = 1;
        for (std::size_t d = 0; d < nd; ++d) {
            col += idx[d] * stride;
            stride *= static_cast<std::size_t>(v.dims[d]);
        }
        std::memcpy(out + col * size, in + i * size, size);
        // Steps the row-major counter like an odometer: the last dimension first, carrying into
        // earlier ones.
        for (std::size_t d = nd; d-- > 0;) {
            if (++idx[d] < static_cast<std::size_t>(v.dims[d])) break;
            idx[d] = 0;
        }
    }
}

void Writer::append(int var, const void* values) {
    Var& v = vars_[static_cast<std::size_t>(var)];
    // Each call adds one record, so `values` must point to valuesPerRecord(var) values of the
    // variable's type.
    const std::size_t bytes = valuesPerRecord(var) * static_cast<std::size_t>(dataTypeSize(v.dataType));
    const std::size_t at = v.data.size();
    v.data.resize(at + bytes);
    const auto* in = static_cast<const uint8_t*>(values);
    // Both majorities order scalars and one-dimensional variables the same way, so only two or
    // more dimensions are reordered.
    if (rowMajor_ || v.dims.size() < 2)
        std::memcpy(v.data.data() + at, in, bytes);
    else
        storeColumnMajor(v, in, v.data.data() + at);
    ++v.records;
}

// The layout is written in one pass; forward pointers are placeholders that finish patches. On any
// write failure the partly written file is removed.
bool Writer::save(const QString& path, QString* error) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    Out o(file);
    o.be32(static_cast<int32_t>(0xCDF30001u));
    o.be32(0x0000FFFF);  // not compressed

    // CDR: flags bit 0 row majority, bit 1 single file.
    const int64_t cdr = o.begin(cdf::kCDR);
    // Placeholder for the GDR offset, patched when the GDR begins just after this record.
    const int64_t gdrPtr = o.pointer();
    o.be32(kVersion); o.be32(kRelease); o.be32(kEncodingIbmPc);
    // Bit 1 is always set: the flags are 3 for row-major and 2 for column-major.
    o.be32((rowMajor_ ? 1 : 0) | 2);
    o.be32(0); o.be32(0); o.be32(kIncrement); o.be32(0); o.be32(-1);
    o.name("generated");
    o.end(cdr);

    // GDR.
    const int64_t gdr = o.begin(cdf::kGDR);
    o.patch(gdrPtr, gdr);
    o.be64(0);                       // rVDR head: no rVariables
    // The zVariable and attribute chain heads are patched by the first beginLinked on each chain;
    // the end-of-file offset is patched just before finish.
    const int64_t zVdrHead = o.pointer();
    const int64_t adrHead = o.pointer();
    const int64_t eof = o.pointer();
    o.be32(0);                                       // rVariables
    o.be32(static_cast<int32_t>(attrs_.size()));
    o.be32(-1);                                      // rMaxRec
    o.be32(0);                                       // rNumDims
    o.be32(static_cast<int32_t>(vars_.size()));
    o.be64(0);                                       // UIR head
    o.be32(0); o.be32(0); o.be32(-1);
    o.end(gdr);

    // Attributes, each followed by its entries.
    int64_t nextAdr = adrHead;
    for (std::size_t a = 0; a < attrs_.size(); ++a) {
        const Attr& at = attrs_[a];
        const int64_t adr = o.beginLinked(cdf::kADR, &nextAdr);
        const int64_t grHead = o.pointer();
        // -1 when an attribute has no entries; otherwise the largest entry number, which for a
        // variable attribute is the highest variable number among its entries.
        int32_t maxEntry = -1;
        for (const Entry& e : at.entries) maxEntry = std::max(maxEntry, e.num);
        const auto count = static_cast<int32_t>(at.entries.size());
        // Scope 1 is global and 2 is per variable; the count and highest number fill the pair for
        // that scope, and the other pair gets 0 and -1.
        o.be32(at.global ? 1 : 2);
        o.be32(static_cast<int32_t>(a));
        o.be32(at.global ? count : 0);
        o.be32(at.global ? maxEntry : -1);
        o.be32(0);
        const int64_t zHead = o.pointer();
        o.be32(at.global ? 0 : count);
        o.be32(at.global ? -1 : maxEntry);
        o.be32(-1);
        o.name(at.name);
        o.end(adr);
        // Entries chain from the head that matches the scope; the other head keeps its zero. The
        // last entry's next pointer is never patched, and its zero ends the chain.
        int64_t nextEntry = at.global ? grHead : zHead;
        for (const Entry& e : at.entries) {
            const int64_t aedr = o.beginLinked(at.global ? cdf::kAgrEDR : cdf::kAzEDR, &nextEntry);
            o.be32(static_cast<int32_t>(a)); o.be32(e.dataType); o.be32(e.num); o.be32(e.numElems);
            o.be32(e.dataType == kChar ? 1 : 0); o.be32(0); o.be32(0); o.be32(-1); o.be32(-1);
            o.bytes(e.bytes.data(), e.bytes.size());
            o.end(aedr);
        }
    }
    // Ends the attribute chain; with no attributes this zeroes the ADR head in the GDR itself.
    o.patch(nextAdr, 0);

    // zVariables: VDR, then one VXR and one VVR holding all records.
    int64_t nextVdr = zVdrHead;
    for (std::size_t i = 0; i < vars_.size(); ++i) {
        const Var& v = vars_[i];
        const int64_t vdr = o.beginLinked(cdf::kzVDR, &nextVdr);
        o.be32(v.dataType);
        // Highest record number: -1 for a variable without records.
        o.be32(v.records - 1);
        const int64_t vxrHead = o.pointer();
        const int64_t vxrTail = o.pointer();
        o.be32(1);                    // record variance
        o.be32(0); o.be32(0); o.be32(-1); o.be32(-1);
        o.be32(1);                    // elements per value
        o.be32(static_cast<int32_t>(i));
        o.be64(-1);                   // no compression or sparseness record
        o.be32(0);                    // blocking factor
        o.name(v.name);
        o.be32(static_cast<int32_t>(v.dims.size()));
        for (int32_t d : v.dims) o.be32(d);
        for (std::size_t d = 0; d < v.dims.size(); ++d) o.be32(-1);  // every dimension varies
        o.end(vdr);
        // A variable without records gets no VXR or VVR, and its VXR head and tail stay zero.
        if (v.records == 0) continue;
        const int64_t vxr = o.begin(cdf::kVXR);
        // The only VXR is both head and tail; it maps records 0 to records - 1 onto the VVR that
        // follows it directly.
        o.patch(vxrHead, vxr);
        o.patch(vxrTail, vxr);
        o.be64(0);
        o.be32(1); o.be32(1);
        o.be32(0); o.be32(v.records - 1);
        const int64_t vvrPtr = o.pointer();
        o.end(vxr);
        const int64_t vvr = o.begin(cdf::kVVR);
        o.patch(vvrPtr, vvr);
        // Every record in the order appended, already reordered for column-major files, as one
        // block.
        o.bytes(v.data.data(), v.data.size());
        o.end(vvr);
    }
    o.patch(nextVdr, 0);
    // The total size, taken before finish, which adds no bytes of its own.
    o.patch(eof, o.here());
    const bool ok = o.finish();
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("write failed: ") + path;
        file.remove();
        return false;
    }
    return true;
}

}  // namespace vzcdf
