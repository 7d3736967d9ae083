// Reads a large CEF file of distribution-shaped records through ReadFile, converting every
// value of the distribution variable to float, and compares with a bare fast_float loop over
// the same bytes.
//
//   bench_cef_read [file] [megabytes]
// The file (default /tmp/bench_cef_read.cef, 1100 MB) is written first when it is missing or
// smaller than asked.
#include "readfile.h"

#include <fast_float/fast_float.h>

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 32 × 8 × 16 matches the SIZES line the header declares for psd.
constexpr int kEnergies = 32, kPolar = 8, kAzimuth = 16;
constexpr int kValues = kEnergies * kPolar * kAzimuth;  // 4096 floats per record

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Writes a header of five variables, then whole records until at least bytesWanted bytes are
// written, so the file can end up to one record (about 45 KB) longer.
bool writeInput(const QString& path, qint64 bytesWanted)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::string head =
        "FILE_NAME = \"bench.cef\"\n"
        "FILE_FORMAT_VERSION = \"CEF-2.0\"\n"
        "END_OF_RECORD_MARKER = \"$\"\n"
        "START_META = DATASET_ID\n   ENTRY = \"C1_CP_ORX_CP3DRL_PSD\"\nEND_META = DATASET_ID\n"
        "START_VARIABLE = time_tags\n  VALUE_TYPE = ISO_TIME\nEND_VARIABLE = time_tags\n"
        "START_VARIABLE = status\n  VALUE_TYPE = INT\nEND_VARIABLE = status\n"
        "START_VARIABLE = spin_period\n  VALUE_TYPE = FLOAT\nEND_VARIABLE = spin_period\n"
        "START_VARIABLE = spos\n  VALUE_TYPE = INT\nEND_VARIABLE = spos\n"
        "START_VARIABLE = psd\n  SIZES = 32, 8, 16\n  VALUE_TYPE = FLOAT\n"
        "  UNITS = \"s^3/km^6\"\nEND_VARIABLE = psd\n"
        "DATA_UNTIL = EOF\n";
    f.write(head.data(), qint64(head.size()));
    // Fixed seed: each run writes the same values.
    std::uint64_t state = 12345;
    std::string rec;
    qint64 written = qint64(head.size());
    for (long r = 0; written < bytesWanted; ++r) {
        rec.clear();
        // Four seconds per record; r = 1000 gives s = 4000, so the tag is day 01, 01:06:40.000,
        // and the day wraps after 28 days.
        const long s = r * 4;
        char tag[64];
        std::snprintf(tag, sizeof tag, "2004-01-%02ldT%02ld:%02ld:%02ld.%03ldZ, ",
                      1 + (s / 86400) % 28, (s / 3600) % 24, (s / 60) % 60, s % 60, r % 1000);
        rec += tag;
        rec += "3, 4.0021, ";
        rec += std::to_string(r % 16384);
        char num[32];
        for (int k = 0; k < kValues; ++k) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits give a double in [0, 1), scaled to below 1e-6, then written with 3
            // decimals in scientific form, about 9 characters each.
            const double v = double(state >> 11) * 0x1.0p-53 * 1.0e-6;
            const auto res = std::to_chars(num, num + sizeof num, float(v),
                                           std::chars_format::scientific, 3);
            rec += ", ";
            rec.append(num, std::size_t(res.ptr - num));
        }
        rec += " $\n";
        f.write(rec.data(), qint64(rec.size()));
        written += qint64(rec.size());
    }
    return f.error() == QFile::NoError;
}

// Measures raw disk throughput with unbuffered 4 MiB reads and returns the byte count used for
// every MB/s figure; it answers 0 seconds if the file cannot be opened.
double plainRead(const QString& path, qint64& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    std::vector<char> buf(std::size_t(4) << 20);
    bytes = 0;
    const auto t0 = Clock::now();
    for (qint64 n; (n = f.read(buf.data(), qint64(buf.size()))) > 0;)
        bytes += n;
    return seconds(t0, Clock::now());
}

// The bare loop: the same bytes, fields split at commas, each parsed with fast_float.
double bareLoop(const QString& path, double& checksum, long& records)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    std::vector<char> buf(std::size_t(8) << 20);
    // Count of bytes in buf; after each pass it holds only the unfinished line carried to the
    // front.
    std::size_t have = 0;
    bool inData = false;
    checksum = 0;
    records = 0;
    const auto t0 = Clock::now();
    for (;;) {
        const qint64 n = f.read(buf.data() + have, qint64(buf.size() - have));
        if (n <= 0)
            break;
        have += std::size_t(n);
        char* p = buf.data();
        char* end = p + have;
        for (;;) {
            char* nl = static_cast<char*>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!nl)
                break;
            if (!inData) {
                // Header lines are skipped until the one starting with DATA_UNTIL; every later
                // line that ends in a newline counts as one record.
                inData = std::strncmp(p, "DATA_UNTIL", 10) == 0;
            } else {
                char* q = static_cast<char*>(std::memchr(p, ',', std::size_t(nl - p)));
                // The time tag before the first comma is never parsed: field 1 is status, 2 is
                // spin_period, 3 is spos, and 4 onward are the psd values.
                int field = 1;
                while (q && q < nl) {
                    ++q;
                    while (*q == ' ')
                        ++q;
                    float v = 0;
                    const auto r = fast_float::from_chars(q, nl, v);
                    if (field >= 4)
                        checksum += double(v);
                    // Searches from where parsing stopped; the last value is followed by " $" and
                    // no comma, so the search fails and the line ends.
                    q = static_cast<char*>(std::memchr(const_cast<char*>(r.ptr), ',', std::size_t(nl - r.ptr)));
                    ++field;
                }
                ++records;
            }
            p = nl + 1;
        }
        have = std::size_t(end - p);
        // Moves the partial last line to the start of buf, so the next read appends its rest.
        std::memmove(buf.data(), p, have);
    }
    return seconds(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("/tmp/bench_cef_read.cef");
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 1100;
    // Megabytes of 2^20 bytes: 1100 asks for 1153433600 bytes.
    const qint64 wanted = megabytes << 20;
    // A missing file reports size 0, so it is always written.
    if (QFileInfo(path).size() < wanted) {
        std::printf("writing %lld MB to %s ...\n", (long long)megabytes, qPrintable(path));
        if (!writeInput(path, wanted)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    qint64 bytes = 0;
    const double tPlain = plainRead(path, bytes);
    const double mb = double(bytes) / 1.0e6;

    double bareSum = 0;
    long bareRecords = 0;
    const double tBare = bareLoop(path, bareSum, bareRecords);

    ReadFile f;
    if (f.open(path) != 100) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    // The timing starts after open but includes readHeader.
    const auto t0 = Clock::now();
    f.readHeader();
    // psd is the fifth variable in the header, so its index is 4; the time tag is 0 and status is
    // 1.
    const int psd = 4;
    std::vector<float> values(kValues);
    QString tag;
    int status = 0;
    long records = 0;
    double sum = 0;
    while (f.readRecord(true) == 100) {
        if (f.getDataEpoch(0, &tag) != 100 || f.getDataValue(1, &status) != 100
            || f.getDataValue(psd, values.data()) != 100) {
            std::fprintf(stderr, "record %ld: read failed\n", records);
            return 1;
        }
        for (float v : values)
            sum += double(v);
        ++records;
    }
    const double tReader = seconds(t0, Clock::now());
    f.close();

    std::printf("file: %s, %.0f MB, %ld records of %d floats\n", qPrintable(path), mb, records,
                kValues);
    std::printf("plain read:      %7.3f s  %8.0f MB/s\n", tPlain, mb / tPlain);
    std::printf("bare fast_float: %7.3f s  %8.0f MB/s  %9.0f records/s\n", tBare, mb / tBare,
                double(bareRecords) / tBare);
    std::printf("ReadFile:        %7.3f s  %8.0f MB/s  %9.0f records/s  (%.2fx the bare loop)\n",
                tReader, mb / tReader, double(records) / tReader, tReader / tBare);
    // The checksums are only printed; the exit code depends just on both loops seeing the same
    // number of records.
    std::printf("checksums: reader %.6g, bare %.6g\n", sum, bareSum);
    return records == bareRecords ? 0 : 1;
}
