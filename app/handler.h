#pragma once
// Reader of a settings file ("vodozirizora" XML document): copies the attributes it recognises
// into plain public members and checks nothing else. Values the file leaves out keep their
// initial values; nine members start at the not-set marker so that callers can tell them apart.
#include <QString>

class QIODevice;
class QXmlStreamAttributes;

inline constexpr int kNotSetMarker = -123456789;

class VodozirizoraParser {
public:
    VodozirizoraParser();

    // Reads the whole document from an open device. Stops at the first XML error and keeps
    // what was read before it; the result is false then, with the error's line and text below.
    bool parse(QIODevice* device);

    // Called for every start tag (and empty-element tag): stores the recognised attributes.
    bool startElement(const QString& name, const QXmlStreamAttributes& attrs);

    QString fileOrlix1;
    QString fileOrlix2;
    QString filePotential;
    QString fileAuxGSE;
    QString fileFGM;
    QString setupSensor;
    QString setupCoord;
    QString potOffset1;
    QString potOffset2;
    int potOffset2units = 0;
    int filterQua = 0;
    int filterWHI = 0;
    int filterEFW = 0;
    int filterSta = 0;
    int filterDS = 0;
    QString outputDir;
    QString outputFile;
    int outInclN = 0;
    int outInclV = 0;
    int outInclQ = 0;
    int outInclH = 0;
    int outInclP = 0;
    int outInclT = 0;
    int outInclVpara = 0;
    int outInclVperp = 0;
    int outInclQpara = 0;
    int outInclQperp = 0;
    int outInclHpara = 0;
    int outInclHperp = 0;
    int outInclTpara = 0;
    int outInclTperp = 0;
    int outInclJ = 0;
    int outInclJpara = 0;
    int outInclJperp = 0;
    int outInclScP = 0;
    int outInclB = 0;
    int onoff = 0;
    QString int_en_low;
    QString int_en_high;
    int int_en_state = kNotSetMarker;
    int int_en_type = kNotSetMarker;
    int int_en_scp_type = 0;
    QString int_pl_low;
    QString int_pl_high;
    int int_pl_state = kNotSetMarker;
    int dataD_SCN = 0;
    int dataD_ORLIX1 = 0;
    int dataD_ORLIX2 = 0;
    int dataD_POT = 0;
    int dataD_AUX = 0;
    int dataD_FGM = 0;
    QString timeBegin;
    QString timeEnd;
    int yearBegin = 0;
    int yearEnd = 0;
    int doyBegin = 0;
    int doyEnd = 0;
    int dayBegin = 0;
    int dayEnd = 0;
    int monthBegin = 0;
    int monthEnd = 0;

    // After a parse that failed: line (from 1) and description of the XML error.
    qint64 errorLine = 0;
    QString errorText;
};

// The one rule for the potential-correction switch `onoff` of a settings file: 1 is on, any
// other value (0, or a hand-edited 2 or -1) is off.
inline bool potentialCorrectionOn(int onoff) { return onoff == 1; }

// True when a text member still holds the not-set marker (its text read as a base-10 integer).
bool isNotSetText(const QString& text);
