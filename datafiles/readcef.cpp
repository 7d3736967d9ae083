/*
 * Reads a CEF text file in two phases. readHeader parses header lines into per-variable info,
 * attribute texts and global metadata, stopping at an unquoted DATA_UNTIL or START_DATA, and then
 * lays out where each variable's elements sit among a record's fields. readRecord and
 * readRecordDeferred then take records one by one from a growing read buffer, splitting them at
 * commas into fields held as offsets. The getDataValue overloads convert those fields on request.
 * A one-line record's fields point into the read buffer and a multi-line record's into
 * recordBytes, so values stay readable only until the next read; copyRecord makes a copy that
 * other code can read later.
 */
#include "readcef.h"

#include <fast_float/fast_float.h>

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Returned by the text getters for an unknown variable or before the header has been read.
const QString kNull = QStringLiteral("NULL");
// 4 MiB: the starting buffer size for large files or files of unknown size, and the extra room
// allowed beyond kMaxLineBytes when the buffer grows.
constexpr std::size_t kReadChunk = std::size_t(4) << 20;

// Byte classes of a record line: the ASCII whitespace that "\s" matches (tab, LF, VT, FF,
// CR, blank), the field separator, and everything else.
enum : unsigned char { kPlain = 0, kSpace = 1, kComma = 2 };
// The table is filled at compile time and indexed by the byte as unsigned char, so bytes above 127
// (UTF-8 parts) count as plain.
struct ByteClasses {
    unsigned char c[256] = {};
    constexpr ByteClasses()
    {
        c[9] = c[10] = c[11] = c[12] = c[13] = c[32] = kSpace;
        c[static_cast<unsigned char>(',')] = kComma;
    }
};
constexpr ByteClasses kClass;

// Whether `c` occurs among the `n` bytes at `p` (fields are short: no library call for them).
inline bool containsByte(const char* p, std::size_t n, char c)
{
    // Above 32 bytes memchr is used; below that the simple loop avoids the call.
    if (n > 32)
        return std::memchr(p, c, n) != nullptr;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == c)
            return true;
    return false;
}

inline bool isLetter(char c)
{
    // ASCII letters only: it decides whether the text after an optional minus is a word such as
    // "inf" or "nan".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A whole field as a double, as the toolkit reads it ("." decimal point, optional sign,
// "inf" and "nan"); 0 for a text that is not wholly a number.
double fieldToDouble(const char* s, std::size_t n)
{
    // Only one leading '+' is stepped over here. "+-5" and "++5" give 0, and a lone "+" gives 0
    // once p reaches end.
    const char* p = s;
    const char* end = s + n;
    if (p < end && *p == '+') {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return 0.0;
    }
    if (p == end)
        return 0.0;
    const char* body = (*p == '-') ? p + 1 : p;
    // "-inf" passes with its three letters, while "-infinity" has nine and gives 0.
    if (body < end && isLetter(*body)) {
        // Only the three-letter words; "infinity" is not a number to the toolkit.
        if (end - body != 3)
            return 0.0;
    }
    double v = 0.0;
    const auto r = fast_float::from_chars(p, end, v);
    // Trailing text makes the whole field not a number: "1.5x" gives 0, and so does text with no
    // digits, where nothing is consumed.
    if (r.ptr != end || p == r.ptr)
        return 0.0;
    // An out-of-range result is still returned rather than 0; any other error gives 0.
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
        return 0.0;
    return v;
}

// A double narrowed to float as the toolkit does: beyond the float range gives infinity.
float toFloatLikeToolkit(double d)
{
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    // A double beyond the float range cannot be converted by a plain cast without undefined
    // behaviour. So 1e39 gives +inf and -1e39 gives -inf, while values inside the range are simply
    // rounded.
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        return d < 0 ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
    return float(d);
}

// A whole field as a 32-bit decimal integer; 0 when it is not one or does not fit.
int fieldToInt(const char* s, std::size_t n)
{
    const char* p = s;
    const char* end = s + n;
    // As in fieldToDouble, one '+' must be followed by a digit: "+" and "+-3" give 0.
    if (p < end && *p == '+') {
        ++p;
        if (p == end || *p < '0' || *p > '9')
            return 0;
    }
    int v = 0;
    const auto r = std::from_chars(p, end, v, 10);
    // "12.5" stops at the point and "3000000000" is out of range; both give 0.
    if (r.ec != std::errc() || r.ptr != end)
        return 0;
    return v;
}

// Whether a header line ends the header: "DATA_UNTIL" or "START_DATA", in any case, standing
// outside every quoted text of the line. A quoted text may hold them (a file name in a folder
// such as "restart_data", for instance) without ending the header.
bool endsHeader(const QString& line)
{
    // Each occurrence of each keyword is checked. In FILE_NAME = "restart_data.cef", the match
    // inside the text has one quote before it (odd), so it is skipped. A bare START_DATA line has
    // none before it (even) and ends the header.
    for (const QLatin1String keyword : {QLatin1String("DATA_UNTIL"), QLatin1String("START_DATA")}) {
        for (qsizetype at = line.indexOf(keyword, 0, Qt::CaseInsensitive); at >= 0;
             at = line.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
            if (QStringView(line).first(at).count(QLatin1Char('"')) % 2 == 0)
                return true;
        }
    }
    return false;
}

QString dropEnds(const QString& s)
{
    // The first and last characters are removed without checking that they are quotes: "\"ABC\""
    // gives ABC, and a text of fewer than two characters gives an empty one.
    return s.size() < 2 ? QString() : s.mid(1, s.size() - 2);
}

QString removeQuotes(QString s)
{
    // Every double quote goes, not only those at the ends.
    s.remove(QLatin1Char('"'));
    return s;
}

// Keywords of the header, tested in this order by prefix, in any case.
enum Keyword {
    // Each value is the index of its text in kKeywords, so the two lists must stay in the same
    // order; kwNone is their count.
    kwStartVariable, kwData, kwProperty, kwUnits, kwDeltaPlus, kwDeltaMinus, kwLablaxis,
    kwFieldnam, kwEntity, kwScaletyp, kwScalemin, kwScalemax, kwValueType, kwVarType,
    kwDisplaytype, kwLabel1, kwLabel2, kwRepresentation1, kwFillval, kwDepend0, kwDepend1,
    kwDepend2, kwDepend3, kwEndVariable, kwSizes, kwParameterType, kwEndOfRecordMarker,
    kwNone
};
// A first token matches the first keyword it begins with, in any case. "DATA_TYPE" is taken as
// DATA, and LABEL_1 is tested before LABEL_2.
const char* const kKeywords[] = {
    "START_VARIABLE", "DATA", "PROPERTY", "UNITS", "DELTA_PLUS", "DELTA_MINUS", "LABLAXIS",
    "FIELDNAM", "ENTITY", "SCALETYP", "SCALEMIN", "SCALEMAX", "VALUE_TYPE", "VAR_TYPE",
    "DISPLAYTYPE", "LABEL_1", "LABEL_2", "REPRESENTATION_1", "FILLVAL", "DEPEND_0", "DEPEND_1",
    "DEPEND_2", "DEPEND_3", "END_VARIABLE", "SIZES", "PARAMETER_TYPE", "END_OF_RECORD_MARKER"};

Keyword matchKeyword(const QString& first, bool inBlock)
{
    for (int k = 0; k < kwNone; ++k) {
        // VALUE_TYPE and VAR_TYPE count only inside a START_VARIABLE block. Outside one, such
        // lines reach the META handling in headerLine instead, where a VALUE_TYPE line with
        // ISO_TIME moves FILE_TIME_SPAN on.
        if ((k == kwValueType || k == kwVarType) && !inBlock)
            continue;
        if (first.startsWith(QLatin1String(kKeywords[k]), Qt::CaseInsensitive))
            return Keyword(k);
    }
    return kwNone;
}

// META items, in the order in which a START_META line arms them.
enum MetaItem { miFileTimeSpan, miDatasetId, miDatasetTitle, miLogicalSource, miExperiment,
                miObservatory, miCount };
// Indexed by MetaItem. A START_META line arms the item whose name starts its third token.
const char* const kMetaNames[miCount] = {"FILE_TIME_SPAN", "DATASET_ID", "DATASET_TITLE",
                                         "LOGICAL_SOURCE", "EXPERIMENT", "OBSERVATORY"};

// Type codes used by getVariableType: 0 text, 1 INT, 2 FLOAT, 3 DOUBLE. The comparison is exact
// and case-sensitive.
int typeCode(const QString& word)
{
    if (word == QLatin1String("ISO_TIME") || word == QLatin1String("CHAR"))
        return 0;
    if (word == QLatin1String("INT"))
        return 1;
    if (word == QLatin1String("FLOAT"))
        return 2;
    if (word == QLatin1String("DOUBLE"))
        return 3;
    return 0;  // missing or unknown word: treated as text
}

} // namespace

QStringList safeSplit(const QString& str, const QString& sep)
{
    // All whitespace is removed before splitting, and empty parts are dropped: " 1, 2 ,,3" gives
    // 1, 2 and 3.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString s = str;
    s.remove(whitespace);
    return s.split(sep, Qt::SkipEmptyParts, Qt::CaseSensitive);
}

ReadCef::ReadCef() = default;

ReadCef::~ReadCef()
{
    // close is safe to repeat, since it checks isOpen.
    close();
}

int ReadCef::open(const QString& userFileName)
{
    // Opening twice without close fails with -100; success returns 100 through opened.
    if (isOpen)
        return -100;
    file.setFileName(userFileName);
    // Unbuffered, because nextLine does its own buffering in large chunks.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -100;
    return opened();
}

int ReadCef::openFd(int fd)
{
    if (isOpen)
        return -100;
    // With AutoCloseHandle, close also closes the descriptor the reader took over.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return -100;
    return opened();
}

int ReadCef::opened()
{
    // Resets the read state for a new file; both open paths end here.
    isOpen = true;
    cutInsideRecord = false;
    // Small files get a small buffer; it grows when a line needs more.
    const qint64 size = file.size();
    // A 10000-byte file gets 65536 bytes, and a 1000000-byte file gets 1000001. A file of 4 MiB or
    // more, or of unknown size, gets 4 MiB. The extra byte leaves room, so the read after the
    // whole file returns 0 and sets eof without growing the buffer.
    const std::size_t initial =
        size >= 0 && size < qint64(kReadChunk) ? std::max<std::size_t>(std::size_t(size) + 1, 65536)
                                               : kReadChunk;
    buffer.assign(initial, '\0');
    bufBegin = bufEnd = scanFrom = 0;
    eof = false;
    readError = false;
    return 100;
}

void ReadCef::close()
{
    if (isOpen)
        file.close();
    isOpen = false;
    // With isOpen false, nextLine reports End, so reads after close stop cleanly.
    eof = true;
    currentData.clear();
    recordBase = nullptr;
    deferredLength = 0;
    // Swapping with an empty vector frees the memory; clearing it would keep the capacity.
    std::vector<char>().swap(buffer);
    bufBegin = bufEnd = scanFrom = 0;
}

// Hands out the buffered line from bufBegin to `end` (without a trailing CR) and moves on to
// `next`; a line longer than the limit is a read failure.
ReadCef::LineResult ReadCef::takeLine(char* base, std::size_t end, std::size_t next, char*& line,
                                      std::size_t& length)
{
    // The line stays in the buffer and is valid only until the next nextLine call, which may move
    // or reallocate it.
    line = base + bufBegin;
    length = end - bufBegin;
    bufBegin = scanFrom = next;
    // Removes the CR of a CRLF line end.
    if (length > 0 && line[length - 1] == '\r')
        --length;
    if (length > kMaxLineBytes) {
        readError = true;
        return LineResult::Error;
    }
    return LineResult::Line;
}

// Errors are sticky: after one Error every later call returns Error.
ReadCef::LineResult ReadCef::nextLine(char*& line, std::size_t& length)
{
    if (readError)
        return LineResult::Error;
    if (!isOpen)
        return LineResult::End;
    for (;;) {
        char* base = buffer.data();
        // The search starts at scanFrom, so a long line read over several fills is not searched
        // again from its start.
        if (scanFrom < bufEnd) {
            const void* nl = std::memchr(base + scanFrom, '\n', bufEnd - scanFrom);
            if (nl) {
                const std::size_t pos = std::size_t(static_cast<const char*>(nl) - base);
                return takeLine(base, pos, pos + 1, line, length);
            }
            scanFrom = bufEnd;
        }
        if (eof) {
            // The last line of a file without a final line end.
            if (bufBegin < bufEnd) // the last line of a file without a final line end
                return takeLine(base, bufEnd, bufEnd, line, length);
            return LineResult::End;
        }
        // Keep the unfinished line at the front and fill the rest.
        if (bufBegin > 0) {
            // The unfinished line moves to the front, so its bytes stay contiguous after the next
            // fill.
            std::memmove(base, base + bufBegin, bufEnd - bufBegin);
            bufEnd -= bufBegin;
            scanFrom -= bufBegin;
            bufBegin = 0;
        }
        if (bufEnd == buffer.size()) {
            // A buffer that is full with no line end and already larger than kMaxLineBytes is a
            // line too long. Growth doubles up to kMaxLineBytes plus one chunk, so that state is
            // reached after a bounded number of steps.
            if (buffer.size() > kMaxLineBytes) {
                readError = true;
                return LineResult::Error;
            }
            buffer.resize(std::min(buffer.size() * 2, kMaxLineBytes + kReadChunk));
            // Resizing may move the storage; base must be reloaded.
            base = buffer.data();
        }
        const qint64 n = file.read(base + bufEnd, qint64(buffer.size() - bufEnd));
        if (n < 0) {
            readError = true;
            return LineResult::Error;
        }
        // A zero-byte read marks the end; the loop then hands out any remaining unfinished line.
        if (n == 0)
            eof = true;
        bufEnd += std::size_t(n);
    }
}

int ReadCef::readHeader()
{
    // The header is read only once: a second call returns -100.
    if (inHeaderOrData != 0)
        return -100;
    char* line = nullptr;
    std::size_t length = 0;
    while (nextLine(line, length) == LineResult::Line) {
        const QString text = QString::fromUtf8(line, qsizetype(length));
        // The ending line itself is not parsed. A file without one has all its lines taken as
        // header, and no records follow.
        if (endsHeader(text))
            break;
        headerLine(text);
    }
    inHeaderOrData = 1;
    // Offsets are computed only after all blocks are known, because each variable's offset depends
    // on every earlier one.
    determinePositionOffsets();
    return 100;
}

void ReadCef::headerLine(const QString& line)
{
    // Split on blanks only, so in "UNITS = nT" the value is the third token. Tabs stay inside
    // tokens.
    const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return;
    const QString& first = tokens.at(0);
    const QString third = tokens.size() > 2 ? tokens.at(2) : QString();
    // joined glues the tokens from the third on with no blanks between them. blankJoined keeps
    // single blanks and drops the first and last characters. UNITS = "nT s" gives the tokens
    // UNITS, =, "nT and s"; they are joined into "nT s" and then reduced to nT s.
    const auto joined = [&tokens]() {
        QString s;
        for (qsizetype i = 2; i < tokens.size(); ++i)
            s += tokens.at(i);
        return s;
    };
    const auto blankJoined = [&tokens]() {
        QStringList rest = tokens.mid(2);
        return dropEnds(rest.join(QLatin1Char(' ')));
    };

    // Attribute lines of a block beyond the most variables kept go to a scratch record.
    const bool keep = !droppingBlock && iVariables < kMaxVariables;
    // Blocks beyond kMaxVariables still parse their attribute lines, but into spareMetaData, which
    // is discarded.
    variableMetaData& meta = keep ? varMetaData[iVariables] : spareMetaData;
    // Values go to the pending variable, which joins vars only at its END_VARIABLE.
    VariableInfo& var = pending;

    switch (matchKeyword(first, inVariableBlock)) {
    case kwStartVariable:
        // A new START_VARIABLE discards a pending block that never reached its END_VARIABLE.
        inVariableBlock = true;
        droppingBlock = iVariables >= kMaxVariables;
        pending = VariableInfo();
        pending.name = third;
        if (!droppingBlock)
            varMetaData[iVariables].NAME = third;
        break;
    case kwData:
        // Constant values given in the header; such a variable takes no fields in the records.
        var.dataInHeader = true;
        var.dataFromHeader = joined();
        break;
    case kwProperty:
        var.property = removeQuotes(third);
        meta.PROPERTY = var.property;
        break;
    case kwUnits:
        var.units = blankJoined();
        meta.UNITS = var.units;
        break;
    case kwDeltaPlus: meta.DELTA_PLUS = removeQuotes(joined()); break;
    case kwDeltaMinus: meta.DELTA_MINUS = removeQuotes(joined()); break;
    case kwLablaxis: meta.LABLAXIS = blankJoined(); break;
    case kwFieldnam: meta.FIELDNAME = blankJoined(); break;
    case kwEntity: meta.ENTITY = blankJoined(); break;
    case kwScaletyp: meta.SCALETYP = removeQuotes(third); break;
    case kwScalemin: meta.SCALEMIN = removeQuotes(third); break;
    case kwScalemax: meta.SCALEMAX = removeQuotes(third); break;
    case kwValueType:
        meta.VALUE_TYPE = removeQuotes(third);
        var.type = typeCode(third);
        break;
    case kwVarType: meta.VAR_TYPE = removeQuotes(third); break;
    case kwDisplaytype: meta.DISPLAYTYPE = removeQuotes(third); break;
    case kwLabel1: meta.LABEL_1 = removeQuotes(joined()); break;
    case kwLabel2: meta.LABEL_2 = removeQuotes(joined()); break;
    case kwRepresentation1: meta.REPRESENTATION_1 = removeQuotes(joined()); break;
    case kwFillval: meta.FILLVAL = removeQuotes(third); break;
    case kwDepend0: meta.DEPEND_0 = removeQuotes(third); break;
    case kwDepend1: meta.DEPEND_1 = removeQuotes(third); break;
    case kwDepend2: meta.DEPEND_2 = removeQuotes(third); break;
    case kwDepend3: meta.DEPEND_3 = removeQuotes(third); break;
    case kwEndVariable:
        // An END_VARIABLE without its START_VARIABLE closes nothing.
        if (inVariableBlock) {
            inVariableBlock = false;
            if (!droppingBlock) {
                // vars and varMetaData grow together, so index i means the same variable in both.
                vars.push_back(pending);
                ++iVariables;
            }
            droppingBlock = false;
            pending = VariableInfo();
        }
        break;
    case kwSizes:
        var.sizes = joined();
        var.hasSizes = true;
        meta.SIZES = var.sizes;
        break;
    case kwParameterType:
        var.parameterType = dropEnds(third);
        meta.PARAMETER_TYPE = var.parameterType;
        break;
    case kwEndOfRecordMarker:
        // For END_OF_RECORD_MARKER = "$" the marker is $. Without this line there is no marker,
        // and every nonempty line ends a record.
        endOfRecordMarker = dropEnds(third);
        markerBytes = endOfRecordMarker.toUtf8();
        break;
    case kwNone:
        break;
    }

    // META values: taken before arming, so an arming line never gives its own value.
    if (metaState[miFileTimeSpan] == 2) {
        const QStringList parts = third.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() > 0)
            timeFileBegin = parts.at(0);
        if (parts.size() > 1)
            timeFileEnd = parts.at(1);
        metaState[miFileTimeSpan] = 3;
    } else {
        // At most one item is taken per line: the first armed one in takeOrder, on a line that
        // contains ENTRY.
        bool taken = false;
        static const MetaItem takeOrder[] = {miDatasetId, miDatasetTitle, miObservatory,
                                             miExperiment, miLogicalSource};
        for (MetaItem item : takeOrder) {
            if (metaState[item] != 1
                || !line.contains(QLatin1String("ENTRY"), Qt::CaseInsensitive))
                continue;
            QString spaced;
            // Each token after the "=" is followed by one blank, so these values end with a blank.
            for (qsizetype i = 2; i < tokens.size(); ++i)
                spaced += tokens.at(i) + QLatin1Char(' ');
            spaced.remove(QLatin1Char('"'));
            switch (item) {
            case miDatasetId:
                qDATASET_ID = dropEnds(third);
                varGlobalData.DATASET_ID = qDATASET_ID;
                break;
            case miDatasetTitle:
                qDATASET_TITLE = spaced;
                varGlobalData.DATASET_TITLE = spaced;
                break;
            case miObservatory: varGlobalData.OBSERVATORY = spaced; break;
            case miExperiment: varGlobalData.EXPERIMENT = spaced; break;
            case miLogicalSource: qLOGICAL_SOURCE = dropEnds(third); break;
            default: break;
            }
            metaState[item] = 2;
            taken = true;
            break;
        }
        if (!taken && metaState[miFileTimeSpan] == 1
            && line.contains(QLatin1String("VALUE_TYPE"))
            && line.contains(QLatin1String("ISO_TIME")))
            metaState[miFileTimeSpan] = 2;
    }

    // Only items still at state 0 are armed, so the first META block of each name wins.
    if (first.startsWith(QLatin1String("START_META"), Qt::CaseInsensitive) && !third.isEmpty()) {
        for (int item = 0; item < miCount; ++item)
            if (metaState[item] == 0
                && third.startsWith(QLatin1String(kMetaNames[item]), Qt::CaseInsensitive))
                metaState[item] = 1;
    }
}

// A variable's offset is the number of record fields taken by the variables before it. Time (1
// element), B (SIZES 3), a DATA-in-header variable, then C (SIZES 2) get offsets 0, 1, 4 and 4. An
// empty SIZES reads as size 0, so such a variable takes no fields.
void ReadCef::determinePositionOffsets()
{
    // Element counts and offsets in 64 bits, saturated, so absurd SIZES cannot wrap around.
    constexpr qint64 kCap = qint64(1) << 40;
    qint64 total = 0;
    for (int i = 0; i < iVariables; ++i) {
        VariableInfo& v = vars[std::size_t(i)];
        qint64 count = 1;
        const int dims = getVariableDimension(i);
        for (int d = 0; d < dims; ++d) {
            const qint64 size = std::max(0, getVariableSize(i, d));
            // When count times size would pass 2^40, the count stays at 2^40 instead of
            // overflowing. Negative sizes count as 0.
            count = (size != 0 && count > kCap / size) ? kCap : count * size;
        }
        v.elementCount = count;
        v.positionOffset = total;
        if (!v.dataInHeader)
            total = std::min(kCap, total + count);
    }
}

int ReadCef::getNumVariables() const
{
    // -1 until readHeader has run.
    return inHeaderOrData == 1 ? iVariables : -1;
}

QString ReadCef::getVariableName(int index) const
{
    return validIndex(index) ? vars[std::size_t(index)].name : kNull;
}

QString ReadCef::getVariableProperty(int index) const
{
    return validIndex(index) ? vars[std::size_t(index)].property : kNull;
}

QString ReadCef::getVariableUnits(int index) const
{
    return validIndex(index) ? vars[std::size_t(index)].units : kNull;
}

QString ReadCef::getPARAMETER_TYPE(int index) const
{
    return validIndex(index) ? vars[std::size_t(index)].parameterType : kNull;
}

int ReadCef::getVariableDimension(int index) const
{
    if (!validIndex(index))
        return 0;
    const QString& sizes = vars[std::size_t(index)].sizes;
    // "3,4" gives 2. Text with no comma, even empty, gives 1.
    if (sizes.contains(QLatin1Char(',')))
        return int(sizes.count(QLatin1Char(',')) + 1);
    return 1;
}

int ReadCef::getVariableSize(int index, int inIndex) const
{
    if (!validIndex(index))
        return -1;
    const QString& sizes = vars[std::size_t(index)].sizes;
    // With no comma the whole text is the size and inIndex is ignored; text that is not a number
    // gives 0.
    if (!sizes.contains(QLatin1Char(',')))
        return sizes.toInt();
    // Empty parts are kept, so in "3,,4" dimension 1 has size 0.
    const QStringList parts = sizes.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (inIndex < 0 || inIndex >= parts.size())
        return -1;
    return parts.at(inIndex).toInt();
}

int ReadCef::getVariableType(int index) const
{
    return validIndex(index) ? vars[std::size_t(index)].type : -1;
}

double ReadCef::getVariableFill(int index) const
{
    // FLOAT variables get -1, as do unknown ones; otherwise the FILLVAL text is read as a double,
    // giving 0 when it is not a number.
    if (!validIndex(index) || vars[std::size_t(index)].type == 2)
        return -1.0;
    return varMetaData[index].FILLVAL.toDouble();
}

QString ReadCef::getTimeBegin() const { return inHeaderOrData == 1 ? timeFileBegin : kNull; }
QString ReadCef::getTimeEnd() const { return inHeaderOrData == 1 ? timeFileEnd : kNull; }
QString ReadCef::getDATASET_ID() const { return inHeaderOrData == 1 ? qDATASET_ID : kNull; }
QString ReadCef::getDATASET_TITLE() const { return inHeaderOrData == 1 ? qDATASET_TITLE : kNull; }
QString ReadCef::getLOGICAL_SOURCE() const
{
    return inHeaderOrData == 1 ? qLOGICAL_SOURCE : kNull;
}

QString ReadCef::getGlobalAttr(const QString& what) const
{
    // Unlike the getters above, these answer even before readHeader; any other name gives an empty
    // text.
    if (what == QLatin1String("OBSERVATORY"))
        return varGlobalData.OBSERVATORY;
    if (what == QLatin1String("EXPERIMENT"))
        return varGlobalData.EXPERIMENT;
    if (what == QLatin1String("DATASET_ID"))
        return varGlobalData.DATASET_ID;
    if (what == QLatin1String("DATASET_TITLE"))
        return varGlobalData.DATASET_TITLE;
    return QString();
}

QString ReadCef::getVariableAttr(int index, const QString& what) const
{
    // Bounded by kMaxVariables, not by the variables read, so an unused slot yields its default,
    // empty metadata.
    if (index < 0 || index >= kMaxVariables)
        return QString();
    const variableMetaData& m = varMetaData[index];
    return variableAttribute(m, what, false);
}

int ReadCef::getVariableNumber(const QString& name) const
{
    // Searching from the end, a duplicate name finds its last variable.
    for (int i = iVariables - 1; i >= 0; --i)
        if (vars[std::size_t(i)].name == name)
            return i;
    return -100;
}

int ReadCef::readRecord(bool updateNext)
{
    // A successful readRecord(false) holds its record. The next readRecord(true) or
    // readRecordDeferred returns 100 without reading, delivering that record again. For example,
    // readRecord(false) reads record 1, readRecord(true) returns record 1 again, and the following
    // readRecord(true) reads record 2.
    if (updateNext && dontUpdate == 0) {
        dontUpdate = -1;
        return 100;
    }
    if (inHeaderOrData != 1)
        return -100;
    const int result = readRecordBody(false);
    // Hold only a record that was read: a failed read is never delivered again as success.
    dontUpdate = (!updateNext && result == 100) ? 0 : -1;
    return result;
}

int ReadCef::readRecordDeferred()
{
    if (dontUpdate == 0) {
        dontUpdate = -1;
        return 100;
    }
    if (inHeaderOrData != 1)
        return -100;
    // The hold is consumed even when this read fails.
    dontUpdate = -1;
    return readRecordBody(true);
}

// Used to defer field splitting, so it must agree with appendLineFields on whether a line ends a
// record.
bool ReadCef::lineEndsRecord(const char* line, std::size_t length) const
{
    // As appendLineFields decides it: the line has a field, and its last field holds the marker
    // (or there is no marker). The last field is the text after the last comma that is followed
    // by more than whitespace, its whitespace removed.
    const unsigned char* cls = kClass.c;
    std::size_t end = length;
    // Trailing blanks and commas are both skipped, so "1, 2,  ," ends its last field after 2. A
    // line of only blanks and commas has no field.
    while (end > 0 && cls[static_cast<unsigned char>(line[end - 1])] != kPlain)
        --end;
    if (end == 0)
        return false;
    if (markerBytes.isEmpty())
        return true;
    std::size_t begin = end;
    while (begin > 0 && line[begin - 1] != ',')
        --begin;
    // The marker's bytes in a row, whitespace between them skipped (the field is not copied).
    const char* marker = markerBytes.constData();
    const std::size_t markerLength = std::size_t(markerBytes.size());
    // Blanks are skipped inside the match, as appendLineFields squeezes them out before comparing:
    // with marker $$, the field "$ $" matches.
    for (std::size_t i = begin; i < end; ++i) {
        if (cls[static_cast<unsigned char>(line[i])] != kPlain)
            continue;
        std::size_t j = i, k = 0;
        while (k < markerLength && j < end) {
            if (cls[static_cast<unsigned char>(line[j])] != kPlain) {
                ++j;
                continue;
            }
            if (line[j] != marker[k])
                break;
            ++j;
            ++k;
        }
        if (k == markerLength)
            return true;
    }
    return false;
}

void ReadCef::findFields(Record& record) const
{
    // A deferred copy's fields are found on its first use; getDataValue on the copy gives -100
    // until this has run. The split rewrites record.bytes in place.
    if (!record.fieldsPending)
        return;
    record.fields.clear();
    int splitFields = 0;
    bool lastHadMarker = false;
    appendLineFields(record.bytes.data(), record.bytes.size(), splitFields, lastHadMarker, record.fields);
    record.fieldsPending = false;
}

// Only the first element, at the variable's offset, is returned as text.
int ReadCef::getDataValue(const Record& record, int index, QString* ptr) const
{
    if (!validIndex(index))
        return -100;
    const qint64 offset = vars[std::size_t(index)].positionOffset;
    if (offset >= qint64(record.fields.size()))
        return -100;
    const Field& f = record.fields[std::size_t(offset)];
    *ptr = QString::fromUtf8(record.bytes.data() + f.begin, qsizetype(f.length));
    return 100;
}

// With marker $, the line " 1.5 , 2 3 ,$" gives fields 1.5 and 23 and a splitFields of 3. The lone
// marker is counted but not kept, and lastHadMarker is set. lastHadMarker describes the last
// nonempty field only, and field offsets are relative to line.
void ReadCef::appendLineFields(char* line, std::size_t length, int& splitFields,
                               bool& lastHadMarker, std::vector<Field>& out) const
{
    // Fields are found and cleaned in place: whitespace and markers are squeezed out inside
    // each field's own bytes, and the field is kept as an offset into the line.
    splitFields = 0;
    const char* marker = markerBytes.constData();
    const std::size_t markerLength = std::size_t(markerBytes.size());
    const unsigned char* cls = kClass.c;
    char* p = line;
    char* const end = line + length;
    while (p < end) {
        while (p < end && cls[static_cast<unsigned char>(*p)] == kSpace)
            ++p;
        char* const a = p;
        while (p < end && cls[static_cast<unsigned char>(*p)] == kPlain)
            ++p;
        char* b = p;
        // Once a blank follows the plain bytes, the remaining plain bytes up to the comma are
        // copied down over it: "2 3" becomes "23".
        if (p < end && *p != ',') {
            // Whitespace inside or after the field: squeeze the rest of it.
            while (p < end && *p != ',') {
                if (cls[static_cast<unsigned char>(*p)] == kPlain)
                    *b++ = *p;
                ++p;
            }
        }
        if (p < end)
            ++p;  // the comma
        std::size_t fieldLength = std::size_t(b - a);
        if (fieldLength == 0)
            continue;  // empty part
        ++splitFields;
        bool hasMarker = true;
        if (markerLength > 0) {
            // The marker alone is a part but not a field.
            if (fieldLength == markerLength && a[0] == marker[0]
                && std::memcmp(a, marker, markerLength) == 0) {
                lastHadMarker = true;  // the marker alone: no field
                continue;
            }
            // Remove every occurrence of the marker, left to right, without overlaps.
            hasMarker = false;
            if (containsByte(a, fieldLength, marker[0])) {
                std::size_t r = 0, k = 0;
                while (r < fieldLength) {
                    // "7$" becomes 7 with hasMarker set, and "$1$2" becomes 12.
                    if (a[r] == marker[0] && fieldLength - r >= markerLength
                        && std::memcmp(a + r, marker, markerLength) == 0) {
                        hasMarker = true;
                        r += markerLength;
                    } else {
                        a[k++] = a[r++];
                    }
                }
                fieldLength = k;
            }
        }
        lastHadMarker = hasMarker;
        out.push_back(Field{std::uint32_t(a - line), std::uint32_t(fieldLength)});
    }
}

// Fields already in recordBytes, those before firstField, keep their places. After this call every
// field begins relative to recordBytes.
bool ReadCef::spillFields(const char* line, std::size_t firstField)
{
    // Copies fields that still point into the read buffer into the record's own buffer.
    std::size_t need = recordLength;
    for (std::size_t k = firstField; k < currentData.size(); ++k)
        need += currentData[k].length;
    // A record larger than kMaxRecordBytes is refused, and the reader treats the record as cut.
    if (need > kMaxRecordBytes)
        return false;
    // Doubling keeps growth cheap for records over many lines.
    if (recordBytes.size() < need)
        recordBytes.resize(std::max(need, recordBytes.size() * 2));
    for (std::size_t k = firstField; k < currentData.size(); ++k) {
        Field& f = currentData[k];
        std::memcpy(recordBytes.data() + recordLength, line + f.begin, f.length);
        f.begin = std::uint32_t(recordLength);
        recordLength += f.length;
    }
    // Resizing may move recordBytes, so recordBase is refreshed on each call.
    recordBase = recordBytes.data();
    return true;
}

namespace {
// The line that closes a data section ("END_OF_DATA" in any case, blanks before it allowed).
bool isEndOfData(const char* line, std::size_t length)
{
    static constexpr char kWord[] = "END_OF_DATA";
    constexpr std::size_t n = sizeof(kWord) - 1;
    std::size_t i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // It is a prefix test, so a longer word beginning END_OF_DATA also ends the data; i never
    // passes length, so the subtraction cannot wrap.
    return length - i >= n && qstrnicmp(line + i, kWord, n) == 0;
}
} // namespace

int ReadCef::readRecordBody(bool deferFields)
{
    currentData.clear();
    recordLength = 0;
    recordBase = nullptr;
    deferredLength = 0;
    char* line = nullptr;
    std::size_t length = 0;
    if (nextLine(line, length) != LineResult::Line)
        return -100;
    // A line starting with '!' is skipped, and the line after it is taken as it is.
    if (length > 0 && line[0] == '!' && nextLine(line, length) != LineResult::Line)
        return -100;
    if (isEndOfData(line, length))
        return -100;  // the data section's closing line, not a record
    // In deferred mode, a record whose first line ends it is kept as raw bytes in the read buffer.
    // currentData stays empty, so the current-record getDataValue overloads give -100, and its
    // values are read through copyRecord, findFields and the Record overloads.
    if (deferFields && lineEndsRecord(line, length)) {
        recordBase = line;
        deferredLength = length;
        return 100;
    }

    bool lastHadMarker = false;
    bool spilled = false;
    int splitFields = 0;
    for (;;) {
        const std::size_t firstField = currentData.size();
        appendLineFields(line, length, splitFields, lastHadMarker, currentData);
        // A part was found on this line, and the last nonempty field held the marker (always true
        // with no marker).
        const bool complete = splitFields > 0 && lastHadMarker;
        if (complete && !spilled) {
            // Valid only until the next nextLine call, which may move the buffer.
            recordBase = line;  // one-line record: the fields stay in the read buffer
            return 100;
        }
        // A record over several lines keeps its fields in its own buffer.
        if (!spillFields(line, firstField))
            break;
        spilled = true;
        if (complete)
            return 100;
        // The following line continues the same record.
        if (nextLine(line, length) != LineResult::Line)
            break;
    }
    // The file ended (or failed) inside a record: no record is current.
    cutInsideRecord = true;
    currentData.clear();
    recordLength = 0;
    recordBase = nullptr;
    return -100;
}

template <typename T, typename Convert>
int ReadCef::numericValues(int index, T* ptr, Convert convert) const
{
    // Reads the current record, with base pointing either into the read buffer or into
    // recordBytes.
    return numericValuesOf(recordBase, currentData.data(), currentData.size(), index, ptr, convert);
}

template <typename T, typename Convert>
int ReadCef::numericValuesOf(const char* base, const Field* fields, std::size_t count, int index,
                             T* ptr, Convert convert) const
{
    // Checked before the header case, so even DATA-in-header constants need a current record with
    // fields.
    if (!validIndex(index) || count == 0)
        return -100;
    const VariableInfo& v = vars[std::size_t(index)];
    if (v.dataInHeader) {
        // Without a comma the whole text (even an empty one) is element 0.
        const QStringList parts =
            v.dataFromHeader.contains(QLatin1Char(','))
                ? v.dataFromHeader.split(QLatin1Char(','), Qt::SkipEmptyParts)
                : QStringList{v.dataFromHeader};
        // At most elementCount values are written. DATA = "1, 2, 3" arrives as "1,2,3" after
        // joined, and a 3-element variable gets 1, 2 and 3; with fewer parts the remaining
        // elements are left untouched.
        const qint64 n = std::min<qint64>(parts.size(), v.elementCount);
        for (qint64 k = 0; k < n; ++k) {
            const QByteArray bytes = parts.at(k).trimmed().toUtf8();
            ptr[k] = convert(bytes.constData(), std::size_t(bytes.size()));
        }
        return 100;
    }
    // The record must hold all the variable's fields; ptr must have room for elementCount values.
    if (v.positionOffset + v.elementCount > qint64(count))
        return -100;
    const Field* field = fields + v.positionOffset;
    for (qint64 k = 0; k < v.elementCount; ++k)
        ptr[k] = convert(base + field[k].begin, field[k].length);
    return 100;
}

bool ReadCef::copyRecord(Record& out) const
{
    // A deferred record is copied as its raw line, and its fields are found later by findFields.
    out.fieldsPending = deferredLength > 0;
    if (out.fieldsPending) {
        out.fields.clear();
        out.bytes.assign(recordBase, recordBase + deferredLength);
        return true;
    }
    out.fields.assign(currentData.begin(), currentData.end());
    // No fields means no record is current.
    if (currentData.empty()) {
        out.bytes.clear();
        return false;
    }
    // Fields lie in order in one buffer: the last one ends the bytes they need.
    const Field& last = currentData.back();
    // The copy starts at recordBase, so field offsets stay valid in it.
    out.bytes.assign(recordBase, recordBase + last.begin + last.length);
    return true;
}

namespace {
float fieldToFloat(const char* s, std::size_t n)
{
    // Follows fieldToDouble's rules, then narrows as toFloatLikeToolkit does.
    return toFloatLikeToolkit(fieldToDouble(s, n));
}
} // namespace

// The conversions as function objects, so that each loop over a record's fields inlines them.
constexpr auto kToInt = [](const char* s, std::size_t n) { return fieldToInt(s, n); };
constexpr auto kToFloat = [](const char* s, std::size_t n) { return fieldToFloat(s, n); };
constexpr auto kToDouble = [](const char* s, std::size_t n) { return fieldToDouble(s, n); };

int ReadCef::getDataValue(const Record& r, int index, int* ptr) const
{
    // The copy's fields must already be found: a deferred copy gives -100 before findFields.
    return numericValuesOf(r.bytes.data(), r.fields.data(), r.fields.size(), index, ptr, kToInt);
}

int ReadCef::getDataValue(const Record& r, int index, float* ptr) const
{
    return numericValuesOf(r.bytes.data(), r.fields.data(), r.fields.size(), index, ptr, kToFloat);
}

int ReadCef::getDataValue(const Record& r, int index, double* ptr) const
{
    return numericValuesOf(r.bytes.data(), r.fields.data(), r.fields.size(), index, ptr, kToDouble);
}

int ReadCef::getDataValue(int index, short* ptr) const
{
    return numericValues(index, ptr, [](const char* s, std::size_t n) {
        // Keeps the low 16 bits: 70000 gives 4464 and -1 stays -1.
        return static_cast<short>(static_cast<unsigned short>(fieldToInt(s, n) & 0xFFFF));
    });
}

int ReadCef::getDataValue(int index, int* ptr) const
{
    return numericValues(index, ptr, kToInt);
}

int ReadCef::getDataValue(int index, float* ptr) const
{
    return numericValues(index, ptr, kToFloat);
}

int ReadCef::getDataValue(int index, double* ptr) const
{
    return numericValues(index, ptr, kToDouble);
}

int ReadCef::getDataValue(int index, QString* ptr) const
{
    // Only the first element of the current record, as with the Record overload.
    if (!validIndex(index))
        return -100;
    const qint64 offset = vars[std::size_t(index)].positionOffset;
    if (offset >= qint64(currentData.size()))
        return -100;
    const Field& f = currentData[std::size_t(offset)];
    *ptr = QString::fromUtf8(recordBase + f.begin, qsizetype(f.length));
    return 100;
}

int ReadCef::getDataValueDelta(int index, int which, float* ptr) const
{
    if (!validIndex(index))
        return -100;
    QString text;
    // which is 1 for DELTA_PLUS or -1 for DELTA_MINUS; anything else gives -100.
    if (which == 1)
        text = varMetaData[index].DELTA_PLUS;
    else if (which == -1)
        text = varMetaData[index].DELTA_MINUS;
    else
        return -100;
    // A text without a comma but with an underscore names another variable, whose values are read
    // as floats.
    if (!text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('_'))) {
        const int other = getVariableNumber(text);
        if (other == -100)
            return -100;
        // The caller's buffer holds this variable's elements: a bigger variable does not fit.
        if (vars[std::size_t(other)].elementCount > vars[std::size_t(index)].elementCount)
            return -100;
        return getDataValue(other, ptr);
    }
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const int n = getVariableSize(index, 0);
    // Values are spread over the size of dimension 0, repeating the first when parts run out.
    // "0.5" with size 3 gives 0.5, 0.5 and 0.5; "1,2" gives 1, 2 and 1. Split always yields one
    // part, so parts.at(0) exists, and text that is not a number reads as 0.
    for (int k = 0; k < n; ++k)
        ptr[k] = (k < parts.size() ? parts.at(k) : parts.at(0)).toFloat();
    return 100;
}
