/*
 * Turns the window's settings record into the XML text of a settings file, screens a loaded
 * document's root, maps a parsed file back into values to apply, and checks numeric edits and
 * PITCH_FULL choices before a job starts. settingsFileText builds each child element with the Line
 * helper, which escapes attribute values, and writeSettingsFile then stores the bytes through a
 * QSaveFile. On load, settingsDocumentProblem screens the bytes, and settingsLoadFromParser copies
 * the parser's members, leaving optional the rows the file may leave unset. kIncludeNames and
 * kFilterNames must stay in step with the bool arrays of SettingsValues, because both the writer
 * and the reader index them by position.
 */
#include "window_settings.h"

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cmath>

#include "handler.h"

// Attribute names for v.includes, index for index; for example, index 11 is "t".
const char* const kIncludeNames[19] = {"n",     "v",     "q",     "h",     "vpara", "vperp", "qpara",
                                       "qperp", "hpara", "hperp", "p",     "t",     "tpara", "tperp",
                                       "j",     "jpara", "jperp", "b",     "scp"};
const char* const kFilterNames[5] = {"quality", "WHI", "EFW", "stats", "datastream"};

namespace {

// Escapes an attribute value as the toolkit's DOM writer does.
QString escapeAttribute(const QString& in) {
    QString out;
    out.reserve(in.size());
    for (const QChar c : in) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Tab, line feed and carriage return become character references, because an XML reader
        // turns those characters into plain spaces when they appear raw in an attribute. '>' and
        // the apostrophe are left as they are, which is legal inside a double-quoted value.
        case '\t': out += QLatin1String("&#x9;"); break;
        case '\n': out += QLatin1String("&#xa;"); break;
        case '\r': out += QLatin1String("&#xd;"); break;
        default: out += c;
        }
    }
    return out;
}

// One empty element on a line of its own; attributes in the order given.
class Line {
public:
    // Builds one element: the text starts with a blank and "<" plus the element name, each call
    // appends one attribute, and done() closes it. For example, Line("setup").text("sensor",
    // "TIRU").text("coord", "GSE").done() gives  <setup sensor="TIRU" coord="GSE"/> followed by a
    // line feed.
    explicit Line(const char* element) : text_(QStringLiteral(" <") + QLatin1String(element)) {}
    Line& text(const char* name, const QString& value) {
        text_ += QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + escapeAttribute(value) +
                 QLatin1Char('"');
        return *this;
    }
    Line& number(const char* name, int value) { return text(name, QString::number(value)); }
    // Switches are written as 1 or 0, the two values switchState accepts when the file is read
    // back.
    Line& onoff(const char* name, bool value) { return number(name, value ? 1 : 0); }
    QString done() const { return text_ + QLatin1String("/>\n"); }

private:
    QString text_;
};

// Time attributes go in the order year, month, day, doy, time.
QString timeLine(const char* element, const SettingsValues::Time& t) {
    return Line(element)
        .number("year", t.year)
        .number("month", t.month)
        .number("day", t.day)
        .number("doy", t.doy)
        .text("time", t.time)
        .done();
}

}  // namespace

QByteArray settingsFileText(const SettingsValues& v) {
    // The text is built as one QString and encoded to UTF-8 only at the end, so non-Latin
    // characters in paths survive.
    QString s = QStringLiteral("<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n");
    s += QStringLiteral(" <version>") + QLatin1String(kProgramVersion) + QStringLiteral("</version>\n");
    s += timeLine("begin_time", v.begin);
    s += timeLine("end_time", v.end);
    s += Line("data")
             .number("scn", v.dataScn)
             .number("orlix1", v.dataOrlix1)
             .number("orlix2", v.dataOrlix2)
             .number("potential", v.dataPotential)
             .number("auxGSE", v.dataAuxGSE)
             .number("fgmB", v.dataMagField)
             .done();
    s += Line("files")
             .text("orlix1", v.fileOrlix1)
             .text("orlix2", v.fileOrlix2)
             .text("potential", v.filePotential)
             .text("auxGSE", v.fileAuxGSE)
             .text("fgmB", v.fileMagField)
             .done();
    s += Line("setup").text("sensor", v.sensor).text("coord", v.coord).done();
    s += Line("pot_corr")
             .text("offset1", v.offset1)
             .text("offset2", v.offset2)
             .number("units", v.offset2Units)
             .onoff("onoff", v.potentialOn)
             .done();
    s += Line("output").text("out_dir", v.outDir).text("mom_filename", v.outFile).done();
    Line includes("includes");
    // One element carries all 19 switches as attributes, each named from kIncludeNames.
    for (int i = 0; i < 19; ++i) includes.onoff(kIncludeNames[i], v.includes[i]);
    s += includes.done();
    Line filters("filters");
    for (int i = 0; i < 5; ++i) filters.onoff(kFilterNames[i], v.filters[i]);
    s += filters.done();
    s += Line("res_int_en")
             .onoff("state", v.energyOn)
             .onoff("scp_type", v.energyScpType)
             .onoff("type", v.energyExact)
             .text("low", v.energyLow)
             .text("high", v.energyHigh)
             .done();
    s += Line("res_int_pl").onoff("state", v.polarOn).text("low", v.polarLow).text("high", v.polarHigh).done();
    s += QStringLiteral("</vodozirizora>\n");
    return s.toUtf8();
}

// Reads the whole document, so a syntax error anywhere is reported, not only one before the root.
// The first start element is taken as the root, and a wrong name returns at once. For example, a
// root "config" gives: The root element is "config", not "vodozirizora".
QString settingsDocumentProblem(const QByteArray& data) {
    QXmlStreamReader xml(data);
    bool rootSeen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && !rootSeen) {
            rootSeen = true;
            if (xml.qualifiedName() != QLatin1String("vodozirizora"))
                return QStringLiteral("The root element is \"%1\", not \"vodozirizora\"")
                    .arg(xml.qualifiedName().toString());
        }
    }
    if (xml.hasError())
        return QStringLiteral("Not a readable XML document (line %1: %2)")
            .arg(xml.lineNumber())
            .arg(xml.errorString());
    // Reached for a well-formed stream that held no element.
    if (!rootSeen) return QStringLiteral("The file holds no XML element");
    return {};
}

namespace {

std::optional<QString> unlessNotSet(const QString& text) {
    // The text is dropped only where isNotSetText reports it as unset. Any other text, including
    // one that is not a number, is passed on.
    if (isNotSetText(text)) return std::nullopt;
    return text;
}

// 1 checks, 0 unchecks, anything else leaves the box as it is.
std::optional<bool> switchState(int value) {
    if (value == 1) return true;
    if (value == 0) return false;
    return std::nullopt;
}

}  // namespace

// Copies the parser's members into a SettingsLoad. Filter and include integers count as on when
// nonzero, so 2 is on. Texts the file may leave unset, and the on/off values that switchState
// maps, become optionals, so the window keeps its current widget state for them. Everything else
// is copied as it is, with no range check on indexes or dates.
SettingsLoad settingsLoadFromParser(const VodozirizoraParser& p) {
    SettingsLoad l;
    SettingsValues& v = l.values;
    v.fileOrlix1 = p.fileOrlix1;
    v.fileOrlix2 = p.fileOrlix2;
    v.filePotential = p.filePotential;
    v.fileAuxGSE = p.fileAuxGSE;
    v.fileMagField = p.fileFGM;
    v.outDir = p.outputDir;
    v.outFile = p.outputFile;
    const int filters[5] = {p.filterQua, p.filterWHI, p.filterEFW, p.filterSta, p.filterDS};
    for (int i = 0; i < 5; ++i) v.filters[i] = filters[i] != 0;
    const int includes[19] = {p.outInclN,     p.outInclV,     p.outInclQ,     p.outInclH,     p.outInclVpara,
                              p.outInclVperp, p.outInclQpara, p.outInclQperp, p.outInclHpara, p.outInclHperp,
                              p.outInclP,     p.outInclT,     p.outInclTpara, p.outInclTperp, p.outInclJ,
                              p.outInclJpara, p.outInclJperp, p.outInclB,     p.outInclScP};
    for (int i = 0; i < 19; ++i) v.includes[i] = includes[i] != 0;
    l.potentialOn = potentialCorrectionOn(p.onoff);
    // The same decision is kept in both places so that values matches what is applied.
    v.potentialOn = l.potentialOn;
    l.offset1 = unlessNotSet(p.potOffset1);
    l.offset2 = unlessNotSet(p.potOffset2);
    v.offset2Units = p.potOffset2units;
    v.sensor = p.setupSensor;
    v.coord = p.setupCoord;
    l.energyLow = unlessNotSet(p.int_en_low);
    l.energyHigh = unlessNotSet(p.int_en_high);
    l.energyOn = switchState(p.int_en_state);
    l.energyExact = switchState(p.int_en_type);
    l.energyScpType = switchState(p.int_en_scp_type);
    l.polarLow = unlessNotSet(p.int_pl_low);
    l.polarHigh = unlessNotSet(p.int_pl_high);
    l.polarOn = switchState(p.int_pl_state);
    v.begin = {p.yearBegin, p.monthBegin, p.dayBegin, p.doyBegin, p.timeBegin};
    v.end = {p.yearEnd, p.monthEnd, p.dayEnd, p.doyEnd, p.timeEnd};
    v.dataScn = p.dataD_SCN;
    v.dataOrlix1 = p.dataD_ORLIX1;
    v.dataOrlix2 = p.dataD_ORLIX2;
    v.dataPotential = p.dataD_POT;
    v.dataAuxGSE = p.dataD_AUX;
    v.dataMagField = p.dataD_FGM;
    return l;
}

std::optional<double> editNumber(const QString& text) {
    // The C locale with group separators refused, so that "1,5" is no number (not 15).
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // Surrounding blanks are trimmed before parsing, so " 2.5 " gives 2.5. Non-finite results are
    // refused as well as unparsable text.
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QStringList numberProblem(const QList<NumberField>& fields) {
    // Stops at the first field that fails. For example, Offset holding "1,5" gives the title
    // "Offset is not a number" and a text that quotes "1,5". An empty list means every field
    // parsed.
    for (const NumberField& f : fields) {
        if (editNumber(f.text)) continue;
        return {QStringLiteral("%1 is not a number").arg(f.name),
                QStringLiteral("\"%1\" was given; write a number with a point as the decimal separator, "
                               "such as 1.5")
                    .arg(f.text)};
    }
    return {};
}

QStringList pitchFullProblem(const QString& orlix1, const QString& orlix2, const QString& sensor,
                             const QString& coord) {
    const auto isPitchFull = [](const QString& path) {
        // Only the file name is searched, so a folder named PITCH_FULL does not count.
        return QFileInfo(path).fileName().contains(QLatin1String("PITCH_FULL"));
    };
    const QString title = QStringLiteral("PITCH_FULL has been specified");
    // The checks run in order, and the first failure is reported. A PITCH_FULL first path needs an
    // empty second path, the sensor text "Overlap 2-sec" and the coordinate text "B-field
    // aligned". A PITCH_FULL second path fails on its own, whatever the first path holds.
    if (isPitchFull(orlix1)) {
        if (!orlix2.isEmpty()) return {title, QStringLiteral("Cannot use data from two files")};
        if (sensor != QLatin1String("Overlap 2-sec")) return {title, QStringLiteral("Invalid sensor combination")};
        if (coord != QLatin1String("B-field aligned")) return {title, QStringLiteral("Invalid coordinate system")};
    }
    if (isPitchFull(orlix2)) return {title, QStringLiteral("Cannot use data from two files")};
    return {};
}

bool writeSettingsFile(const QString& path, const QByteArray& data, QString* why) {
    const QFileInfo chosen(path);
    QString target = path;
    if (chosen.isSymLink()) {
        // Keep the link: replace the file it points to, not the link itself.
        target = chosen.exists() ? chosen.canonicalFilePath() : chosen.symLinkTarget();
    }
    const QFileInfo info(target);
    // Only an existing target is checked here; a missing file is left for QSaveFile to create.
    if (info.exists() && (info.isDir() || !info.isWritable())) {
        *why = info.isDir() ? QStringLiteral("%1 is a folder").arg(target)
                            : QStringLiteral("%1 may not be written").arg(target);
        return false;
    }
    // QSaveFile writes to a temporary file and renames it over the target only on commit, so a
    // failed write leaves the old file whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    // A short write counts as a failure. cancelWriting then makes the temporary file be discarded
    // instead of committed.
    if (file.write(data) != data.size()) {
        *why = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}
