/*
 * Parses the internal records of a CDF file through a ByteReader, which reads big-endian integers
 * at a cursor over either a plain buffer or a ByteSource. Each load overload reads the common
 * header with readHeader, checks the record type, then reads the fields in file order. It finally
 * checks that the cursor stayed inside the record's declared size. Offsets take 4 or 8 bytes as
 * the reader's layout says. Link fields such as adrNext or vxrNext are only stored, never followed
 * here. On any short read or out-of-range count the overload returns false and leaves the struct
 * partly filled.
 */
#include "cdfrecords.h"

#include <cstring>

namespace cdf {

// Bytes of one element of a type; 0 marks an unknown type, which load(AEDR) rejects.
int dataTypeSize(int32_t type)
{
    switch (type) {
    case kInt1: case kUInt1: case kByte: case kChar: case kUChar: return 1;
    case kInt2: case kUInt2: return 2;
    case kInt4: case kUInt4: case kReal4: case kFloat: return 4;
    case kInt8: case kReal8: case kEpoch: case kTimeTT2000: case kDouble: return 8;
    case kEpoch16: return 16;
    default: return 0;
    }
}

bool isCharType(int32_t type) { return type == kChar || type == kUChar; }

bool ByteReader::seek(int64_t pos)
{
    // A position equal to size_ is allowed (the end); only beyond it fails.
    if (pos < 0 || static_cast<uint64_t>(pos) > size_)
        return false;
    pos_ = static_cast<size_t>(pos);
    return true;
}

bool ByteReader::skip(size_t n)
{
    // Written as a subtraction so pos_ + n cannot overflow; relies on pos_ <= size_, which seek
    // and the readers keep.
    if (n > size_ - pos_)
        return false;
    pos_ += n;
    return true;
}

const uint8_t* ByteReader::bytes(size_t n) const
{
    // Does not move the cursor. With a source, view can still return nullptr for bytes that cannot
    // be read, so every caller tests the pointer.
    if (size_ - pos_ < n)
        return nullptr;
    return source_ ? source_->view(pos_, n) : data_ + pos_;
}

bool ByteReader::i32(int32_t& v)
{
    const uint8_t* p = bytes(4);
    if (!p)
        return false;
    // Big-endian whatever the host: bytes 00 00 01 02 give 258.
    const uint32_t u = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    v = static_cast<int32_t>(u);
    pos_ += 4;
    return true;
}

bool ByteReader::i64(int64_t& v)
{
    const uint8_t* p = bytes(8);
    if (!p)
        return false;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | p[i];
    v = static_cast<int64_t>(u);
    pos_ += 8;
    return true;
}

bool ByteReader::offset(int64_t& v)
{
    if (layout_.wideOffsets)
        return i64(v);
    // Narrow offsets are sign-extended, so a negative 32-bit value stays negative in the 64-bit
    // result.
    int32_t s = 0;
    if (!i32(s))
        return false;
    v = s;
    return true;
}

bool ByteReader::name(std::string& v)
{
    // The field has a fixed width of nameLength bytes. The string stops at the first NUL, but the
    // cursor always advances the full width.
    const size_t n = static_cast<size_t>(layout_.nameLength);
    const uint8_t* b = bytes(n);
    if (!b)
        return false;
    const char* p = reinterpret_cast<const char*>(b);
    v.assign(p, strnlen(p, n));
    pos_ += n;
    return true;
}

bool readHeader(ByteReader& r, int64_t at, RecordHeader& h)
{
    h.start = at;
    // A zero or negative position never parses, so a zero link ends a chain as a failure rather
    // than reading the file start.
    if (at <= 0 || !r.seek(at))
        return false;
    if (!r.offset(h.recordSize) || !r.i32(h.recordType))
        return false;
    h.bodyOffset = static_cast<int64_t>(r.pos());
    // Header length is 8 with narrow offsets and 12 with wide ones. For example, recordSize 10 at
    // position 100 fails with wide offsets.
    const int64_t headerLen = h.bodyOffset - at;
    // The record must hold its own header and end inside the buffer.
    if (h.recordSize < headerLen || h.recordSize > static_cast<int64_t>(r.size()) - at)
        return false;
    return true;
}

namespace {

// True when the cursor has not run past the end of the record.
bool within(const ByteReader& r, const RecordHeader& h)
{
    // Equality passes: a cursor exactly at the record's end is still within it.
    return static_cast<int64_t>(r.pos()) <= h.start + h.recordSize;
}

bool expect(ByteReader& r, int64_t at, RecordHeader& h, int32_t type)
{
    return readHeader(r, at, h) && h.recordType == type;
}

}  // namespace

bool load(ByteReader& r, int64_t at, CDR& c)
{
    if (!expect(r, at, c.h, kCDR))
        return false;
    bool ok = r.offset(c.gdrOffset) && r.i32(c.version) && r.i32(c.release) && r.i32(c.encoding)
        && r.i32(c.flags) && r.i32(c.rfuA) && r.i32(c.rfuB) && r.i32(c.increment)
        && r.i32(c.identifier) && r.i32(c.rfuE);
    return ok && within(r, c.h);
}

bool load(ByteReader& r, int64_t at, GDR& g)
{
    if (!expect(r, at, g.h, kGDR))
        return false;
    bool ok = r.offset(g.rVdrHead) && r.offset(g.zVdrHead) && r.offset(g.adrHead) && r.offset(g.eof)
        && r.i32(g.nrVars) && r.i32(g.numAttr) && r.i32(g.rMaxRec) && r.i32(g.rNumDims)
        && r.i32(g.nzVars) && r.offset(g.uirHead) && r.i32(g.rfuC) && r.i32(g.leapSecondLastUpdated)
        && r.i32(g.rfuE);
    // The dimension count is bounded before it sizes any allocation.
    if (!ok || g.rNumDims < 0 || g.rNumDims > kMaxDims)
        return false;
    g.rDimSizes.assign(static_cast<size_t>(g.rNumDims), 0);
    for (auto& d : g.rDimSizes)
        if (!r.i32(d))
            return false;
    return within(r, g.h);
}

bool load(ByteReader& r, int64_t at, ADR& a)
{
    if (!expect(r, at, a.h, kADR))
        return false;
    bool ok = r.offset(a.adrNext) && r.offset(a.agrEdrHead) && r.i32(a.scope) && r.i32(a.num)
        && r.i32(a.nGrEntries) && r.i32(a.maxGrEntry) && r.i32(a.rfuA) && r.offset(a.azEdrHead)
        && r.i32(a.nZEntries) && r.i32(a.maxZEntry) && r.i32(a.rfuE) && r.name(a.name);
    return ok && within(r, a.h);
}

bool load(ByteReader& r, int64_t at, AEDR& e)
{
    if (!readHeader(r, at, e.h) || (e.h.recordType != kAgrEDR && e.h.recordType != kAzEDR))
        return false;
    bool ok = r.offset(e.aedrNext) && r.i32(e.attrNum) && r.i32(e.dataType) && r.i32(e.num)
        && r.i32(e.numElems) && r.i32(e.numStrings) && r.i32(e.rfB) && r.i32(e.rfC)
        && r.i32(e.rfD) && r.i32(e.rfE);
    if (!ok || !within(r, e.h))
        return false;
    // Only the span of the values is recorded, not the values. For example, an 8-byte type with
    // numElems 3 needs 24 bytes between valueOffset and the record end.
    const int size = dataTypeSize(e.dataType);
    if (size == 0 || e.numElems < 0)
        return false;
    e.valueOffset = static_cast<int64_t>(r.pos());
    e.valueSize = static_cast<int64_t>(e.numElems) * size;
    return e.valueSize <= e.h.start + e.h.recordSize - e.valueOffset;
}

bool load(ByteReader& r, int64_t at, VDR& v, int32_t rNumDims)
{
    if (!readHeader(r, at, v.h) || (v.h.recordType != krVDR && v.h.recordType != kzVDR))
        return false;
    bool ok = r.offset(v.vdrNext) && r.i32(v.dataType) && r.i32(v.maxRec) && r.offset(v.vxrHead)
        && r.offset(v.vxrTail) && r.i32(v.flags) && r.i32(v.sRecords) && r.i32(v.rfuB)
        && r.i32(v.rfuC) && r.i32(v.rfuF);
    // Some layouts hold 128 extra bytes between the flags block and numElems.
    if (ok && r.layout().vdrPad128)
        ok = r.skip(128);
    ok = ok && r.i32(v.numElems) && r.i32(v.num) && r.offset(v.cprOrSprOffset)
        && r.i32(v.blockingFactor) && r.name(v.name);
    if (!ok)
        return false;
    // An rVariable takes its dimension count from the GDR. A zVariable reads its own count and
    // sizes, and the dimVarys array follows in both cases.
    int32_t numDims = rNumDims;
    v.zDimSizes.clear();
    if (v.h.recordType == kzVDR) {
        if (!r.i32(v.zNumDims))
            return false;
        numDims = v.zNumDims;
    }
    if (numDims < 0 || numDims > kMaxDims)
        return false;
    if (v.h.recordType == kzVDR) {
        v.zDimSizes.assign(static_cast<size_t>(numDims), 0);
        for (auto& d : v.zDimSizes)
            if (!r.i32(d))
                return false;
    }
    v.dimVarys.assign(static_cast<size_t>(numDims), 0);
    for (auto& d : v.dimVarys)
        if (!r.i32(d))
            return false;
    if (!within(r, v.h))
        return false;
    // When flag bit value 2 is set, padOffset keeps where the bytes after the dimVarys start;
    // otherwise it is -1.
    v.padOffset = (v.flags & 2) ? static_cast<int64_t>(r.pos()) : -1;
    return true;
}

bool load(ByteReader& r, int64_t at, VXR& x)
{
    if (!expect(r, at, x.h, kVXR))
        return false;
    if (!r.offset(x.vxrNext) || !r.i32(x.nEntries) || !r.i32(x.nUsedEntries))
        return false;
    if (x.nEntries < 0 || x.nUsedEntries < 0 || x.nUsedEntries > x.nEntries)
        return false;
    // Each entry holds 4 bytes of first, 4 of last and one offset. With wide offsets, 10 entries
    // need 160 bytes.
    const int64_t perEntry = 8 + (r.layout().wideOffsets ? 8 : 4);
    // All three arrays must lie inside the record before anything is allocated.
    if (static_cast<int64_t>(x.nEntries) * perEntry > x.h.start + x.h.recordSize - static_cast<int64_t>(r.pos()))
        return false;
    const size_t n = static_cast<size_t>(x.nEntries);
    x.first.assign(n, 0);
    x.last.assign(n, 0);
    x.offset.assign(n, 0);
    for (auto& v : x.first)
        if (!r.i32(v))
            return false;
    for (auto& v : x.last)
        if (!r.i32(v))
            return false;
    for (auto& v : x.offset)
        if (!r.offset(v))
            return false;
    return within(r, x.h);
}

bool load(ByteReader& r, int64_t at, VVR& v)
{
    if (!expect(r, at, v.h, kVVR))
        return false;
    // The data is every byte after the header, up to the declared end.
    v.dataOffset = v.h.bodyOffset;
    v.dataSize = v.h.start + v.h.recordSize - v.dataOffset;
    return true;
}

bool load(ByteReader& r, int64_t at, CVVR& c)
{
    if (!expect(r, at, c.h, kCVVR))
        return false;
    if (!r.i32(c.rfuA) || !r.offset(c.cSize))
        return false;
    c.dataOffset = static_cast<int64_t>(r.pos());
    // The compressed stream must fit between its start and the record end.
    return c.cSize >= 0 && c.cSize <= c.h.start + c.h.recordSize - c.dataOffset;
}

bool load(ByteReader& r, int64_t at, CCR& c)
{
    if (!expect(r, at, c.h, kCCR))
        return false;
    if (!r.offset(c.cprOffset) || !r.offset(c.uSize) || !r.i32(c.rfuA))
        return false;
    c.dataOffset = static_cast<int64_t>(r.pos());
    c.dataSize = c.h.start + c.h.recordSize - c.dataOffset;
    // Unlike most loads, no within check is made; dataSize comes from the header alone and only
    // its sign is tested.
    return c.dataSize >= 0 && c.uSize >= 0;
}

bool load(ByteReader& r, int64_t at, CPR& c)
{
    if (!expect(r, at, c.h, kCPR))
        return false;
    if (!r.i32(c.cType) || !r.i32(c.rfuA) || !r.i32(c.pCount))
        return false;
    // The parameter count is capped at 5 before it sizes cParms.
    if (c.pCount < 0 || c.pCount > 5)
        return false;
    c.cParms.assign(static_cast<size_t>(c.pCount), 0);
    for (auto& p : c.cParms)
        if (!r.i32(p))
            return false;
    return within(r, c.h);
}

}  // namespace cdf
