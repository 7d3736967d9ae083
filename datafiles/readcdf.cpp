/*
 * Presents a CDF file's zVariables through the reader interface the rest of the system uses. open
 * or openFd creates the cdf::File; readHeader then fills per-variable metadata and the parallel
 * QStringLists that the getters read by index. readRecord moves the current-record cursor, and the
 * value getters read that record. copyRecord instead keeps the stored bytes of chosen variables,
 * so that Record's getDataValue can convert them later, after the cursor has moved. Until
 * readHeader and then readRecord have run, value reads fail, because the cursor is -1 after the
 * header.
 */
#include "readcdf.h"

#include "cdf/cdffile.h"
#include "cdf/cdftime.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Match kStatusOk and kStatusFail. kNull is the text stored for an attribute a variable does not
// have.
constexpr int kOk = 100;
constexpr int kFail = -100;
const QString kNull = QStringLiteral("NULL");

// General notation with six significant digits, "." as decimal point, exponent of two digits or more.
QString general(double v)
{
    char buf[64];
    // Like printf %.6g: 0.000012345 gives "1.2345e-05" and 1e31 gives "1e+31".
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

// A text read as a number; 0.0 for a text that is not entirely a number.
double toNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // A leading '+' is dropped, because the parser does not accept one. For example " +3.5 " gives
    // 3.5, and "12abc" or "" gives 0.0.
    if (first != last && *first == '+')
        ++first;
    double v = 0.0;
    auto res = fast_float::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last || first == last)
        return 0.0;
    return v;
}

// Value-type code of a data type, or -1 for a type outside the table.
int typeCodeOf(int32_t dataType)
{
    // The codes are the numbers getVariableType returns. Types not listed here (for example kInt1,
    // kInt8, kUInt2, kUInt4, kByte, kUChar) give -1, which makes readVariableMeta fail.
    switch (dataType) {
    case cdf::kChar: return 0;
    case cdf::kInt2: return 12;
    case cdf::kInt4: return 1;
    case cdf::kReal4: case cdf::kFloat: return 2;
    case cdf::kReal8: case cdf::kDouble: case cdf::kEpoch: case cdf::kEpoch16: case cdf::kTimeTT2000: return 3;
    case cdf::kUInt1: return 4;
    default: return -1;
    }
}

QString textUpToNul(const char* p, size_t n)
{
    // The copy ends at the first NUL or after n bytes, so the data need not be NUL-terminated.
    const size_t len = strnlen(p, n);
    return QString::fromUtf8(p, static_cast<qsizetype>(len));
}

}  // namespace

ReadCdf::ReadCdf() = default;
ReadCdf::~ReadCdf() = default;

int ReadCdf::open(const QString& fileName)
{
    // On failure the file object is dropped, so later calls see no file and fail or return
    // defaults.
    file = std::make_unique<cdf::File>();
    if (!file->open(fileName)) {
        status = -1;
        file.reset();
        return kFail;
    }
    status = 0;
    return kOk;
}

int ReadCdf::openFd(int fd)
{
    file = std::make_unique<cdf::File>();
    if (!file->openFd(fd)) {
        status = -1;
        file.reset();
        return kFail;
    }
    status = 0;
    return kOk;
}

const cdf::Variable* ReadCdf::variable(int i) const
{
    // Only variables whose metadata (and so whose sizes) a caller could see are read: after
    // a header that stopped early the later ones have none.
    if (!file || i < 0 || i >= numVariables || i >= iSizes.size())
        return nullptr;
    return &file->zVariables()[static_cast<size_t>(i)];
}

QString ReadCdf::entryText(const cdf::Entry& e, size_t maxChars) const
{
    if (cdf::isCharType(e.dataType)) {
        size_t n = e.size;
        // A maxChars of 0 means no limit; character data is also cut at its first NUL.
        if (maxChars && n > maxChars)
            n = maxChars;
        return textUpToNul(reinterpret_cast<const char*>(e.data), n);
    }
    // Numbers where text was expected: their values in general notation.
    std::vector<double> values;
    file->entryDoubles(e, values);
    QStringList parts;
    for (double v : values)
        parts << general(v);
    return parts.join(QLatin1Char(','));
}

QString ReadCdf::entryNumbers(const cdf::Entry& e, bool firstOnly) const
{
    if (cdf::isCharType(e.dataType))
        return entryText(e);
    // Among numeric entries only kFloat gives text; every other numeric type gives an empty
    // string.
    if (e.dataType != cdf::kFloat)
        return QString();
    std::vector<double> values;
    file->entryDoubles(e, values);
    if (values.empty())
        return QString();
    if (firstOnly)
        return general(values.front());
    QStringList parts;
    for (double v : values)
        parts << general(v);
    return parts.join(QLatin1Char(','));
}

int ReadCdf::readHeader()
{
    // The lists are cleared here because readVariableMeta appends to them; calling readHeader a
    // second time would otherwise duplicate every entry.
    varGlobalData.OBSERVATORY.clear();
    varGlobalData.EXPERIMENT.clear();
    varGlobalData.DATASET_TITLE.clear();
    varGlobalData.DATASET_ID.clear();
    variableNames.clear();
    iSizes.clear();
    variableTypes.clear();
    variableFills.clear();
    variableUnits.clear();
    variableDimension.clear();
    variableProperty.clear();
    variableParameterType.clear();
    timeFileBegin.clear();
    timeFileEnd.clear();
    iCurrentDataRecord = -1;
    if (!file)
        return kFail;

    // Metadata is held for at most kMaxVariables zVariables; the rest of a larger file is not offered.
    numVariables = static_cast<int>(std::min<size_t>(file->zVariables().size(), kMaxVariables));
    // The index of the last record, not a count; readRecord and copyRecord treat indices
    // 0..maxRecordsZ as valid.
    maxRecordsZ = file->zMaxRec();

    // The first spelling that exists as an attribute decides the result. If that attribute has no
    // entry 0, the result is empty and the later spellings are not tried.
    auto global = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const int num = file->attributeNumber(name);
            if (num < 0)
                continue;
            const cdf::Entry* e = file->entry(cdf::EntryKind::Global, num, 0);
            return e ? entryText(*e) : QString();
        }
        return QString();
    };
    qDATASET_ID = global({"DATASET_ID", "Dataset_ID"});
    varGlobalData.DATASET_ID = qDATASET_ID;
    qDATASET_TITLE = global({"DATASET_TITLE", "Dataset_title"});
    varGlobalData.DATASET_TITLE = qDATASET_TITLE;
    qLOGICAL_SOURCE = global({"Logical_source"});
    varGlobalData.LOGICAL_SOURCE = qLOGICAL_SOURCE;
    varGlobalData.EXPERIMENT = global({"EXPERIMENT", "Experiment"});
    varGlobalData.OBSERVATORY = global({"OBSERVATORY"});

    // Stops at the first variable whose type code is unknown. The lists are then shorter than
    // numVariables, which is why the getters check both limits.
    for (int i = 0; i < numVariables; ++i)
        if (readVariableMeta(i) != kOk)
            return kFail;

    expandLabels();

    // The cursor is moved to record 0 and then to the last record to read the time of variable 0;
    // if that variable is not a time type, both texts stay empty. The final -1 makes the first
    // readRecord select record 0.
    iCurrentDataRecord = 0;
    getEpochValue(0, &timeFileBegin);
    iCurrentDataRecord = maxRecordsZ;
    getEpochValue(0, &timeFileEnd);
    iCurrentDataRecord = -1;
    return kOk;
}

int ReadCdf::readVariableMeta(int i)
{
    variableMetaData& m = varMetaData[static_cast<size_t>(i)];
    // NAME and SIZES survive the reset. Both are overwritten later in this call: SIZES by its
    // item, and NAME only if the call reaches its end.
    const QString name = m.NAME, sizes = m.SIZES;
    m = variableMetaData{};
    m.NAME = name;
    m.SIZES = sizes;

    enum Form { Text, First, List, Type, Property };
    struct Item {
        const char* attr;
        QString variableMetaData::*field;
        QStringList ReadCdf::*list;
        Form form;
    };
    // The order matters: the FILLVAL item can return early, leaving PROPERTY unread and
    // variableProperty shorter than the other lists. On that early return variableTypes and
    // variableFills still receive "-1".
    static const Item items[] = {
        {"ENTITY", &variableMetaData::ENTITY, nullptr, Text},
        {"UNITS", &variableMetaData::UNITS, &ReadCdf::variableUnits, Text},
        {"PARAMETER_TYPE", &variableMetaData::PARAMETER_TYPE, &ReadCdf::variableParameterType, Text},
        {"FIELDNAM", &variableMetaData::FIELDNAME, nullptr, Text},
        {"LABLAXIS", &variableMetaData::LABLAXIS, nullptr, Text},
        {"SCALETYP", &variableMetaData::SCALETYP, nullptr, Text},
        {"SCALEMIN", &variableMetaData::SCALEMIN, nullptr, First},
        {"SCALEMAX", &variableMetaData::SCALEMAX, nullptr, First},
        {"VALUE_TYPE", &variableMetaData::VALUE_TYPE, nullptr, Text},
        {"VAR_TYPE", &variableMetaData::VAR_TYPE, nullptr, Text},
        {"DEPEND_0", &variableMetaData::DEPEND_0, nullptr, Text},
        {"DEPEND_1", &variableMetaData::DEPEND_1, nullptr, Text},
        {"DEPEND_2", &variableMetaData::DEPEND_2, nullptr, Text},
        {"DEPEND_3", &variableMetaData::DEPEND_3, nullptr, Text},
        {"LABEL_1", &variableMetaData::LABEL_1, nullptr, Text},
        {"LABEL_2", &variableMetaData::LABEL_2, nullptr, Text},
        {"DELTA_PLUS", &variableMetaData::DELTA_PLUS, nullptr, List},
        {"DELTA_MINUS", &variableMetaData::DELTA_MINUS, nullptr, List},
        {"DISPLAYTYPE", &variableMetaData::DISPLAYTYPE, nullptr, Text},
        {"SIZES", &variableMetaData::SIZES, nullptr, Text},
        {"FILLVAL", &variableMetaData::FILLVAL, nullptr, Type},
        {"PROPERTY", &variableMetaData::PROPERTY, &ReadCdf::variableProperty, Property},
    };
    const cdf::Variable& var = file->zVariables()[static_cast<size_t>(i)];

    for (const Item& item : items) {
        const int num = file->attributeNumber(item.attr);
        const cdf::Entry* e = num < 0 ? nullptr : file->entry(cdf::EntryKind::zVariable, num, i);
        QString text;
        if (item.form == Type) {
            // The value type comes from FILLVAL's data type, or from the variable's own
            // type when it has no FILLVAL.
            const int32_t type = e ? e->dataType : var.dataType;
            const int code = typeCodeOf(type);
            if (code < 0) {
                variableTypes << QStringLiteral("-1");
                variableFills << QStringLiteral("-1");
                m.FILLVAL = QStringLiteral("-1");
                return kFail;
            }
            // A missing or empty FILLVAL still records the type code; only the fill text becomes
            // "NULL".
            if (!e || e->numElems < 1) {
                text = kNull;
            } else if (code == 0) {
                text = entryText(*e);
            } else if (type == cdf::kTimeTT2000) {
                std::vector<int64_t> v;
                file->entryInt64(*e, v);
                // The int64 fill is printed in general notation; for example the TT2000 fill value
                // gives "-9.22337e+18".
                text = general(static_cast<double>(v.front()));
            } else {
                std::vector<double> v;
                file->entryDoubles(*e, v);
                // Integer types are stored as whole numbers, truncated toward zero from the
                // converted double.
                if (code == 1 || code == 12 || code == 4)
                    text = QString::number(static_cast<qlonglong>(v.front()));
                else
                    text = general(v.front());
            }
            variableTypes << QString::number(code);
            variableFills << text;
            m.*(item.field) = text;
            continue;
        }
        // The "NULL" text also goes into the parallel list, so units, parameter type and property
        // keep one entry per variable.
        if (!e)
            text = kNull;
        else if (item.form == First)
            text = entryNumbers(*e, true);
        else if (item.form == List)
            text = entryNumbers(*e, false);
        else
            text = entryText(*e);
        m.*(item.field) = text;
        if (item.list)
            (this->*(item.list)) << text;
    }

    m.NAME = QString::fromUtf8(var.name.data(), static_cast<qsizetype>(var.name.size()));
    variableNames << m.NAME;
    variableDimension << QString::number(var.dims.size());
    QStringList dims;
    for (int32_t d : var.dims)
        dims << QString::number(d);
    // For example dims {3,4} give "3,4"; a variable without dimensions gives "1".
    iSizes << (dims.isEmpty() ? QStringLiteral("1") : dims.join(QLatin1Char(',')));
    return kOk;
}

QString ReadCdf::labelsOf(int j)
{
    // Record 0 of a character variable, cut into its values of numElems characters each.
    const cdf::Variable& v = file->zVariables()[static_cast<size_t>(j)];
    // Fails, and returns a null string, for a non-character variable or an unreadable record 0;
    // expandLabels relies on that null. The chars member is reused as the buffer.
    if (!cdf::isCharType(v.dataType) || !file->readChars(v, 0, chars))
        return QString();
    const size_t n = static_cast<size_t>(v.numElems);
    const size_t textLen = strnlen(chars.data(), chars.size());
    QStringList pieces;
    // Each value takes numElems characters, but everything from the first NUL on is cut off. For
    // example numElems 4, 3 values and "Bx  By  Bz  " give "Bx  ,By  ,Bz  "; pieces past a NUL
    // come out empty.
    for (size_t k = 0; k < v.values; ++k) {
        const size_t from = std::min(k * n, textLen);
        const size_t to = std::min(from + n, textLen);
        pieces << QString::fromUtf8(chars.data() + from, static_cast<qsizetype>(to - from));
    }
    return pieces.join(QLatin1Char(','));
}

void ReadCdf::expandLabels()
{
    // Compares every label with every variable name, so the cost grows with the square of the
    // variable count.
    for (int i = 0; i < numVariables; ++i) {
        variableMetaData& m = varMetaData[static_cast<size_t>(i)];
        for (int j = 0; j < numVariables; ++j) {
            const QString& nameJ = varMetaData[static_cast<size_t>(j)].NAME;
            for (QString* label : {&m.LABEL_1, &m.LABEL_2}) {
                if (*label == nameJ) {
                    const QString labels = labelsOf(j);
                    // A label variable whose record 0 cannot be read leaves the text as it is.
                    if (!labels.isNull())
                        *label = labels;
                }
            }
        }
    }
}

int ReadCdf::getNumVariables() { return numVariables; }

QString ReadCdf::getVariableName(int i)
{
    if (i < 0 || i >= numVariables || i >= variableNames.size())
        return QString();
    return variableNames[i];
}

QString ReadCdf::getVariableUnits(int i)
{
    if (i < 0 || i >= numVariables || i >= variableUnits.size())
        return QString();
    return variableUnits[i];
}

QString ReadCdf::getVariableProperty(int i)
{
    if (i < 0 || i >= numVariables || i >= variableProperty.size())
        return QString();
    return variableProperty[i];
}

QString ReadCdf::getPARAMETER_TYPE(int i)
{
    if (i < 0 || i >= numVariables || i >= variableParameterType.size())
        return kNull;
    return variableParameterType[i];
}

int ReadCdf::getVariableDimension(int i)
{
    if (i < 0 || i >= numVariables || i >= variableDimension.size())
        return kFail;
    // The text was written by readVariableMeta, so the conversion back always sees a plain
    // integer.
    return static_cast<int>(toNumber(variableDimension[i]));
}

int ReadCdf::getVariableSize(int i, int dim)
{
    if (i < 0 || i >= numVariables || i >= iSizes.size())
        return -1;
    const QString& text = iSizes[i];
    // A text without a comma answers any dim. For example "5" gives 5 for every dim, while "3,4"
    // gives 4 for dim 1 and -1 for dim 2.
    if (!text.contains(QLatin1Char(',')))
        return static_cast<int>(toNumber(text));
    const QStringList pieces = text.split(QLatin1Char(','));
    if (dim < 0 || dim >= pieces.size())
        return -1;
    return static_cast<int>(toNumber(pieces[dim]));
}

int ReadCdf::getVariableType(int i)
{
    if (i < 0 || i >= numVariables || i >= variableTypes.size())
        return kFail;
    return static_cast<int>(toNumber(variableTypes[i]));
}

double ReadCdf::getVariableFill(int i)
{
    // -100.0 marks an index without a fill; a fill text of "NULL" converts to 0.0.
    if (i < 0 || i >= numVariables || i >= variableFills.size())
        return -100.0;
    return toNumber(variableFills[i]);
}

QString ReadCdf::getTimeBegin() { return timeFileBegin; }
QString ReadCdf::getTimeEnd() { return timeFileEnd; }
QString ReadCdf::getDATASET_ID() { return qDATASET_ID; }
QString ReadCdf::getDATASET_TITLE() { return qDATASET_TITLE; }
QString ReadCdf::getLOGICAL_SOURCE() { return qLOGICAL_SOURCE; }

QString ReadCdf::getGlobalAttr(const QString& name)
{
    // Only these four names are answered; the logical source is available through
    // getLOGICAL_SOURCE.
    if (name == QLatin1String("OBSERVATORY"))
        return varGlobalData.OBSERVATORY;
    if (name == QLatin1String("EXPERIMENT"))
        return varGlobalData.EXPERIMENT;
    if (name == QLatin1String("DATASET_ID"))
        return varGlobalData.DATASET_ID;
    if (name == QLatin1String("DATASET_TITLE"))
        return varGlobalData.DATASET_TITLE;
    return QString();
}

QString ReadCdf::getVariableAttr(int i, const QString& name)
{
    if (i < 0 || i >= numVariables)
        return QString();
    const variableMetaData& m = varMetaData[static_cast<size_t>(i)];
    // SIZES is included for this reader.
    return variableAttribute(m, name, true);
}

int ReadCdf::readRecord()
{
    // The number stops one past the last record, so that every later call also fails.
    if (iCurrentDataRecord <= maxRecordsZ)
        ++iCurrentDataRecord;
    // For example with maxRecordsZ 2, calls after readHeader select records 0, 1 and 2, and then
    // fail at 3 and on every later call.
    return iCurrentDataRecord <= maxRecordsZ ? kOk : kFail;
}

template <class T>
int ReadCdf::readValues(int i, T* ptr)
{
    // Reads the current record; ptr must hold the variable's values for one record, converted to T
    // by the file.
    const cdf::Variable* v = variable(i);
    if (!v || !ptr || iCurrentDataRecord < 0)
        return kFail;
    return file->readValues(*v, iCurrentDataRecord, ptr) ? kOk : kFail;
}

bool ReadCdf::copyRecord(const std::vector<int>& variables, Record& out) const
{
    // Keeps a copy of the stored bytes for the current record, so the values can be converted
    // after the cursor has moved. copiedValues finds variables by binary search, so variables must
    // be sorted in ascending order.
    out.variables = variables;
    out.stored.resize(variables.size());
    // When there is no current record, every slot is emptied, so a reused Record gives no values
    // from an earlier record.
    if (iCurrentDataRecord < 0 || iCurrentDataRecord > maxRecordsZ) {
        for (auto& bytes : out.stored)
            bytes.clear();
        return false;
    }
    for (size_t k = 0; k < variables.size(); ++k) {
        const cdf::Variable* v = variable(variables[k]);
        if (v)
            file->storedRecord(*v, iCurrentDataRecord, out.stored[k]);
        else
            out.stored[k].clear();
    }
    return true;
}

template <class T>
int ReadCdf::copiedValues(const Record& record, int i, T* ptr) const
{
    const cdf::Variable* v = variable(i);
    // A variable that is not in the snapshot, or whose stored bytes are empty, fails.
    const auto it = std::lower_bound(record.variables.begin(), record.variables.end(), i);
    if (!v || !ptr || it == record.variables.end() || *it != i)
        return kFail;
    const std::vector<uint8_t>& bytes = record.stored[static_cast<size_t>(it - record.variables.begin())];
    if (bytes.empty())
        return kFail;
    return file->convertStored(*v, bytes.data(), ptr, record.scratch) ? kOk : kFail;
}

int ReadCdf::getDataValue(const Record& r, int i, int* ptr) const { return copiedValues(r, i, ptr); }
int ReadCdf::getDataValue(const Record& r, int i, float* ptr) const { return copiedValues(r, i, ptr); }
int ReadCdf::getDataValue(const Record& r, int i, double* ptr) const { return copiedValues(r, i, ptr); }

int ReadCdf::getDataValue(int i, short* ptr) { return readValues(i, ptr); }
int ReadCdf::getDataValue(int i, int* ptr) { return readValues(i, ptr); }
int ReadCdf::getDataValue(int i, float* ptr) { return readValues(i, ptr); }
int ReadCdf::getDataValue(int i, double* ptr) { return readValues(i, ptr); }

int ReadCdf::getDataValue(int i, QString* ptr)
{
    const cdf::Variable* v = variable(i);
    if (!v || !ptr || iCurrentDataRecord < 0 || !file->readChars(*v, iCurrentDataRecord, chars))
        return kFail;
    *ptr = textUpToNul(chars.data(), chars.size());
    return kOk;
}

int ReadCdf::getEpochValue(int i, QString* ptr)
{
    const cdf::Variable* v = variable(i);
    if (!v || !ptr || iCurrentDataRecord < 0)
        return kFail;
    const int32_t type = v->dataType;
    // REAL8 and DOUBLE values are read as CDF_EPOCH milliseconds. The bytes are taken in host
    // order, as readHostBytes returns them.
    const bool isDouble = type == cdf::kEpoch || type == cdf::kReal8 || type == cdf::kDouble;
    if (!isDouble && type != cdf::kEpoch16 && type != cdf::kTimeTT2000)
        return kFail;
    if (!file->readHostBytes(*v, iCurrentDataRecord, epochBytes) || epochBytes.size() < 8)
        return kFail;
    cdf::DateTime t;
    if (isDouble) {
        double ms;
        std::memcpy(&ms, epochBytes.data(), 8);
        t = cdf::breakdownEpoch(ms);
    } else if (type == cdf::kEpoch16) {
        double s, ps;
        std::memcpy(&s, epochBytes.data(), 8);
        std::memcpy(&ps, epochBytes.data() + 8, 8);
        t = cdf::breakdownEpoch16(s, ps);
    } else {
        int64_t ns;
        std::memcpy(&ns, epochBytes.data(), 8);
        t = cdf::breakdownTT2000(ns);
    }
    *ptr = QString::fromStdString(cdf::isoText(t));
    return kOk;
}

int ReadCdf::getDataValueDelta(int i, int which, float* ptr)
{
    if (i < 0 || i >= numVariables || !ptr)
        return kFail;
    QString text;
    // which is 1 for DELTA_PLUS and -1 for DELTA_MINUS; any other value fails.
    if (which == 1)
        text = varMetaData[static_cast<size_t>(i)].DELTA_PLUS;
    else if (which == -1)
        text = varMetaData[static_cast<size_t>(i)].DELTA_MINUS;
    else
        return kFail;
    const int n = getVariableSize(i, 0);
    // A single text with an underscore is taken as the name of another variable, whose current
    // record is read into the buffer.
    if (!text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('_'))) {
        const int number = getVariableNumber(text);
        if (number == kFail)
            return kFail;
        // The caller's buffer holds n values: a larger record of the named variable would overrun it.
        const cdf::Variable* named = variable(number);
        if (!named || named->values > static_cast<size_t>(std::max(n, 0)))
            return kFail;
        return getDataValue(number, ptr);
    }
    const QStringList pieces = text.split(QLatin1Char(','));
    // Missing pieces repeat the first one; for example "0.5,0.7" with n = 3 gives 0.5, 0.7, 0.5,
    // and "NULL" gives zeros. A negative n writes nothing.
    for (int k = 0; k < n; ++k)
        ptr[k] = static_cast<float>(toNumber(k < pieces.size() ? pieces[k] : pieces[0]));
    return kOk;
}

int ReadCdf::getVariableNumber(const QString& name)
{
    // The last variable with a matching name wins; kFail when none matches.
    int found = kFail;
    for (int i = 0; i < variableNames.size(); ++i)
        if (variableNames[i] == name)
            found = i;
    return found;
}

void ReadCdf::close()
{
    // The file object and all metadata are kept; only the file itself is closed.
    if (file)
        file->close();
    status = 0;
}
