// Writes an uncompressed CDF 3 file of at least 512 MiB (a CDF_EPOCH time variable and a
// CDF_REAL4 variable of 4096 values per record), once little-endian and once big-endian,
// then reads every record of every variable through ReadCdf and prints MB/s.
// Usage: bench_cdf_read [folder for the files] [records]
#include "readcdf.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Values per Data record; one record is 4 × 4096 = 16384 bytes, and main's MB figure and the
// checks in readAll depend on it.
constexpr int32_t kValues = 4096;

// Growable byte buffer that builds every header record of the file in big-endian order, whatever
// the value encoding chosen for the data.
struct Out {
    std::vector<uint8_t> b;
    void be32(uint32_t v)
    {
        // Most significant byte first, so 0x0000FFFF is appended as 00 00 FF FF.
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
    }
    void be64(uint64_t v)
    {
        be32(static_cast<uint32_t>(v >> 32));
        be32(static_cast<uint32_t>(v));
    }
    // Appends a fixed 256-byte name field: a short name is padded with zero bytes, and a longer
    // one is cut to 256 bytes.
    void name(const char* n)
    {
        std::string s(n);
        s.resize(256, '\0');
        b.insert(b.end(), s.begin(), s.end());
    }
};

// Copies the value's host bytes, then reverses them when bigEndian is set; on a little-endian host
// 1.0f (00 00 80 3F) is written as 3F 80 00 00.
template <class T>
void putValue(uint8_t* p, T v, bool bigEndian)
{
    std::memcpy(p, &v, sizeof v);
    if (bigEndian)
        for (size_t i = 0; i < sizeof v / 2; ++i)
            std::swap(p[i], p[sizeof v - 1 - i]);
}

// rec % 1000 keeps every value small and exact in a float, so readAll can compare with ==; rec
// 1234, k 7 gives 234 × 0.25 + 7 = 65.5.
float valueOf(int32_t rec, int32_t k) { return static_cast<float>(rec % 1000) * 0.25f + static_cast<float>(k); }

// Magic, CDR, GDR, two zVDRs and their VXRs, then one VVR per variable holding every record.
bool writeFile(const QString& path, int32_t records, bool bigEndian)
{
    // The offsets are summed by hand: cdr 8, gdr 320, vdr1 404, vdr2 748, vxr1 1100, vxr2 1144 (a
    // VXR is 44 bytes), vvr1 1188; the second VDR is 8 bytes longer for its extra dimension
    // fields.
    const uint64_t vdrSize = 344, vdr2Size = 344 + 8, vxrSize = 12 + 8 + 8 + 4 + 4 + 8;
    const uint64_t cdr = 8, gdr = cdr + 312, vdr1 = gdr + 84, vdr2 = vdr1 + vdrSize, vxr1 = vdr2 + vdr2Size;
    const uint64_t vxr2 = vxr1 + vxrSize, vvr1 = vxr2 + vxrSize;
    // With 32768 records: vvr1Size 262156, vvr2 263344, vvr2Size 536870924, eof 537134268.
    const uint64_t vvr1Size = 12 + 8ull * static_cast<uint64_t>(records);
    const uint64_t vvr2 = vvr1 + vvr1Size;
    const uint64_t recBytes = 4ull * kValues;
    const uint64_t vvr2Size = 12 + recBytes * static_cast<uint64_t>(records);
    const uint64_t eof = vvr2 + vvr2Size;

    Out o;
    o.be32(0xCDF30001u); o.be32(0x0000FFFFu);
    o.be64(312); o.be32(1); o.be64(gdr); o.be32(3); o.be32(9); o.be32(bigEndian ? 1 : 6); o.be32(3);
    o.be32(0); o.be32(0); o.be32(0); o.be32(0xffffffffu); o.be32(0xffffffffu);
    // Zero-fills the buffer up to offset gdr, so the next record starts exactly where the offset
    // written above points.
    o.b.resize(gdr, 0);
    o.be64(84); o.be32(2); o.be64(0); o.be64(vdr1); o.be64(0); o.be64(eof);
    o.be32(0); o.be32(0); o.be32(0xffffffffu); o.be32(0); o.be32(2); o.be64(0); o.be32(0); o.be32(20170101); o.be32(0xffffffffu);
    const struct { uint64_t at, size, next, vxr; uint32_t type; const char* name; int dims; } vdrs[2] = {
        {vdr1, vdrSize, vdr2, vxr1, 31, "Epoch", 0}, {vdr2, vdr2Size, 0, vxr2, 21, "Data", 1}};
    for (const auto& v : vdrs) {
        o.be64(v.size); o.be32(8); o.be64(v.next); o.be32(v.type); o.be32(static_cast<uint32_t>(records - 1));
        o.be64(v.vxr); o.be64(v.vxr); o.be32(1); o.be32(0); o.be32(0); o.be32(0xffffffffu); o.be32(0xffffffffu);
        // Only Data has a dimension, so only it gets the extra 8 bytes below; this is why vdr2Size
        // exceeds vdrSize.
        o.be32(1); o.be32(v.dims ? 1 : 0); o.be64(~0ull); o.be32(0); o.name(v.name);
        o.be32(static_cast<uint32_t>(v.dims));
        if (v.dims) {
            o.be32(kValues);
            o.be32(0xffffffffu);
        }
    }
    // One index per variable, each covering records 0 to records-1 and pointing at that variable's
    // single VVR.
    for (uint64_t vvr : {vvr1, vvr2}) {
        o.be64(vxrSize); o.be32(6); o.be64(0); o.be32(1); o.be32(1); o.be32(0);
        o.be32(static_cast<uint32_t>(records - 1)); o.be64(vvr);
    }
    // Fails when the hand-summed offsets disagree with the bytes actually emitted, so the file is
    // never written with a broken layout.
    if (o.b.size() != vvr1)
        return false;

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The epoch VVR and the header of the Data VVR go into the same buffer, so one write puts them
    // on disk; the Data values are then streamed.
    o.be64(vvr1Size); o.be32(7);
    for (int32_t r = 0; r < records; ++r) {
        uint8_t p[8];
        putValue(p, 63082281600000.0 + 250.0 * r, bigEndian);   // 1999-01-01 onward, 4 per second
        o.b.insert(o.b.end(), p, p + 8);
    }
    o.be64(vvr2Size); o.be32(7);
    f.write(reinterpret_cast<const char*>(o.b.data()), static_cast<qint64>(o.b.size()));
    // 64 records per write, 1 MiB at 16384 bytes per record; the last pass writes only the n
    // records that are left.
    std::vector<uint8_t> chunk(recBytes * 64);
    for (int32_t r = 0; r < records; r += 64) {
        const int32_t n = std::min(64, records - r);
        for (int32_t k = 0; k < n; ++k)
            for (int32_t i = 0; i < kValues; ++i)
                putValue(chunk.data() + (static_cast<size_t>(k) * kValues + static_cast<size_t>(i)) * 4, valueOf(r + k, i), bigEndian);
        if (f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(recBytes) * n) != static_cast<qint64>(recBytes) * n)
            return false;
    }
    // Success requires the file length to equal the computed eof.
    return f.size() == static_cast<qint64>(eof);
}

// Reads every record of both variables; answers the seconds taken, or -1 on a wrong value.
double readAll(const QString& path, int32_t records)
{
    const auto start = std::chrono::steady_clock::now();
    ReadCdf r;
    // 100 is the reader's success code; the file must report 4096 values for variable 1.
    if (r.open(path) != 100 || r.readHeader() != 100 || r.getVariableSize(1, 0) != kValues)
        return -1;
    std::vector<float> values(kValues);
    double epoch = 0;
    double sum = 0;
    int32_t n = 0;
    while (r.readRecord() == 100) {
        if (r.getDataValue(0, &epoch) != 100 || r.getDataValue(1, values.data()) != 100)
            return -1;
        // Only value 7 and the epoch of each record are checked, and values come in record order,
        // so n is also the record number.
        if (values[7] != valueOf(n, 7) || epoch != 63082281600000.0 + 250.0 * n)
            return -1;
        // The running sum keeps the reads in use, and a zero total counts as a failed read.
        sum += values[kValues - 1];
        ++n;
    }
    r.close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (n != records || sum == 0)
        return -1;
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    // Without an argument the files go into tmp, which is deleted together with its contents at
    // exit.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int32_t records = argc > 2 ? std::atoi(argv[2]) : 32768;
    // For the default 32768 records: 536.87 MB of Data plus 0.26 MB of epochs, about 537 MB.
    const double megabytes = 4.0 * kValues * records / 1e6 + 8.0 * records / 1e6;
    for (bool bigEndian : {false, true}) {
        const QString path = QDir(folder).filePath(bigEndian ? "bench_be.cdf" : "bench_le.cdf");
        if (!writeFile(path, records, bigEndian)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // This untimed pass does not check its result; the three timed passes below check theirs.
        readAll(path, records);   // warm the page cache
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const double s = readAll(path, records);
            if (s < 0) {
                std::fprintf(stderr, "wrong values read from %s\n", qPrintable(path));
                return 1;
            }
            best = std::min(best, s);
        }
        std::printf("%s: %d records, %.0f MB in %.3f s: %.0f MB/s\n", bigEndian ? "big-endian   " : "little-endian",
                    records, megabytes, best, megabytes / best);
        QFile::remove(path);
    }
    return 0;
}
