#pragma once
// Plain values behind the window's settings file, and the checks the window makes before it
// starts a job. Nothing here touches a widget, so each piece can be tested on its own.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class VodozirizoraParser;

// The program's version text, written into settings files and the window title.
inline constexpr char kProgramVersion[] = "0.7.4.6";

// Everything a settings file holds, in the form in which the file holds it.
struct SettingsValues {
    struct Time {
        int year = 2000, month = 1, day = 1, doy = 1;
        QString time = QStringLiteral("00:00:00");
    };
    Time begin, end;
    // Download tab choices: index of the current item (-1 for none).
    int dataScn = 0, dataOrlix1 = 0, dataOrlix2 = 10, dataPotential = 0, dataAuxGSE = 0, dataMagField = 0;
    QString fileOrlix1, fileOrlix2, filePotential, fileAuxGSE, fileMagField;
    QString sensor = QStringLiteral("TIRU"), coord = QStringLiteral("GSE");
    QString offset1 = QStringLiteral("1.0"), offset2 = QStringLiteral("0");
    int offset2Units = 0;
    bool potentialOn = true;
    QString outDir, outFile = QStringLiteral("moments.cef");
    // Output switches in the file's order: n v q h vpara vperp qpara qperp hpara hperp p t tpara
    // tperp j jpara jperp b scp.
    bool includes[19] = {true, true, false, false, false, false, false, false, false, false,
                         false, true, false, false, false, false, false, false, false};
    // Filters in the file's order: quality WHI EFW stats datastream.
    bool filters[5] = {};
    bool energyOn = false, energyScpType = false, energyExact = false;
    QString energyLow, energyHigh;
    bool polarOn = false;
    QString polarLow, polarHigh;
};

// Attribute names of the "includes" and "filters" elements, in the order of the arrays above.
extern const char* const kIncludeNames[19];
extern const char* const kFilterNames[5];

// The settings file's text (UTF-8): document type, root element and its twelve children, one per
// line with an indent of one blank, every line ending in a line feed.
QByteArray settingsFileText(const SettingsValues& v);

// Empty when `data` is a well-formed settings document (root element "vodozirizora"), else the
// reason it is not one.
QString settingsDocumentProblem(const QByteArray& data);

// What a load applies, read from the parser's members. Rows that the file may leave unset are
// empty optionals; the others are always applied.
struct SettingsLoad {
    SettingsValues values;  // date, data, files, output, switches, units, texts of the set-up
    bool potentialOn = false;
    std::optional<QString> offset1, offset2, energyLow, energyHigh, polarLow, polarHigh;
    std::optional<bool> energyOn, energyExact, energyScpType, polarOn;
};
SettingsLoad settingsLoadFromParser(const VodozirizoraParser& p);

// A number typed into an edit: blanks around it allowed, a point as decimal separator, finite.
std::optional<double> editNumber(const QString& text);

// One edit whose text a job uses as a number, named as the user sees it.
struct NumberField {
    QString name;
    QString text;
};
// The message box texts for the first field that holds no number, or an empty list.
QStringList numberProblem(const QList<NumberField>& fields);

// The checks of the two instrument paths and the set-up for a product holding both sensors
// ("PITCH_FULL" in the file name). The message box texts of the first failed check, or an
// empty list.
QStringList pitchFullProblem(const QString& orlix1, const QString& orlix2, const QString& sensor,
                             const QString& coord);

// Writes `data` to `path` completely under a temporary name and puts it in place only when
// complete. A path that is a symbolic link is written through to the link's target; an existing
// file the user may not write is refused. Returns false with the reason in *why.
bool writeSettingsFile(const QString& path, const QByteArray& data, QString* why);
