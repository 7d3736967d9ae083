/*
 * Copies attribute values from the start tags of a settings document into parser members through a
 * fixed table of element and attribute names. parse reads the whole device into a QXmlStreamReader
 * and calls startElement for each start tag. startElement looks each attribute up in kTargets and
 * writes its value through a member pointer, either as text or as an integer. Nesting is ignored,
 * so an attribute is recognised by its element's name alone, and a later tag overwrites what an
 * earlier one set.
 */
#include "handler.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {

using P = VodozirizoraParser;

// One recognised attribute of an element: it fills either a text member or an integer member.
struct AttrTarget {
    const char* element;
    const char* name;
    QString P::*text;
    int P::*integer;
};

constexpr AttrTarget T(const char* e, const char* n, QString P::*m) { return {e, n, m, nullptr}; }
constexpr AttrTarget I(const char* e, const char* n, int P::*m) { return {e, n, nullptr, m}; }

// The lookup scans this table from the start for every attribute and stops at the first entry that
// matches both names.
const AttrTarget kTargets[] = {
    T("files", "orlix1", &P::fileOrlix1), T("files", "orlix2", &P::fileOrlix2),
    T("files", "potential", &P::filePotential), T("files", "auxGSE", &P::fileAuxGSE),
    T("files", "fgmB", &P::fileFGM),
    T("setup", "sensor", &P::setupSensor), T("setup", "coord", &P::setupCoord),
    T("pot_corr", "offset1", &P::potOffset1), T("pot_corr", "offset2", &P::potOffset2),
    I("pot_corr", "units", &P::potOffset2units), I("pot_corr", "onoff", &P::onoff),
    T("output", "out_dir", &P::outputDir), T("output", "mom_filename", &P::outputFile),
    I("includes", "n", &P::outInclN), I("includes", "v", &P::outInclV),
    I("includes", "t", &P::outInclT), I("includes", "q", &P::outInclQ),
    I("includes", "h", &P::outInclH), I("includes", "p", &P::outInclP),
    I("includes", "vpara", &P::outInclVpara), I("includes", "vperp", &P::outInclVperp),
    I("includes", "qpara", &P::outInclQpara), I("includes", "qperp", &P::outInclQperp),
    I("includes", "hpara", &P::outInclHpara), I("includes", "hperp", &P::outInclHperp),
    I("includes", "tpara", &P::outInclTpara), I("includes", "tperp", &P::outInclTperp),
    I("includes", "j", &P::outInclJ), I("includes", "jpara", &P::outInclJpara),
    I("includes", "jperp", &P::outInclJperp), I("includes", "b", &P::outInclB),
    I("includes", "scp", &P::outInclScP),
    I("filters", "quality", &P::filterQua), I("filters", "WHI", &P::filterWHI),
    I("filters", "EFW", &P::filterEFW), I("filters", "stats", &P::filterSta),
    I("filters", "datastream", &P::filterDS),
    T("res_int_en", "low", &P::int_en_low), T("res_int_en", "high", &P::int_en_high),
    I("res_int_en", "type", &P::int_en_type), I("res_int_en", "state", &P::int_en_state),
    I("res_int_en", "scp_type", &P::int_en_scp_type),
    T("res_int_pl", "low", &P::int_pl_low), T("res_int_pl", "high", &P::int_pl_high),
    I("res_int_pl", "state", &P::int_pl_state),
    I("data", "scn", &P::dataD_SCN), I("data", "orlix1", &P::dataD_ORLIX1),
    I("data", "orlix2", &P::dataD_ORLIX2), I("data", "potential", &P::dataD_POT),
    I("data", "auxGSE", &P::dataD_AUX), I("data", "fgmB", &P::dataD_FGM),
    I("begin_time", "year", &P::yearBegin), I("begin_time", "doy", &P::doyBegin),
    I("begin_time", "day", &P::dayBegin), I("begin_time", "month", &P::monthBegin),
    T("begin_time", "time", &P::timeBegin),
    I("end_time", "year", &P::yearEnd), I("end_time", "doy", &P::doyEnd),
    I("end_time", "day", &P::dayEnd), I("end_time", "month", &P::monthEnd),
    T("end_time", "time", &P::timeEnd),
};

}  // namespace

// These six text members start at the marker, so isNotSetText can tell an attribute the file left
// out from any value it gives.
VodozirizoraParser::VodozirizoraParser()
    : potOffset1(QStringLiteral("-123456789")),
      potOffset2(QStringLiteral("-123456789")),
      int_en_low(QStringLiteral("-123456789")),
      int_en_high(QStringLiteral("-123456789")),
      int_pl_low(QStringLiteral("-123456789")),
      int_pl_high(QStringLiteral("-123456789")) {}

bool VodozirizoraParser::parse(QIODevice* device) {
    // The whole file first: a settings file is small, and a device that fails to deliver then
    // ends the document (as an error) instead of leaving the reader waiting for more.
    QXmlStreamReader xml(device->readAll());
    // After an error, atEnd becomes true, so the loop ends. Tags read before the error have
    // already been stored.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            startElement(xml.qualifiedName().toString(), xml.attributes());
    }
    if (!xml.hasError()) return true;
    errorLine = xml.lineNumber();
    errorText = xml.errorString();
    return false;
}

bool VodozirizoraParser::startElement(const QString& name, const QXmlStreamAttributes& attrs) {
    for (const QXmlStreamAttribute& a : attrs) {
        // The element is matched by its qualified name, so a prefixed "x:files" is not recognised,
        // while attributes are matched by local name.
        const QStringView local = a.name();  // without any namespace prefix
        for (const AttrTarget& t : kTargets) {
            if (name != QLatin1String(t.element) || local != QLatin1String(t.name)) continue;
            if (t.text)
                this->*t.text = a.value().toString();
            else
                this->*t.integer = a.value().toString().toInt();  // 0 when not an integer
            break;
        }
    }
    return true;
}

bool isNotSetText(const QString& text) {
    bool ok = false;
    // For example, "-123456789" is the marker, while "-123456789.0" is not, since it fails as an
    // integer.
    return text.toInt(&ok, 10) == kNotSetMarker && ok;
}
