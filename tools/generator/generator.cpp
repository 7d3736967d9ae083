/*
 * Generates a synthetic data set for one spacecraft from a Config. It writes CEF text files for
 * two sensors, a two-sensor pitch-angle file, the spacecraft potential, the magnetic field and
 * spin-axis auxiliary data, each optionally with a CDF copy, plus truth.txt with the true moments.
 * Each file goes through InputFile, which buffers the text and forwards every value it formats to
 * a CdfCopy. CdfCopy packs the values into per-variable record buffers in declaration order and
 * hands them to vzcdf::Writer when a record ends. So the variable() calls come first, and each
 * record must then give exactly their values in that order, starting with the time tag.
 */
#include "generator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cdfwriter.h"
#include "gse2bfa.h"
#include "maxwellian.h"
#include "sc2gse.h"
#include "timeutil.h"

namespace vzgen {

namespace {

constexpr double kCos30 = 0.8660254037844386;
// The step is 360/16384, so 16384 units of offset make one full turn.
constexpr double kSunPulseStep = 0.02197265625;  // degrees per unit of the sun-pulse offset

// UTC with milliseconds and a trailing Z; used for time tags, for header spans and for the aux
// times that getSpinStartEnd receives.
QString isoTime(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char('Z');
}

// Parses back a number as the CEF reader does (to double, then narrowed to float), so that a
// CDF copy holds exactly the values that the CEF file's text stands for.
float asReadBack(const char* first, const char* last) {
    double d = 0.0;
    // On text that does not parse, d keeps 0.0, so the result is 0.
    std::from_chars(first, last, d);
    return static_cast<float>(d);
}

// The CDF copy of one input file: the same variables and records in binary form.
class CdfCopy {
public:
    CdfCopy(const QString& path, bool rowMajor, int32_t timeType)
        : path_(path), writer_(rowMajor), timeType_(timeType) {}

    void globals(const QString& datasetId, const QString& title, const QString& observatory,
                 const QString& experiment) {
        writer_.globalText("DATASET_ID", datasetId.toStdString());
        writer_.globalText("DATASET_TITLE", title.toStdString());
        writer_.globalText("OBSERVATORY", observatory.toStdString());
        writer_.globalText("EXPERIMENT", experiment.toStdString());
    }

    // A variable of CEF value type ISO_TIME, FLOAT or INT with its CEF sizes text.
    void variable(const std::string& name, const char* valueType, const QString& sizes, const char* units,
                  const char* fill, const QString& fieldName) {
        const bool isTime = std::strcmp(valueType, "ISO_TIME") == 0;
        const bool isInt = std::strcmp(valueType, "INT") == 0;
        std::vector<int32_t> dims;
        // A SIZES of "1" or none makes a scalar; "16,8,33" gives the dimensions {16, 8, 33}.
        if (!sizes.isEmpty() && sizes != QLatin1String("1"))
            for (const QString& d : sizes.split(QLatin1Char(','))) dims.push_back(d.toInt());
        // Time tags take the epoch type chosen for the file, INT becomes 4-byte integers and
        // everything else 4-byte floats, matching the 4-byte values that value() puts.
        const int32_t type = isTime ? timeType_ : (isInt ? vzcdf::kInt4 : vzcdf::kFloat);
        const int v = writer_.addVariable(name, type, dims);
        types_.push_back(type);
        // One buffer per variable, holding a full record of its bytes.
        record_.emplace_back(writer_.valuesPerRecord(v) * static_cast<std::size_t>(vzcdf::dataTypeSize(type)));
        // Variables with units count as data and those without as support data, the same rule as
        // the CEF header.
        writer_.variableText(v, "PARAMETER_TYPE", units[0] ? "Data" : "Support_Data");
        if (units[0]) writer_.variableText(v, "UNITS", units);
        // Every variable has a FILLVAL of its own type, as the archive's CDF files do.
        if (isTime) {
            // 9999-12-31T23:59:59.999
            const qint64 far = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
            double e[2];
            if (timeType_ == vzcdf::kEpoch16) vzcdf::epoch16Of(far, e);
            else e[0] = vzcdf::epochOf(far);
            writer_.variableValues(v, "FILLVAL", timeType_, e, 1);
        } else if (isInt) {
            // With no fill text the integer fill is the smallest int32.
            const int32_t f = fill[0] ? std::atoi(fill) : -2147483647 - 1;
            writer_.variableValues(v, "FILLVAL", vzcdf::kInt4, &f, 1);
        } else {
            // The fill text is parsed the way the reader parses it, so "-1.0E31" becomes the same
            // float in both files; without a text, -1.0e31 is used.
            const float f = fill[0] ? asReadBack(fill, fill + std::strlen(fill)) : -1.0e31f;
            writer_.variableValues(v, "FILLVAL", vzcdf::kFloat, &f, 1);
        }
        writer_.variableText(v, "FIELDNAM", fieldName.toStdString());
        // The first declared variable becomes the time variable, and each later one gets a
        // DEPEND_0 naming it, so the time tag must be declared first.
        if (v > 0) writer_.variableText(v, "DEPEND_0", timeName_);
        else timeName_ = name;
    }

    void time(qint64 unixMs) {
        // Starts a record: a partly filled one is abandoned, and the time fills the first variable
        // with 8 bytes for CDF_EPOCH or 16 for CDF_EPOCH16.
        var_ = 0;
        at_ = 0;
        double e[2];
        if (timeType_ == vzcdf::kEpoch16) vzcdf::epoch16Of(unixMs, e);
        else e[0] = vzcdf::epochOf(unixMs);
        put(e, static_cast<std::size_t>(vzcdf::dataTypeSize(timeType_)));
    }
    void value(float v) {
        // A value takes the type of the variable it lands in: 2.7f given to an INT variable is
        // truncated to 2.
        if (current() == vzcdf::kInt4) {
            const auto i = static_cast<int32_t>(v);
            put(&i, 4);
        } else {
            put(&v, 4);
        }
    }
    void value(int v) {
        // An int given to a FLOAT variable is stored as its float value.
        if (current() == vzcdf::kFloat) {
            const auto f = static_cast<float>(v);
            put(&f, 4);
        } else {
            const auto i = static_cast<int32_t>(v);
            put(&i, 4);
        }
    }
    // The record is complete when every variable got all of its values.
    bool endRecord() {
        // Complete only when put has moved past the last variable. An incomplete record appends
        // nothing and keeps its position until the next time().
        if (var_ != record_.size()) return false;
        for (std::size_t i = 0; i < record_.size(); ++i) writer_.append(static_cast<int>(i), record_[i].data());
        var_ = 0;
        return true;
    }
    bool save(QString* error) const { return writer_.save(path_, error); }

private:
    // 0 once every variable is full; put then turns away any further value.
    int32_t current() const { return var_ < types_.size() ? types_[var_] : 0; }
    void put(const void* p, std::size_t n) {
        // Past the last variable the value is dropped and overflow_ is set, which close reports.
        if (var_ >= record_.size()) {
            overflow_ = true;
            return;
        }
        // A value must fit the bytes left in the current variable. The variable advances exactly
        // when its buffer is full.
        std::memcpy(record_[var_].data() + at_, p, n);
        at_ += n;
        if (at_ == record_[var_].size()) {
            ++var_;
            at_ = 0;
        }
    }

public:
    // Read by InputFile::close.
    bool overflow_ = false;

private:
    QString path_;
    vzcdf::Writer writer_;
    int32_t timeType_;
    std::string timeName_;
    std::vector<int32_t> types_;
    std::vector<std::vector<uint8_t>> record_;
    // var_ is the variable being filled; at_ is the byte offset inside its buffer.
    std::size_t var_ = 0, at_ = 0;
};

// Buffered text output of one CEF file, and optionally its CDF copy fed with the same values.
class InputFile {
public:
    bool open(const QString& path) {
        file_.setFileName(path);
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // Must be called before header(), which gives the global attributes only to a copy that
    // already exists.
    void copyToCdf(const QString& path, bool rowMajor, int32_t timeType) {
        cdf_ = std::make_unique<CdfCopy>(path, rowMajor, timeType);
    }
    CdfCopy* cdf() { return cdf_.get(); }

    void line(const std::string& s) {
        buf_ += s;
        buf_ += '\n';
        // Text is drained only from line() and endRecord() once past 1 MiB, so the pieces of a
        // record stay buffered until it ends.
        drainIfLarge();
    }
    // The record's time tag, which starts a record.
    void time(qint64 unixMs) {
        buf_ += isoTime(unixMs).toStdString();
        if (cdf_) cdf_->time(unixMs);
    }
    void sep() { buf_ += ", "; }
    // The shortest text that reads back to the same float; the CDF copy gets the value parsed from
    // that text, as a CEF reader would.
    void num(float v) {
        char tmp[32];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
        if (cdf_) cdf_->value(asReadBack(tmp, r.ptr));
    }
    void num(int v) {
        buf_ += std::to_string(v);
        if (cdf_) cdf_->value(v);
    }
    // A distribution value with four significant digits, as the archive files carry them.
    void sample(float v) {
        char tmp[32];
        char* end = tmp;
        // Zero becomes a bare 0, other values scientific with three decimals: 1234.5678f is
        // written 1.235e+03, and the CDF copy stores 1235.0f.
        if (v == 0.0f) *end++ = '0';
        else end = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, 3).ptr;
        buf_.append(tmp, end);
        if (cdf_) cdf_->value(asReadBack(tmp, end));
    }
    // Distribution samples are separated by a bare comma; other fields use comma and space.
    void comma() { buf_ += ','; }
    void endRecord() {
        buf_ += " $\n";
        // A record that did not fill its CDF variables exactly is remembered for close; the text
        // is written anyway.
        if (cdf_ && !cdf_->endRecord()) cdfFailed_ = true;
        drainIfLarge();
    }
    // `error` must not be null. Text write errors come first, then CDF record mismatches; the CDF
    // file is saved only when both are clear.
    bool close(QString* error) {
        const bool ok = drain();
        file_.close();
        if (!ok || file_.error() != QFileDevice::NoError) {
            *error = QStringLiteral("write failed: ") + file_.fileName();
            return false;
        }
        if (cdf_ && (cdfFailed_ || cdf_->overflow_)) {
            *error = QStringLiteral("record does not fit its variables: ") + file_.fileName();
            return false;
        }
        return !cdf_ || cdf_->save(error);
    }

private:
    void drainIfLarge() {
        if (buf_.size() > (1u << 20)) drain();
    }
    bool drain() {
        const qint64 n = file_.write(buf_.data(), static_cast<qint64>(buf_.size()));
        const bool ok = n == static_cast<qint64>(buf_.size());
        buf_.clear();
        // failed_ stays set, so one short write makes every later drain, and close, report
        // failure.
        failed_ = failed_ || !ok;
        return !failed_;
    }
    QFile file_;
    std::string buf_;
    bool failed_ = false;
    std::unique_ptr<CdfCopy> cdf_;
    bool cdfFailed_ = false;
};

// Quotes the text as it stands; quotes inside are not escaped.
std::string q(const QString& s) {
    std::string quoted(1, '"');
    quoted.append(s.toStdString()).push_back('"');
    return quoted;
}

void meta(InputFile& f, const char* name, const std::string& entry) {
    f.line(std::string("START_META     = ") + name);
    f.line("   ENTRY       = " + entry);
    f.line(std::string("END_META       = ") + name);
}

// The FILE_TIME_SPAN entry joins the already formatted begin and end with a slash; the CDF copy
// gets the four texts as global attributes.
void header(InputFile& f, const QString& fileName, const QString& datasetId, const QString& title,
            const QString& observatory, const QString& experiment, const QString& begin,
            const QString& end) {
    f.line("!-------------------- CEF ASCII FILE --------------------|");
    f.line("FILE_NAME            = " + q(fileName));
    f.line("FILE_FORMAT_VERSION = \"CEF-2.0\"");
    f.line("END_OF_RECORD_MARKER = \"$\"");
    meta(f, "OBSERVATORY", q(observatory));
    meta(f, "EXPERIMENT", q(experiment));
    meta(f, "DATASET_ID", q(datasetId));
    meta(f, "DATASET_TITLE", q(title));
    f.line("START_META     = FILE_TIME_SPAN");
    f.line("   VALUE_TYPE  = ISO_TIME_RANGE");
    f.line("   ENTRY       = " + begin.toStdString() + "/" + end.toStdString());
    f.line("END_META       = FILE_TIME_SPAN");
    if (f.cdf()) f.cdf()->globals(datasetId, title, observatory, experiment);
}

// An empty units text makes the variable support data; an empty fill text leaves out FILLVAL.
struct Var {
    QString name;
    const char* valueType;
    QString sizes;  // empty: one value
    const char* units;
    const char* fill;
};

void variable(InputFile& f, const Var& v, const QString& id) {
    // The full name (name, two underscores, dataset id) is used in both the text header and the
    // CDF copy; the call order fixes the order of values in each record.
    const std::string name = (v.name + QStringLiteral("__") + id).toStdString();
    f.line("START_VARIABLE    = " + name);
    f.line(std::string("  PARAMETER_TYPE  = \"") + (v.units[0] ? "Data" : "Support_Data") + "\"");
    if (!v.sizes.isEmpty()) f.line("  SIZES           = " + v.sizes.toStdString());
    f.line(std::string("  VALUE_TYPE      = ") + v.valueType);
    if (v.units[0]) f.line(std::string("  UNITS           = \"") + v.units + "\"");
    if (v.fill[0]) f.line(std::string("  FILLVAL         = ") + v.fill);
    f.line("  FIELDNAM        = \"" + v.name.toStdString() + "\"");
    f.line("END_VARIABLE      = " + name);
    f.line("!");
    if (f.cdf()) f.cdf()->variable(name, v.valueType, v.sizes, v.units, v.fill, v.name);
}

void beginData(InputFile& f) { f.line("DATA_UNTIL = \"END_OF_DATA\""); }
void endData(InputFile& f) { f.line("END_OF_DATA"); }

// The energy table of a sensor from its hardware levels: a fly-back entry, then one bin every
// two levels from levelHigh - 1 down; bin edges at the neighbouring odd levels.
vzsample::EnergyTable energyTable(const Config& c, const SensorSetup& s) {
    vzsample::EnergyTable t;
    t.centre.push_back(-1.0f);
    t.deltaLower.push_back(0.0f);
    t.deltaUpper.push_back(0.0f);
    for (int i = 0; i < s.numE; ++i) {
        // levelHigh 10 and numE 3 give levels 9, 7 and 5, each centred at e0 · levelFactor^level,
        // so the table holds numE + 1 = 4 entries.
        const int level = s.levelHigh - 1 - 2 * i;
        const double centre = c.e0 * std::pow(c.levelFactor, level);
        t.centre.push_back(static_cast<float>(centre));
        // The widths reach down to centre / levelFactor and up to centre · levelFactor, one level
        // below and one above.
        t.deltaLower.push_back(static_cast<float>(centre - centre / c.levelFactor));
        t.deltaUpper.push_back(static_cast<float>(centre * c.levelFactor - centre));
    }
    return t;
}

// The level of the last bin: levelHigh 10 with numE 3 gives 5.
int levelLow(const SensorSetup& s) { return s.levelHigh - 1 - 2 * (s.numE - 1); }

float wrap360(double a) {
    // -142.7 becomes 217.3 and 360 becomes 0.
    double w = std::fmod(a, 360.0);
    if (w < 0) w += 360.0;
    return static_cast<float>(w);
}

// Rotation from the sensor frame into GSE as the moments engine builds it.
void sensorToGse(double lat, double lon, double spos, double R[3][3]) {
    const double R1[3][3] = {{0.0, 0.0, 1.0}, {kCos30, 0.5, 0.0}, {-0.5, kCos30, 0.0}};
    double S[3][3];
    sc2gse(lat, lon, S, spos);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) R[i][k] = S[i][0] * R1[0][k] + S[i][1] * R1[1][k] + S[i][2] * R1[2][k];
}

void transpose(const double R[3][3], double T[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) T[i][k] = R[k][i];
}

bool contains(const std::vector<int>& v, int x) {
    for (int e : v)
        if (e == x) return true;
    return false;
}

// The field vector is used as the direction as given; the same plasma feeds truthGse and each
// sampled distribution.
vzsample::Plasma plasmaGse(const Config& c) {
    vzsample::Plasma p;
    p.density = c.density;
    for (int i = 0; i < 3; ++i) {
        p.velocity[i] = c.velocity[i];
        p.bDir[i] = c.bField[i];
    }
    p.tPara = c.tPara;
    p.tPerp = c.tPerp;
    return p;
}

struct AuxRecord {
    qint64 ms = 0;   // the time tag, and its text
    QString time;
    double begin = 0.0, end = 0.0;
    float lat = 0.0f, lon = 0.0f;
};

}  // namespace

// Computed from the configured plasma itself, not from sampled values; generate writes it to
// truth.txt.
Truth truthGse(const Config& c) {
    const vzsample::Moments m = vzsample::trueMoments(plasmaGse(c));
    Truth t;
    t.n = m.n;
    for (int i = 0; i < 3; ++i) t.v[i] = m.v[i];
    t.T = m.T;
    t.Tpara = m.Tpara;
    t.Tperp = m.Tperp;
    return t;
}

QString generate(const Config& c, const QString& dir, Output* out) {
    const QDateTime start = QDateTime::fromString(c.start, Qt::ISODateWithMs);
    // An invalid start or a spin count of zero or less ends the run before any file is written.
    if (!start.isValid() || c.spins <= 0) return QStringLiteral("bad start time or spin count");
    const qint64 t0 = start.toMSecsSinceEpoch();
    // Rounds seconds to whole milliseconds: 4.0 gives 4000 and 0.0004 gives 0.
    const auto ms = [](double seconds) { return static_cast<qint64>(std::llround(seconds * 1000.0)); };
    const qint64 spinMs = ms(c.spinSeconds);
    const QString scn = QString::number(c.spacecraft);
    const QString obs = QStringLiteral("Cluster-") + scn;
    const QDir d(dir);
    Output o;

    const QString spanBegin = isoTime(t0 - spinMs);
    // One spin of margin on each side plus the KOVA offset: spinMs 4000, 10 spins and a 2 s offset
    // span t0 - 4 s to t0 + 46 s.
    const QString spanEnd = isoTime(t0 + spinMs * c.spins + ms(c.kovaOffsetSeconds) + spinMs);
    // Archive-style file names: identifier, time span, version.
    const auto fileNameFor = [&](const QString& id, const char* extension) {
        const auto stamp = [](qint64 t) {
            return QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyyMMdd_HHmmss"));
        };
        // Stamped from t0 to t0 + spins · spinMs, not the wider header span, as
        // id__<start>_<end>_V00 with the extension.
        return id + QStringLiteral("__") + stamp(t0) + QLatin1Char('_') + stamp(t0 + spinMs * c.spins) +
               QStringLiteral("_V00") + QLatin1String(extension);
    };
    // Opens the file named after `id` in the output folder (and its CDF copy when asked) and
    // writes its header.
    const auto startFile = [&](InputFile& f, const QString& id, const QString& title,
                               const QString& observatory, const QString& experiment,
                               const QString& begin, const QString& end, QString* path, QString* cdfPath) {
        const QString name = fileNameFor(id, ".cef");
        *path = d.filePath(name);
        // *path is set before opening, so a failed open can be reported with it.
        if (!f.open(*path)) return false;
        if (c.writeCdf) {
            *cdfPath = d.filePath(fileNameFor(id, ".cdf"));
            // The copy exists before header() runs, so it also receives the global attributes.
            f.copyToCdf(*cdfPath, c.cdfRowMajor, c.cdfEpoch16 ? vzcdf::kEpoch16 : vzcdf::kEpoch);
        }
        header(f, name, id, title, observatory, experiment, begin, end);
        return true;
    };

    // Spin-axis records: centres half a second after each interval start, so that no spin
    // lies near the border of two intervals.
    std::vector<AuxRecord> aux;
    {
        const double half = c.auxIntervalSeconds / 2.0;
        // Records start two intervals before t0 and end past the last spin, leaving margin for the
        // KOVA offset; with a 60 s interval the tags fall at t0 - 119.5 s, t0 - 59.5 s and so on.
        const qint64 first = t0 - 2 * ms(c.auxIntervalSeconds) + ms(0.5);
        const qint64 last = t0 + spinMs * (c.spins + 2) + 2 * ms(c.auxIntervalSeconds);
        int i = 0;
        for (qint64 t = first; t <= last; t += ms(c.auxIntervalSeconds), ++i) {
            AuxRecord r;
            r.ms = t;
            r.time = isoTime(t);
            // The same half is given for both sides; begin and end are what auxFor compares
            // instrument times with.
            getSpinStartEnd(r.time, half, half, &r.begin, &r.end);
            // With varySpinAxis the axis moves from record to record, latitude 84.5 ± 3 and
            // longitude 120 ± 15; otherwise each record holds 84.5 and 120.
            r.lat = static_cast<float>(c.varySpinAxis ? 84.5 + 3.0 * std::sin(0.7 * i) : 84.5);
            r.lon = static_cast<float>(c.varySpinAxis ? 120.0 + 15.0 * std::cos(0.3 * i) : 120.0);
            aux.push_back(r);
        }
    }
    // The record the engine takes for an instrument time: the first whose interval has not
    // ended before it.
    const auto auxFor = [&](double t) -> const AuxRecord& {
        // Linear search in time order; a time after every interval falls back to the last record.
        for (const AuxRecord& r : aux)
            if (t <= r.end) return r;
        return aux.back();
    };

    const vzsample::Plasma gse = plasmaGse(c);
    vzsample::FillOptions fill;
    // Orders 0 and 1 sample bin centres; higher orders average over each bin with that order.
    fill.sampling = c.samplingOrder <= 1 ? vzsample::Sampling::Centre : vzsample::Sampling::BinAverage;
    fill.order = c.samplingOrder;
    fill.scPotential = c.scPotential;

    // Instrument files of one sensor each.
    const auto writeSensorFile = [&](bool isTiru, QString* path, QString* cdfPath) -> QString {
        const SensorSetup& s = isTiru ? c.tiru : c.kova;
        // %2 is L for TIRU and H for KOVA.
        const QString id = QStringLiteral("C%1_CP_ORX_CP3DR%2_PSD").arg(scn, isTiru ? "L" : "H");
        InputFile f;
        if (!startFile(f, id, QStringLiteral("3D phase space density (generated)"), obs,
                       QStringLiteral("ORLIX"), spanBegin, spanEnd, path, cdfPath))
            return QStringLiteral("cannot write ") + *path;
        const vzsample::EnergyTable table = energyTable(c, s);
        // numE bins plus the fly-back entry.
        const int size = s.numE + 1;
        const QString sizeE = QString::number(size);
        const QString sizeA = QString::number(s.numA);
        // The order of this list is the order in which each record below gives its values.
        const Var vars[] = {
            {"time_tags", "ISO_TIME", {}, "", ""},
            {"time_tags_DeltaLower", "FLOAT", {}, "", ""},
            {"time_tags_DeltaUpper", "FLOAT", {}, "", ""},
            {"Angle_SR2phi", "FLOAT", {}, "", ""},
            {"Mode_Sensor", "INT", {}, "", ""},
            {"Mode_SweepMode", "INT", {}, "", ""},
            {"Mode_RealSize", "INT", "3", "", ""},
            {"Mode_RealBinNum", "INT", {}, "", ""},
            {"Mode_DataOrigin", "INT", {}, "", ""},
            {"Mode_EnergyLevelRange", "INT", "2", "", ""},
            {"Status_Quality", "INT", {}, "", ""},
            {"Status_CountStats", "INT", {}, "", ""},
            {"Status_InterferenceFromEFW", "INT", {}, "", ""},
            {"Status_InterferenceFromWHI", "INT", {}, "", ""},
            {"Status_DatastreamErrors", "INT", {}, "", ""},
            {"Status_Eclipse", "INT", {}, "", ""},
            {"Sweep_Azimuth", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_DeltaLower", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_DeltaUpper", "FLOAT", sizeA, "", ""},
            {"Energy", "FLOAT", sizeE, "", ""},
            {"Energy_DeltaLower", "FLOAT", sizeE, "", ""},
            {"Energy_DeltaUpper", "FLOAT", sizeE, "", ""},
            {"Data", "FLOAT", sizeA + "," + QString::number(s.numP) + "," + sizeE, "s^3/km^6", "-1.0E31"},
        };
        for (const Var& v : vars) variable(f, v, id);
        beginData(f);

        vzsample::SensorGrid grid;
        grid.sensor = isTiru ? 0 : 1;
        grid.numA = s.numA;
        grid.numP = s.numP;
        grid.energies = table;
        std::vector<float> data(grid.samples());
        // The distribution is kept from spin to spin and sampled again only when the rotation
        // changes; without rotateSpinPhase and varySpinAxis only the first spin is sampled.
        double lastR[3][3] = {};
        bool haveLast = false;
        const std::vector<int>& gaps = isTiru ? c.tiruGaps : c.kovaGaps;
        for (int k = 0; k < c.spins; ++k) {
            if (contains(gaps, k)) continue;
            // KOVA tags are shifted by kovaOffsetSeconds.
            const qint64 tms = t0 + spinMs * k + (isTiru ? 0 : ms(c.kovaOffsetSeconds));
            const QString t = isoTime(tms);
            // Sun-pulse phase of the spin: the sensors look 180 degrees apart.
            const double phaseT = c.rotateSpinPhase ? 37.3 + 11.7 * k : 37.3;
            const float angle = wrap360(isTiru ? phaseT : phaseT - 180.0);
            double sunaz = 180.0 - static_cast<double>(angle) - 30.0;
            if (isTiru) sunaz += 180.0;
            // Phase 37.3 gives TIRU angle 37.3, sunaz 292.7 and spos ≈ -12128.7; KOVA gets angle
            // 217.3, sunaz -67.3 and spos ≈ 4255.3, the TIRU value plus 16384, one whole turn.
            const double spos = (26.2 - sunaz) / kSunPulseStep;
            const AuxRecord& ax = auxFor(qTimeToDec(t));
            double R[3][3], RT[3][3];
            sensorToGse(ax.lat, ax.lon, spos, R);
            bool same = haveLast;
            for (int i = 0; i < 3 && same; ++i)
                for (int j = 0; j < 3 && same; ++j) same = R[i][j] == lastR[i][j];
            if (!same) {
                transpose(R, RT);
                // The plasma is rotated by the transpose of R before sampling; a grid that
                // fillSensor rejects fails the whole run.
                if (!vzsample::fillSensor(vzsample::rotated(gse, RT), grid, fill, data))
                    return QStringLiteral("grid does not fit");
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) lastR[i][j] = R[i][j];
                haveLast = true;
            }
            // Fields follow vars: time, the two deltas, angle, sensor, sweep mode 2, the three
            // real sizes, bin count, data origin 0, level range and six zero status flags.
            f.time(tms);
            f.sep(); f.num(2.0f);
            f.sep(); f.num(2.0f);
            f.sep(); f.num(angle);
            f.sep(); f.num(isTiru ? 0 : 1);
            f.sep(); f.num(2);
            f.sep(); f.num(s.numA); f.sep(); f.num(s.numP); f.sep(); f.num(size);
            f.sep(); f.num(s.numE);
            f.sep(); f.num(0);
            f.sep(); f.num(s.levelHigh); f.sep(); f.num(levelLow(s));
            for (int st = 0; st < 6; ++st) { f.sep(); f.num(0); }
            // Equal sectors: numA 16 gives w = 22.5, centres 11.25, 33.75 and so on, and both
            // deltas 11.25.
            const float w = 360.0f / static_cast<float>(s.numA);
            for (int a = 0; a < s.numA; ++a) { f.sep(); f.num(w * (static_cast<float>(a) + 0.5f)); }
            for (int pass = 0; pass < 2; ++pass)
                for (int a = 0; a < s.numA; ++a) { f.sep(); f.num(w / 2.0f); }
            // Each of the three energy columns gives numE + 1 values.
            for (const std::vector<float>* col : {&table.centre, &table.deltaLower, &table.deltaUpper})
                for (float e : *col) { f.sep(); f.num(e); }
            for (float v : data) { f.comma(); f.sample(v); }
            f.endRecord();
        }
        endData(f);
        QString err;
        return f.close(&err) ? QString() : err;
    };

    // TIRU comes before KOVA; the first error is returned, and the files already written stay.
    if (c.writeTiru) {
        const QString e = writeSensorFile(true, &o.tiru, &o.tiruCdf);
        if (!e.isEmpty()) return e;
    }
    if (c.writeKova) {
        const QString e = writeSensorFile(false, &o.kova, &o.kovaCdf);
        if (!e.isEmpty()) return e;
    }

    // Two-sensor pitch-angle file: the distribution in the field-aligned frame, TIRU measuring
    // the first half of the polar bins and KOVA the second half at the same energies.
    if (c.writePitch) {
        const QString id = QStringLiteral("C%1_CP_ORX_PITCH_3D_PSD").arg(scn);
        InputFile f;
        if (!startFile(f, id, QStringLiteral("Pitch-angle distributions (generated)"), obs,
                       QStringLiteral("ORLIX"), spanBegin, spanEnd, &o.pitch, &o.pitchCdf))
            return QStringLiteral("cannot write ") + o.pitch;
        // Both halves use TIRU's setup, energy table and grid sizes.
        const SensorSetup& s = c.tiru;
        const vzsample::EnergyTable table = energyTable(c, s);
        const int size = s.numE + 1;
        const QString sizeE = QString::number(size);
        const QString sizeA = QString::number(s.numA);
        const QString sizeData = sizeA + "," + QString::number(s.numP) + "," + sizeE;
        const Var vars[] = {
            {"time_tags", "ISO_TIME", {}, "", ""},
            {"time_tags_DeltaLower", "FLOAT", {}, "", ""},
            {"time_tags_DeltaUpper", "FLOAT", {}, "", ""},
            {"Angle_SR2phi", "FLOAT", {}, "", ""},
            {"Mode_Sensor", "INT", {}, "", ""},
            {"Mode_SweepMode_TIRU", "INT", {}, "", ""},
            {"Mode_SweepMode_KOVA", "INT", {}, "", ""},
            {"Mode_RealSize_Overlap_TIRU", "INT", "3", "", ""},
            {"Mode_RealSize_Overlap_KOVA", "INT", "3", "", ""},
            {"Mode_RealBinNum_Overlap_TIRU", "INT", {}, "", ""},
            {"Mode_RealBinNum_Overlap_KOVA", "INT", {}, "", ""},
            {"Mode_EnergyLevelRange_TIRU", "INT", "2", "", ""},
            {"Mode_EnergyLevelRange_KOVA", "INT", "2", "", ""},
            {"Status_Quality", "INT", {}, "", ""},
            {"Status_CountStats", "INT", {}, "", ""},
            {"Status_InterferenceFromEFW", "INT", {}, "", ""},
            {"Status_InterferenceFromWHI", "INT", {}, "", ""},
            {"Status_DatastreamErrors", "INT", {}, "", ""},
            {"Status_Eclipse", "INT", {}, "", ""},
            {"Sweep_Azimuth_Overlap_TIRU", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_Overlap_TIRU_DeltaLower", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_Overlap_TIRU_DeltaUpper", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_Overlap_KOVA", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_Overlap_KOVA_DeltaLower", "FLOAT", sizeA, "", ""},
            {"Sweep_Azimuth_Overlap_KOVA_DeltaUpper", "FLOAT", sizeA, "", ""},
            {"Energy_Overlap_TIRU", "FLOAT", sizeE, "", ""},
            {"Energy_Overlap_TIRU_DeltaLower", "FLOAT", sizeE, "", ""},
            {"Energy_Overlap_TIRU_DeltaUpper", "FLOAT", sizeE, "", ""},
            {"Energy_Overlap_KOVA", "FLOAT", sizeE, "", ""},
            {"Energy_Overlap_KOVA_DeltaLower", "FLOAT", sizeE, "", ""},
            {"Energy_Overlap_KOVA_DeltaUpper", "FLOAT", sizeE, "", ""},
            {"Data_Overlap_TIRU", "FLOAT", sizeData, "s^3/km^6", "-1.0E31"},
            {"Data_Overlap_KOVA", "FLOAT", sizeData, "s^3/km^6", "-1.0E31"},
        };
        for (const Var& v : vars) variable(f, v, id);
        beginData(f);

        double R[3][3];
        // A nonzero return from gse2bfa ends the run with this error.
        if (gse2bfa(c.bField[0], c.bField[1], c.bField[2], R) != 0) return QStringLiteral("no field direction");
        vzsample::SensorGrid grid;
        grid.numA = s.numA;
        grid.numP = s.numP;
        grid.energies = table;
        // Both sensors are sampled once, in the field-aligned frame and without spacecraft
        // potential, so every record repeats the same distribution.
        std::vector<float> tiruData(grid.samples()), kovaData(grid.samples());
        vzsample::FillOptions noPot = fill;
        noPot.scPotential = 0.0;
        const vzsample::Plasma bfa = vzsample::rotated(gse, R);
        grid.sensor = 0;
        vzsample::fillSensor(bfa, grid, noPot, tiruData);
        grid.sensor = 1;
        vzsample::fillSensor(bfa, grid, noPot, kovaData);
        for (int a = 0; a < s.numA; ++a)
            for (int p = 0; p < s.numP; ++p)
                for (int k = 0; k < size; ++k) {
                    // Azimuth outermost, energy fastest: numP 8 and size 33 put (a 1, p 2, k 0) at
                    // 264 + 66 = 330. KOVA's bins p < numP/2 and TIRU's others get -1; with numP
                    // 7, TIRU keeps 0–2 and KOVA 3–6.
                    const auto idx = static_cast<std::size_t>(s.numP * size * a + size * p + k);
                    (p < s.numP / 2 ? kovaData : tiruData)[idx] = -1.0f;  // not measured
                }
        for (int k = 0; k < c.spins; ++k) {
            // Uses TIRU's gaps, and the tags carry no KOVA offset.
            if (contains(c.tiruGaps, k)) continue;
            f.time(t0 + spinMs * k);
            f.sep(); f.num(2.0f);
            f.sep(); f.num(2.0f);
            // The phase advances each spin here, whatever rotateSpinPhase says.
            f.sep(); f.num(wrap360(37.3 + 11.7 * k));
            f.sep(); f.num(c.pitchModeSensor);
            f.sep(); f.num(2);
            f.sep(); f.num(2);
            // Each per-sensor field comes twice, TIRU then KOVA, matching the pairs of Overlap
            // variables.
            for (int pass = 0; pass < 2; ++pass) {
                f.sep(); f.num(s.numA); f.sep(); f.num(s.numP); f.sep(); f.num(size);
            }
            f.sep(); f.num(s.numE);
            f.sep(); f.num(s.numE);
            for (int pass = 0; pass < 2; ++pass) {
                f.sep(); f.num(s.levelHigh); f.sep(); f.num(levelLow(s));
            }
            for (int st = 0; st < 6; ++st) { f.sep(); f.num(0); }
            const float w = 360.0f / static_cast<float>(s.numA);
            for (int pass = 0; pass < 2; ++pass) {
                for (int a = 0; a < s.numA; ++a) { f.sep(); f.num(w * (static_cast<float>(a) + 0.5f)); }
                for (int half = 0; half < 2; ++half)
                    for (int a = 0; a < s.numA; ++a) { f.sep(); f.num(w / 2.0f); }
            }
            for (int pass = 0; pass < 2; ++pass)
                for (const std::vector<float>* col : {&table.centre, &table.deltaLower, &table.deltaUpper})
                    for (float e : *col) { f.sep(); f.num(e); }
            for (float v : tiruData) { f.comma(); f.sample(v); }
            for (float v : kovaData) { f.comma(); f.sample(v); }
            f.endRecord();
        }
        endData(f);
        if (QString err; !f.close(&err)) return err;
    }

    // Spacecraft potential: the probe-to-spacecraft potential (-phi), one sample every spin.
    if (c.writePotential) {
        const QString id = QStringLiteral("C%1_CP_EFW_L3_P").arg(scn);
        InputFile f;
        if (!startFile(f, id, QStringLiteral("Spacecraft potential (4 sec resolution)"), obs,
                       QStringLiteral("EFW"), spanBegin, spanEnd, &o.potential, &o.potentialCdf))
            return QStringLiteral("cannot write ") + o.potential;
        variable(f, {"time_tags", "ISO_TIME", {}, "", ""}, id);
        variable(f, {"Spacecraft_potential", "FLOAT", "1", "V", "-1000000000.000"}, id);
        beginData(f);
        // Three extra spins on each side and no gaps: spins + 6 records.
        for (int k = -3; k < c.spins + 3; ++k) {
            f.time(t0 + spinMs * k + ms(c.potentialOffsetSeconds));
            f.sep();
            // Negated: a scPotential of 5 V is written as -5.
            f.num(static_cast<float>(-c.scPotential));
            f.endRecord();
        }
        endData(f);
        if (QString err; !f.close(&err)) return err;
    }

    // Magnetic field in GSE, one record per spin.
    if (c.writeField) {
        const QString id = QStringLiteral("C%1_CP_FGM_SPIN").arg(scn);
        InputFile f;
        if (!startFile(f, id, QStringLiteral("Magnetic field, spin resolution (generated)"), obs,
                       QStringLiteral("FGM"), spanBegin, spanEnd, &o.field, &o.fieldCdf))
            return QStringLiteral("cannot write ") + o.field;
        variable(f, {"time_tags", "ISO_TIME", {}, "", ""}, id);
        variable(f, {"B_vec_xyz_gse", "FLOAT", "3", "nT", "-1.0E31"}, id);
        beginData(f);
        for (int k = 0; k < c.spins; ++k) {
            // Skipped spins leave no record.
            if (contains(c.fieldGaps, k)) continue;
            f.time(t0 + spinMs * k + ms(c.fieldOffsetSeconds));
            for (double b : c.bField) { f.sep(); f.num(static_cast<float>(b)); }
            f.endRecord();
        }
        endData(f);
        if (QString err; !f.close(&err)) return err;
    }

    // Spin-axis angles of all four spacecraft.
    if (c.writeAux) {
        const QString id = QStringLiteral("CL_SP_AUX");
        InputFile f;
        // The span runs from the first to the last aux time, not the instrument span.
        if (!startFile(f, id, QStringLiteral("Auxiliary data (generated)"), QStringLiteral("Cluster"),
                       QStringLiteral("AUX"), aux.front().time, aux.back().time, &o.aux, &o.auxCdf))
            return QStringLiteral("cannot write ") + o.aux;
        variable(f, {"time_tags", "ISO_TIME", {}, "", ""}, id);
        // An empty fill leaves FILLVAL out of the text header, while the CDF copy gets -1.0e31.
        variable(f, {"half_interval", "FLOAT", {}, "s", ""}, id);
        for (int sc = 1; sc <= 4; ++sc) {
            variable(f, {QStringLiteral("sc_at%1_lat").arg(sc), "FLOAT", {}, "deg", "-1.0E31"}, id);
            variable(f, {QStringLiteral("sc_at%1_long").arg(sc), "FLOAT", {}, "deg", "-1.0E31"}, id);
        }
        beginData(f);
        for (const AuxRecord& r : aux) {
            f.time(r.ms);
            f.sep();
            f.num(static_cast<float>(c.auxIntervalSeconds / 2.0));
            for (int sc = 1; sc <= 4; ++sc) {
                // Only the configured spacecraft carries the generated axis; the others get
                // constants, 82 and 102 for spacecraft 2.
                f.sep(); f.num(sc == c.spacecraft ? r.lat : static_cast<float>(80 + sc));
                f.sep(); f.num(sc == c.spacecraft ? r.lon : static_cast<float>(100 + sc));
            }
            f.endRecord();
        }
        endData(f);
        if (QString err; !f.close(&err)) return err;
    }

    // The true moments in GSE.
    {
        // Always written, whichever data files were asked for.
        o.truth = d.filePath(QStringLiteral("truth.txt"));
        QFile t(o.truth);
        if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return QStringLiteral("cannot write ") + o.truth;
        const Truth tr = truthGse(c);
        const QString text =
            QStringLiteral("# True moments of the generated plasma, GSE, moments file units\n"
                           "density_cm-3 = %1\nvelocity_gse_km/s = %2 %3 %4\n"
                           "temperature_MK = %5\ntemperature_para_MK = %6\ntemperature_perp_MK = %7\n"
                           "magnetic_field_gse_nT = %8 %9 %10\nspacecraft_potential_V = %11\n")
                .arg(tr.n).arg(tr.v[0]).arg(tr.v[1]).arg(tr.v[2]).arg(tr.T).arg(tr.Tpara).arg(tr.Tperp)
                .arg(c.bField[0]).arg(c.bField[1]).arg(c.bField[2]).arg(c.scPotential);
        t.write(text.toUtf8());
    }
    // Filled only on full success; an early return leaves *out as it was.
    if (out) *out = o;
    // An empty string means success.
    return {};
}

}  // namespace vzgen
