// Moments file writer: header, META blocks, data section. Variable blocks are in
// writeheadermetavariable.cpp.
#include "writecef.h"

#include "misc.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The buffer is handed to the file once it holds this much; a record line is well below 1 KiB.
constexpr std::size_t kBufferCapacity = std::size_t(1) << 20;
// endLine drains once the buffer comes within 4 KiB of capacity, so a following line of normal
// length still fits in the reserved storage.
constexpr std::size_t kDrainAt = kBufferCapacity - 4096;

// Written for NaN and infinite values.
constexpr char kFillText[] = "-3.4e+38";

// Truncation toward zero that stays defined for NaN and for values outside the int range.
int truncToInt(double v)
{
    // Examples: 3.9 gives 3, -3.9 gives -3, 1e20 gives the int maximum.
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CefOutput

CefOutput::CefOutput() = default;

CefOutput::~CefOutput()
{
    // Closing flushes any buffered text before the file goes away.
    close();
}

bool CefOutput::open(const QString& path)
{
    // Reopening first flushes and closes the earlier file.
    if (m_file.isOpen())
        close();
    // The failure flag is reset, so a failure on an earlier file does not carry over.
    m_buf.clear();
    m_failed = false;
    // An empty path fails without touching the file object.
    if (path.isEmpty())
        return false;
    m_file.setFileName(path);
    // Unbuffered: our own buffer is the only one, so a failed write shows at the hand-over.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered))
        return false;
    // Reserved once so that appending between drains does not keep reallocating.
    m_buf.reserve(kBufferCapacity);
    return true;
}

bool CefOutput::openFd(int fd)
{
    if (m_file.isOpen())
        close();
    m_buf.clear();
    m_failed = false;
    if (fd < 0)
        return false;
    // AutoCloseHandle makes close() close the descriptor too; unlike open(), no Text mode is asked
    // for.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return false;
    m_buf.reserve(kBufferCapacity);
    return true;
}

bool CefOutput::close()
{
    // Called again after closing, it still reports whether any write failed.
    if (!m_file.isOpen())
        return !m_failed;
    flush();
    m_file.close();
    // An error raised while closing counts as a failed write.
    if (m_file.error() != QFileDevice::NoError)
        m_failed = true;
    // Swapping with an empty string releases the reserved megabyte, which clear() would keep.
    std::string().swap(m_buf);
    return !m_failed;
}

void CefOutput::flush()
{
    if (m_buf.empty())
        return;
    // After the first failure, later text is dropped, but the buffer is still cleared so it does
    // not grow.
    if (!m_failed) {
        const qint64 n = qint64(m_buf.size());
        // A short write counts as a failure.
        if (m_file.write(m_buf.data(), n) != n)
            m_failed = true;
    }
    m_buf.clear();
}

void CefOutput::put(const char* text)
{
    // Never drains; only endLine hands text to the file.
    m_buf.append(text);
}

void CefOutput::endLine()
{
    m_buf.push_back('\n');
    if (m_buf.size() >= kDrainAt)
        flush();
}

void CefOutput::putText(const QString& text, bool quoted, bool recordField)
{
    // Control characters become spaces. In quoted text '"' becomes '\'' so it cannot end the entry
    // early. In record fields ',' and '$' become spaces, as they would be read as a separator or
    // the record end. Example: quoted a"b gives a'b.
    const auto clean = [&](char c) -> char {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return ' ';
        if (quoted && c == '"')
            return '\'';
        if (recordField && (c == ',' || c == '$'))
            return ' ';
        return c;
    };
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) {
            m_buf.push_back(clean(char(u)));
            continue;
        }
        // Rare: the rest holds non-ASCII text; UTF-8 multi-byte sequences hold no byte below 0x80.
        const QByteArray rest = text.mid(i).toUtf8();
        for (char c : rest)
            m_buf.push_back(clean(c));
        return;
    }
}

void CefOutput::putDouble(double v)
{
    // A non-finite value would print as "inf" or "nan", which a reader of numbers cannot parse, so
    // the fill text is written instead.
    if (!std::isfinite(v)) {
        m_buf.append(kFillText, sizeof(kFillText) - 1);
        return;
    }
    char b[48];
    // General notation with precision 6 is the "%g" conversion in the C locale.
    const auto r = std::to_chars(b, b + sizeof(b), v, std::chars_format::general, 6);
    // Examples: 0.1 gives "0.1", 1234567.0 gives "1.23457e+06".
    m_buf.append(b, r.ptr);
}

void CefOutput::putInt(int v)
{
    // An int needs at most 11 characters.
    char b[16];
    const auto r = std::to_chars(b, b + sizeof(b), v);
    m_buf.append(b, r.ptr);
}

// ---------------------------------------------------------------------------------------------
// WriteCef: lifecycle

WriteCef::WriteCef(int iCoord)
{
    // Emptied first, so a frame buffer that the call leaves unset still reads as empty text.
    str_F[0] = str_CS[0] = str_C[0] = '\0';
    // Unknown codes get the GSE texts rather than empty frame attributes.
    coordinateSystemToStr(iCoord >= 0 && iCoord <= 6 ? iCoord : 2, str_CS, str_F, str_C);
}

WriteCef::~WriteCef()
{
    out.close();
}

int WriteCef::open(const QString& userFileName)
{
    // m_opened records whether open succeeded; close() and status() depend on it.
    m_opened = out.open(userFileName);
    return m_opened ? kStatusOk : kStatusFail;
}

int WriteCef::openFd(int fd)
{
    m_opened = out.openFd(fd);
    return m_opened ? kStatusOk : kStatusFail;
}

int WriteCef::close()
{
    // Closing a writer that never opened fails.
    if (!m_opened)
        return kStatusFail;
    return out.close() ? kStatusOk : kStatusFail;
}

int WriteCef::status() const
{
    // Unlike result(), this still reports success after a clean close, because m_opened stays set.
    return (m_opened && !out.failed()) ? kStatusOk : kStatusFail;
}

int WriteCef::result() const
{
    // Every write returns this: it fails once the file is closed or any earlier hand-over failed,
    // since the failure flag never clears while the file stays open.
    return (out.isOpen() && !out.failed()) ? kStatusOk : kStatusFail;
}

void WriteCef::line(const char* text)
{
    out.put(text);
    out.endLine();
}

// Writes START_META, one entry line and END_META with the same name, then a "!" separator line;
// when `quoted` is set, the value is wrapped in double quotes.
void WriteCef::metaBlock(const char* name, const char* entryPrefix, const QString& value, bool quoted)
{
    out.put("START_META = ");
    out.put(name);
    out.endLine();
    out.put(entryPrefix);
    if (quoted)
        out.put('"');
    out.putText(value, quoted);
    if (quoted)
        out.put('"');
    out.endLine();
    out.put("END_META = ");
    out.put(name);
    out.endLine();
    line("!");
}

// ---------------------------------------------------------------------------------------------
// Header and META blocks

int WriteCef::writeInitial()
{
    // Each writer below checks that the file is open first and fails at once when it is not.
    if (!out.isOpen())
        return kStatusFail;
    line("!---------------------------------------------------------------|");
    line("!                                                               |");
    line("! VODOZirizora ZUD : electron moments from ORLIX ZUD data files |");
    line("!                                                               |");
    line("!---------------------------------------------------------------|");
    line("!   ~ this file does not contain official ZUD ORLIX moments ~   |");
    line("!---------------------------------------------------------------|");
    line("!");
    return result();
}

int WriteCef::writeFileName(const QString& file)
{
    if (!out.isOpen())
        return kStatusFail;
    out.put("FILE_NAME = \"");
    // The file name is quoted, so any double quote inside it is written as a single quote.
    out.putText(file, true);
    out.put('"');
    out.endLine();
    line("!");
    return result();
}

int WriteCef::writeMetaStatic()
{
    if (!out.isOpen())
        return kStatusFail;
    line("FILE_FORMAT_VERSION = \"CEF-2.0\"");
    // Declares "$" as the record end that endCurrentDataRecord writes.
    line("END_OF_RECORD_MARKER = \"$\"");
    line("!");
    line("!-------- Cluster Exchange Version 2 ASCII File --------|");
    line("! Free width data entries separated by delimiters       |");
    line("!                                                       |");
    line("! ASCII Format                                          |");
    line("! Native C ordering,                                    |");
    line("! Blank lines are ignored                               |");
    line("! \"!\" escapes rest of line as comment                   |");
    line("!-------------------------------------------------------|");
    line("!");
    line("START_META = FILE_TYPE");
    line("   ENTRY   = \"cef\"");
    line("END_META   = FILE_TYPE");
    line("!");
    line("START_META = METADATA_TYPE");
    line("   ENTRY   = \"ZUD\"");
    line("END_META   = METADATA_TYPE");
    line("!");
    line("START_META = METADATA_VERSION");
    line("   ENTRY   = \"2.0\"");
    line("END_META   = METADATA_VERSION");
    line("!");
    return result();
}

int WriteCef::writeObservatory(const QString& tmpStr)
{
    if (!out.isOpen())
        return kStatusFail;
    metaBlock("OBSERVATORY", "   ENTRY = ", tmpStr, true);
    return result();
}

int WriteCef::writeExperiment()
{
    if (!out.isOpen())
        return kStatusFail;
    metaBlock("EXPERIMENT", "   ENTRY = ", QStringLiteral("ORLIX"), true);
    return result();
}

int WriteCef::writeGenerationDate()
{
    if (!out.isOpen())
        return kStatusFail;
    // UTC, since the text ends with "Z".
    const QDateTime t = m_fixedTime.isValid() ? m_fixedTime.toUTC() : QDateTime::currentDateTimeUtc();
    const QDate d = t.date();
    const QTime tm = t.time();
    char b[64];
    // Only whole seconds are kept; the milliseconds are always written as ".000".
    std::snprintf(b, sizeof(b), "%d-%02d-%02dT%02d:%02d:%02d.000Z", d.year(), d.month(), d.day(),
                  tm.hour(), tm.minute(), tm.second());
    line("START_META = GENERATION_DATE");
    line("   VALUE_TYPE = ISO_TIME");
    out.put("   ENTRY = ");
    out.put(b);
    out.endLine();
    line("END_META = GENERATION_DATE");
    line("!");
    return result();
}

int WriteCef::writeMetaDatasetVersion()
{
    if (!out.isOpen())
        return kStatusFail;
    metaBlock("DATASET_VERSION", "   ENTRY = ", QStringLiteral("Generated by VODOZirizora ZUD 0.7.4.6"),
              true);
    return result();
}

int WriteCef::writeMetaLogicalFileId(const QString& fileId)
{
    if (!out.isOpen())
        return kStatusFail;
    QString id = fileId;
    // Every case-sensitive ".cef" is removed: "a.cef" gives "a", while ".CEF" stays.
    id.remove(QStringLiteral(".cef"), Qt::CaseSensitive);
    metaBlock("LOGICAL_FILE_ID", "   ENTRY = ", id, true);
    return result();
}

int WriteCef::writeMetaVersionNumber(int iVersionNumber)
{
    if (!out.isOpen())
        return kStatusFail;
    char b[32];
    // Padded to two digits: 3 gives "03", 123 stays "123".
    std::snprintf(b, sizeof(b), "%02d", iVersionNumber);
    line("START_META = VERSION_NUMBER");
    out.put("   ENTRY =  ");
    out.put(b);
    out.endLine();
    line("END_META = VERSION_NUMBER");
    line("!");
    return result();
}

int WriteCef::writeMetaFileTimeSpan(const QString& qStart, const QString& qEnd)
{
    if (!out.isOpen())
        return kStatusFail;
    line("START_META = FILE_TIME_SPAN");
    line("   VALUE_TYPE = ISO_TIME_RANGE");
    out.put("   ENTRY = ");
    // Start and end are joined by '/' with no quotes around the range; a double quote inside
    // either becomes '.
    out.putText(qStart, true);
    out.put('/');
    out.putText(qEnd, true);
    out.endLine();
    line("END_META = FILE_TIME_SPAN");
    line("!");
    return result();
}

int WriteCef::writeMetaMomentsSetup(const QString& id1, const QString& id2, int sensorCombination)
{
    if (!out.isOpen())
        return kStatusFail;
    // Fourth "_"-separated field; empty for an identifier with fewer fields.
    const auto product = [](const QString& id) {
        // Empty fields are counted, so "a_b__d" has "d" at index 3.
        const QStringList f = id.split(QLatin1Char('_'), Qt::KeepEmptyParts);
        return f.size() >= 4 ? f.at(3) : QString();
    };
    QString prefix;
    QString prod;
    // The prefix is the first two characters of the first non-empty id. Example: "X1_a_b_P1" and
    // "X1_a_b_P2" give the prefix "X1 " and the product "P1 + P2".
    if (!id1.isEmpty() && !id2.isEmpty()) {
        prefix = id1.left(2) + QLatin1Char(' ');
        prod = product(id1) + QStringLiteral(" + ") + product(id2);
    } else if (!id1.isEmpty()) {
        prefix = id1.left(2) + QLatin1Char(' ');
        prod = product(id1);
    } else if (!id2.isEmpty()) {
        prefix = id2.left(2) + QLatin1Char(' ');
        prod = product(id2);
    }
    const QString sensor = sensorCombinationToStr(sensorCombination);
    QString title = prefix + QStringLiteral("ORLIX ") + sensor + QStringLiteral(" [") + prod +
                    QStringLiteral("] Moments");
    fieldNameComp = sensor + QStringLiteral(" [") + prod + QLatin1Char(']');
    // Only id1 is checked; PITCH_FULL is tested first, so an id containing both names gets the
    // PITCH_FULL texts, which replace the title and fieldNameComp.
    if (id1.contains(QStringLiteral("PITCH_FULL"), Qt::CaseSensitive)) {
        title = QStringLiteral("ORLIX 2-sec Moments (from PITCH_FULL)");
        fieldNameComp = QStringLiteral("2-sec Moments (from PITCH_FULL)");
    } else if (id1.contains(QStringLiteral("PITCH_3D"), Qt::CaseSensitive)) {
        title = QStringLiteral("ORLIX 2-sec Moments (from PITCH_3D)");
        fieldNameComp = QStringLiteral("2-sec Moments (from PITCH_3D)");
    }
    metaBlock("DATASET_TITLE", "   ENTRY = ", title, true);
    return result();
}

int WriteCef::writeMetaFileUsed(const QString& name, const QString& file)
{
    if (!out.isOpen())
        return kStatusFail;
    QString last = file;
    // Only the part after the last '/' is written, so "dir/sub/f.cdf" gives "f.cdf".
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        last = file.mid(slash + 1);
    out.put("START_META = ");
    out.putText(name, true);
    out.endLine();
    out.put("   ENTRY = \"");
    out.putText(last, true);
    out.put('"');
    out.endLine();
    out.put("END_META = ");
    out.putText(name, true);
    out.endLine();
    line("!");
    return result();
}

int WriteCef::writeMetaSetupPotential(double offset1, double offset2, int offset2_units, bool usePotential)
{
    if (!out.isOpen())
        return kStatusFail;
    line("START_META = SC_POTENTIAL_CORRECTION");
    line(usePotential ? "   ENTRY = \"ON\"" : "   ENTRY = \"OFF\"");
    line("END_META = SC_POTENTIAL_CORRECTION");
    line("!");
    // With the correction off, only the ON/OFF block is written.
    if (!usePotential)
        return result();
    line("START_META = SC_POTENTIAL_OFFSET");
    out.put("   ENTRY =  \"");
    out.putDouble(offset1);
    out.put(" eV\"");
    out.endLine();
    line("END_META = SC_POTENTIAL_OFFSET");
    line("!");
    line("START_META = SC_POTENTIAL_LOW_ENERGY_CUTOFF_OFFSET");
    out.put("   ENTRY = \"");
    out.putDouble(offset2);
    // Units code 0 writes bins, any other value writes eV.
    out.put(offset2_units == 0 ? " bins\"" : " eV\"");
    out.endLine();
    line("END_META = SC_POTENTIAL_LOW_ENERGY_CUTOFF_OFFSET");
    line("!");
    return result();
}

int WriteCef::writeMetaSetupRestrInt(int enStatus, int enType, int enScpType, double enLow, double enHigh,
                                     int plStatus, double plLow, double plHigh)
{
    if (!out.isOpen())
        return kStatusFail;
    // A status other than 0 or 1 writes nothing for that group.
    if (enStatus == 0) {
        line("START_META = RESTR_ENERGY_INT");
        line("   ENTRY = \"OFF\"");
        line("END_META = RESTR_ENERGY_INT");
        line("!");
    } else if (enStatus == 1) {
        line("START_META = RESTR_ENERGY_INT");
        line("   ENTRY = \"ON\"");
        line("END_META = RESTR_ENERGY_INT");
        line("!");
        line("START_META = RESTR_ENERGY_EN_SCP");
        line(enScpType == 0 ? "   ENTRY = \"NO_POTENTIAL_CORRECTION\"" : "   ENTRY = \"POTENTIAL_CORRECTED\"");
        line("END_META = RESTR_ENERGY_EN_SCP");
        line("!");
        line("START_META = RESTR_ENERGY_TYPE");
        line(enType == 0 ? "   ENTRY = \"NORMAL\"" : "   ENTRY = \"INTERPOLATED\"");
        line("END_META = RESTR_ENERGY_TYPE");
        line("!");
        line("START_META = RESTR_ENERGY_LOW");
        out.put("   ENTRY =  \"");
        out.putDouble(enLow);
        out.put(" eV\"");
        out.endLine();
        line("END_META = RESTR_ENERGY_LOW");
        line("!");
        line("START_META = RESTR_ENERGY_HIGH");
        out.put("   ENTRY =  \"");
        out.putDouble(enHigh);
        out.put(" eV\"");
        out.endLine();
        line("END_META = RESTR_ENERGY_HIGH");
        line("!");
    }
    if (plStatus == 0) {
        line("START_META = RESTR_POLAR_INT");
        line("   ENTRY = \"OFF\"");
        line("END_META = RESTR_POLAR_INT");
        line("!");
    } else if (plStatus == 1) {
        line("START_META = RESTR_POLAR_INT");
        line("   ENTRY = \"ON\"");
        line("END_META = RESTR_POLAR_INT");
        line("!");
        line("START_META = RESTR_POLAR_LOW");
        out.put("   ENTRY =  \"");
        // Polar bounds are printed as bin numbers, truncated toward zero: 2.7 gives 2.
        out.putInt(truncToInt(plLow));
        out.put(" (bin number)\"");
        out.endLine();
        line("END_META = RESTR_POLAR_LOW");
        line("!");
        line("START_META = RESTR_POLAR_HIGH");
        out.put("   ENTRY =  \"");
        out.putInt(truncToInt(plHigh));
        out.put(" (bin number)\"");
        out.endLine();
        line("END_META = RESTR_POLAR_HIGH");
        line("!");
    }
    return result();
}

// ---------------------------------------------------------------------------------------------
// Data section

int WriteCef::beginData()
{
    if (!out.isOpen())
        return kStatusFail;
    line("!");
    line("!------------ BEGINNING OF DATA ------------");
    line("!");
    // Names the line "End_of_Data" that endData writes at the end.
    line("DATA_UNTIL = \"End_of_Data\"");
    return result();
}

int WriteCef::writeDataVariable(const QString& ptr)
{
    if (!out.isOpen())
        return kStatusFail;
    // Written without any separator before it and with no surrounding quotes, but cleaned both as
    // quoted text and as a record field.
    out.putText(ptr, true, true);
    return result();
}

int WriteCef::writeDataVariable(int size, const double* ptr)
{
    if (!out.isOpen())
        return kStatusFail;
    // A null pointer or a size of 0 or less writes nothing and still returns result().
    if (ptr)
        for (int i = 0; i < size; ++i) {
            out.put(spacing);
            out.putDouble(ptr[i]);
        }
    return result();
}

int WriteCef::writeDataVariable(int size, const float* ptr)
{
    if (!out.isOpen())
        return kStatusFail;
    if (ptr)
        for (int i = 0; i < size; ++i) {
            out.put(spacing);
            // Widened to double and printed with six significant digits, like the double overload.
            out.putDouble(double(ptr[i]));
        }
    return result();
}

int WriteCef::writeDataVariable(int size, const int* ptr)
{
    if (!out.isOpen())
        return kStatusFail;
    if (ptr)
        for (int i = 0; i < size; ++i) {
            out.put(spacing);
            out.putInt(ptr[i]);
        }
    return result();
}

int WriteCef::endCurrentDataRecord()
{
    if (!out.isOpen())
        return kStatusFail;
    // Ends the record with the marker declared in writeMetaStatic; the newline may hand the buffer
    // to the file.
    out.put(" $");
    out.endLine();
    return result();
}

int WriteCef::endData()
{
    if (!out.isOpen())
        return kStatusFail;
    line("End_of_Data");
    // Flushed here so that a failed hand-over shows in this call's result rather than only at
    // close.
    out.flush();
    return result();
}
