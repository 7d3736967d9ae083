/*
 * Turns a batch command line, or a settings file named after "-run", into one BatchSettings,
 * checks every input and the output path, runs one engine calculation and prints its warnings and
 * errors on standard error. prepareBatch fills the settings either from the options and file
 * arguments, classifying each file with the file-type function, or from readSettings. It then
 * picks the output name and refuses an output that is an input or cannot be written.
 * checkInputFiles then opens each input in use. runBatch calls these in that order, hands the
 * settings to run_calc, and turns the returned status and gap counts into lines through gapReport
 * and statusText.
 */
#include "batch.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "handler.h"
#include "misc.h"
#include "outputcleanup.h"
#include "quickcheckfiletype.h"
#include "readfile.h"
#include "vodozirizora.h"

namespace {

// The classifier prepareBatch uses when its caller passes none; wrapping quickCheckFileType gives
// it the FileTypeFunction signature.
int defaultFileType(const QByteArray& path) { return quickCheckFileType(path); }

// A path as text for a message (its bytes are kept for every use of the file itself).
QString shown(const QByteArray& path) { return QString::fromLocal8Bit(path); }

// Compares the last four bytes without regard to case, so "RUN.CDF" counts, while a path shorter
// than four bytes never does.
bool hasDataSuffix(const QByteArray& path) {
    const QByteArray tail = path.right(4).toLower();
    return tail == ".cef" || tail == ".cdf";
}

// Why an input file cannot be used: it does not open, is no regular file, cannot be read, or
// is no readable CEF or CDF file. Empty when it can be read.
QString inputProblem(const QByteArray& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer, and the fstat below then
    // refuses it. The one-byte read reports read errors that open alone does not. An empty regular
    // file reads 0 bytes, which is no error here.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("cannot open \"%1\": %2").arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    QString problem;
    char byte = 0;
    if (::fstat(fd, &st) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        problem = QStringLiteral("it is a folder");
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("it is not a regular file (a FIFO, a device or a socket)");
    else if (::read(fd, &byte, 1) < 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    // Only names ending in .cef or .cdf are opened with ReadFile. Any result other than 100 from
    // openNative or readHeader marks the file as unreadable.
    if (problem.isEmpty() && hasDataSuffix(path)) {
        ReadFile reader;
        if (reader.openNative(path) != 100 || reader.readHeader() != 100)
            problem = path.right(4).toLower() == ".cdf" ? QStringLiteral("it is not a readable CDF file")
                                                        : QStringLiteral("it is not a readable CEF file");
        reader.close();
    }
    // For example, a folder named "a.cef" gives: cannot read "a.cef": it is a folder.
    return problem.isEmpty() ? QString() : QStringLiteral("cannot read \"%1\": %2").arg(shown(path), problem);
}

// Same file: by device and inode when both exist, else by the absolute, cleaned path.
bool sameFile(const QByteArray& a, const QByteArray& b) {
    // stat follows symbolic links, so a link to an input compares equal to that input. The path
    // comparison is reached when either file is missing, as for an output that does not exist yet.
    struct stat sa {}, sb {};
    if (::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(QFile::decodeName(a)).absoluteFilePath() == QFileInfo(QFile::decodeName(b)).absoluteFilePath();
}

// An existing regular output file that may not be written is refused, as a plain open would
// (renaming the finished file over it would ignore its permissions).
QString outputProblem(const QByteArray& path) {
    struct stat st {};
    // A missing path or a non-regular one gives no problem here. Only an existing regular file is
    // probed, and opening it without O_CREAT or O_TRUNC leaves its content untouched.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return QStringLiteral("cannot write the output file \"%1\": %2")
        .arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
}

// A number for an option: the whole text (blanks around it allowed) must be a finite decimal
// number; "nan" and "inf" would turn every moment into fill while the run reports success.
bool parseNumber(const QByteArray& text, double* value) {
    bool ok = false;
    const double v = QString::fromLocal8Bit(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Type codes 0, 1 and 20 count as instrument files; prepareBatch marks two-sensor data only for
// 20.
bool isInstrumentType(int t) { return t == 0 || t == 1 || t == 20; }

// Coordinate systems whose rotation needs the spin axis: GSE, GSM, SR2 and ISR2 always, the
// field-aligned frame with one-sensor data (its field comes in GSE).
bool needsSpinAxis(int coord, bool twoSensorData) {
    // For example, coordinate code 3 needs the spin axis when twoSensorData is false but not when
    // it is true. Codes 0 and 1 never need it.
    return coord == 2 || coord == 4 || coord == 5 || coord == 6 || (coord == 3 && !twoSensorData);
}

// Converts a settings-file number text as a single-precision number; a text that is not a
// finite number gives 0, and the not-set marker keeps the batch default.
double settingsNumber(const QString& text, double fallback) {
    // The marker survives only when the file left the attribute out, because the parser's
    // constructor presets these members to it. Going through float changes values: "0.1" becomes
    // about 0.10000000149.
    if (isNotSetText(text)) return fallback;
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(v) ? static_cast<double>(v) : 0.0;
}

// For the integer restriction states, which the parser presets to the marker when the file is
// silent.
int settingsState(int value, int fallback) { return value == kNotSetMarker ? fallback : value; }

// Overwrites in `s` every field a settings file can name and returns an error text, or empty on
// success. The parser's data and time members are not read here. Paths are not classified by file
// type, so checkInputFiles is the first check made on them.
QString readSettings(const QByteArray& path, BatchSettings& s) {
    // Only a regular file: a folder does not open as one, and a FIFO would wait forever.
    QFile file;
    // AutoCloseHandle gives the descriptor to `file`, so file.close closes it. On the failure path
    // `file` never took it, so it is closed by hand.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        return statusText(-30);
    }
    VodozirizoraParser parser;
    const bool wellFormed = parser.parse(&file);
    file.close();
    // A file cut short or damaged would run without what follows the error.
    if (!wellFormed)
        return QStringLiteral("the settings file \"%1\" is not well-formed XML (line %2: %3)")
            .arg(shown(path))
            .arg(parser.errorLine)
            .arg(parser.errorText);

    // The paths are kept as local 8-bit bytes through QFile::encodeName, the form in which
    // command-line paths are held.
    s.fileOrlix[0] = QFile::encodeName(parser.fileOrlix1);
    s.fileOrlix[1] = QFile::encodeName(parser.fileOrlix2);
    s.fileScPot = QFile::encodeName(parser.filePotential);
    s.fileGSE = QFile::encodeName(parser.fileAuxGSE);
    s.fileB = QFile::encodeName(parser.fileFGM);
    s.useOrlix1 = !parser.fileOrlix1.isEmpty();
    s.useOrlix2 = !parser.fileOrlix2.isEmpty();
    // The potential file is used only when the correction is switched on, as in the window.
    s.useScPot = !parser.filePotential.isEmpty() && potentialCorrectionOn(parser.onoff);
    s.useGSE = !parser.fileAuxGSE.isEmpty();
    s.useB = !parser.fileFGM.isEmpty();

    s.potentialOffset1 = settingsNumber(parser.potOffset1, 0.0);
    s.potentialOffset2 = settingsNumber(parser.potOffset2, 0.0);
    // Copied as is: a file without the attribute leaves the parser's 0, while the command-line
    // default is 1.
    s.iPotentialOffset2units = parser.potOffset2units;

    // An empty text means the file does not choose; a text the code tables do not know fails.
    if (!parser.setupSensor.isEmpty()) {
        // The Latin-1 and UTF-8 forms match only for pure ASCII text, so a name with any non-ASCII
        // character is refused even when its Latin-1 bytes matched a table entry.
        s.iSensorCombination = getSensorCombination(parser.setupSensor.toLatin1().constData());
        if (s.iSensorCombination == -100 || parser.setupSensor.toLatin1() != parser.setupSensor.toUtf8())
            return QStringLiteral("invalid sensor combination");
    }
    if (!parser.setupCoord.isEmpty()) {
        s.iCoordinateSystem = getCoordinateSystem(parser.setupCoord.toLatin1().constData());
        if (s.iCoordinateSystem == -100 || parser.setupCoord.toLatin1() != parser.setupCoord.toUtf8())
            return QStringLiteral("invalid coordinate system");
    }

    // Any nonzero integer switches a filter on, a hand-edited -1 included. A missing attribute or
    // a non-integer text reads as 0, which is off.
    s.filterQuality = parser.filterQua != 0;
    s.filterEFW = parser.filterEFW != 0;
    s.filterWHI = parser.filterWHI != 0;
    s.filterStats = parser.filterSta != 0;
    s.filterDataStream = parser.filterDS != 0;

    // The state and type fall back to 0 when the file is silent. scp_type has no marker (its
    // parser default is 0), so it is copied directly.
    s.energyRestrictStatus = settingsState(parser.int_en_state, 0);
    s.energyRestrictScpType = parser.int_en_scp_type;
    s.energyRestrictType = settingsState(parser.int_en_type, 0);
    s.energyRestrictLow = settingsNumber(parser.int_en_low, 0.0);
    s.energyRestrictHigh = settingsNumber(parser.int_en_high, 0.0);
    s.polarRestrictStatus = settingsState(parser.int_pl_state, 0);
    s.polarRestrictLow = settingsNumber(parser.int_pl_low, 0.0);
    s.polarRestrictHigh = settingsNumber(parser.int_pl_high, 0.0);

    // The file replaces the whole column set; a column whose attribute is missing stays off.
    sWML& w = s.myWML;
    w.n = parser.outInclN != 0;
    w.v = parser.outInclV != 0;
    w.q = parser.outInclQ != 0;
    w.h = parser.outInclH != 0;
    w.p = parser.outInclP != 0;
    w.t = parser.outInclT != 0;
    w.vpara = parser.outInclVpara != 0;
    w.vperp = parser.outInclVperp != 0;
    w.qpara = parser.outInclQpara != 0;
    w.qperp = parser.outInclQperp != 0;
    w.hpara = parser.outInclHpara != 0;
    w.hperp = parser.outInclHperp != 0;
    w.tpara = parser.outInclTpara != 0;
    w.tperp = parser.outInclTperp != 0;
    w.j = parser.outInclJ != 0;
    w.jpara = parser.outInclJpara != 0;
    w.jperp = parser.outInclJperp != 0;
    w.b = parser.outInclB != 0;
    w.scp = parser.outInclScP != 0;

    // For example, out_dir "/data" and mom_filename "m.cef" give "/data/m.cef". With neither
    // given, userFileOut keeps its earlier value, and prepareBatch then falls back to
    // "moments.cef".
    if (!parser.outputDir.isEmpty())
        s.userFileOut = QFile::encodeName(parser.outputDir + QLatin1Char('/') + parser.outputFile);
    else if (!parser.outputFile.isEmpty())
        s.userFileOut = QFile::encodeName(parser.outputFile);
    return {};
}

}  // namespace

QString prepareBatch(const QList<QByteArray>& args, BatchSettings& s, FileTypeFunction fileType) {
    if (!fileType) fileType = defaultFileType;
    // Settings mode needs exactly two arguments, "-run" and a name containing ".xml". Any other
    // use of "-run" goes through the option loop, where it is refused as an unknown file.
    s.runFromXML = args.size() == 2 && args[0] == "-run" && args[1].contains(".xml");

    if (s.runFromXML) {
        s.settingsFile = args[1];
    } else {
        // Options and files may come in any order. A later -s, -c, -o, -off1 or -off2 replaces an
        // earlier one.
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QByteArray& a = args[i];
            const bool hasValue = i + 1 < args.size();
            const auto needValue = [&]() { return QStringLiteral("option %1 needs a value").arg(QString::fromLocal8Bit(a)); };
            if (a == "-s") {
                if (!hasValue) return needValue();
                s.iSensorCombination = getSensorCombination(args[++i].constData());
                if (s.iSensorCombination == -100) return QStringLiteral("invalid sensor combination");
            } else if (a == "-c") {
                if (!hasValue) return needValue();
                s.iCoordinateSystem = getCoordinateSystem(args[++i].constData());
                if (s.iCoordinateSystem == -100) return QStringLiteral("invalid coordinate system");
            } else if (a == "-off1" || a == "-off2") {
                if (!hasValue) return needValue();
                double v = 0.0;
                // The number is checked before `i` moves on, so the error quotes the bad argument.
                if (!parseNumber(args[i + 1], &v))
                    return QStringLiteral("option %1 needs a number, not \"%2\"")
                        .arg(QString::fromLocal8Bit(a), QString::fromLocal8Bit(args[i + 1]));
                ++i;
                if (a == "-off1") {
                    s.potentialOffset1 = v;
                } else {
                    s.potentialOffset2 = v;
                    // An optional unit word may follow -off2: "-off2 1.5 bins" sets units 0 and
                    // "-off2 1.5 eV" sets 1. Any other next argument is left for the next turn,
                    // and the units keep their earlier value.
                    if (i + 1 < args.size() && (args[i + 1] == "bins" || args[i + 1] == "eV"))
                        s.iPotentialOffset2units = args[++i] == "bins" ? 0 : 1;
                }
            } else if (a == "-o") {
                if (!hasValue) return needValue();
                s.fileOut = args[++i];
                s.userSpecifiedOutFile = true;
            } else {
                // Each argument that is not an option is classified here. Types 0, 1 and 20 are
                // instrument files, 100 and 101 potential, 102 field and 104 spin axis.
                const int type = fileType(a);
                // A second file for a role that takes one is refused rather than silently kept.
                const auto once = [&](bool& use, QByteArray& file, const char* role) -> QString {
                    if (use)
                        return QStringLiteral("two %1 files given: \"%2\" and \"%3\"")
                            .arg(QLatin1String(role), shown(file), shown(a));
                    use = true;
                    file = a;
                    return {};
                };
                QString twice;
                if (isInstrumentType(type)) {
                    // A third instrument file still raises iNumOrlix without being stored past the
                    // array, so the count check after the loop refuses it.
                    if (s.iNumOrlix < 2) s.fileOrlix[s.iNumOrlix] = a;
                    ++s.iNumOrlix;
                    if (type == 20) s.twoSensorData = true;
                } else if (type == 100 || type == 101) {
                    twice = once(s.useScPot, s.fileScPot, "spacecraft-potential");
                } else if (type == 102) {
                    twice = once(s.useB, s.fileB, "magnetic-field");
                } else if (type == 104) {
                    twice = once(s.useGSE, s.fileGSE, "spin-axis");
                } else {
                    // A name of a data file that cannot be read says why.
                    if (hasDataSuffix(a)) {
                        const QString problem = inputProblem(a);
                        if (!problem.isEmpty()) return problem;
                    }
                    return QStringLiteral("\"%1\" is neither an option nor a data file of an accepted type")
                        .arg(shown(a));
                }
                if (!twice.isEmpty()) return twice;
            }
        }
        // For example, zero or three instrument files fail here.
        if (s.iNumOrlix != 1 && s.iNumOrlix != 2)
            return QStringLiteral("must specify either 1 or 2 ORLIX data files");
        s.useOrlix1 = true;
        s.useOrlix2 = s.iNumOrlix == 2;
        // This runs before two-sensor data forces code 3. So a chosen system that needs the axis
        // is refused without a spin-axis file even when a type-20 file is given.
        if (needsSpinAxis(s.iCoordinateSystem, s.twoSensorData) && !s.useGSE)
            return QStringLiteral("must specify a file containing GSE spin-axis angles");
        // Two-sensor data overrides any -s and -c with codes 12 and 3.
        if (s.twoSensorData) {
            s.iCoordinateSystem = 3;
            s.iSensorCombination = 12;
        }
        sWML& w = s.myWML;
        // Command-line runs always write the same columns: the reset clears every flag, then five
        // are switched on.
        w = sWML{};
        w.n = w.v = w.t = w.vpara = w.vperp = true;
    }

    if (s.runFromXML) {
        // Settings mode starts from the BatchSettings defaults; the file then overwrites the
        // fields it names.
        const QString err = readSettings(s.settingsFile, s);
        if (!err.isEmpty()) return err;
    }

    // Two instrument files give no sensor of their own: without a combination every spin
    // would be written as fill while the run reports success.
    if (s.useOrlix1 && s.useOrlix2 && s.iSensorCombination == -1)
        return QStringLiteral("must specify a sensor combination for two ORLIX data files");

    // -o wins over a path from a settings file. The fallback "moments.cef" is relative to the
    // working directory.
    if (s.userSpecifiedOutFile)
        s.userFileOut = s.fileOut;
    else if (s.userFileOut.isEmpty())
        s.userFileOut = "moments.cef";

    // Never let the moments file replace one of the inputs, the settings file included.
    const QByteArray* inputs[] = {&s.fileOrlix[0], &s.fileOrlix[1], &s.fileScPot,
                                  &s.fileGSE,      &s.fileB,        &s.settingsFile};
    // Paths of roles not in use are compared too, such as a potential file named while the
    // correction is off. The settings file is empty on the command line and skipped there.
    for (const QByteArray* in : inputs)
        if (!in->isEmpty() && sameFile(*in, s.userFileOut))
            return QStringLiteral("the output file \"%1\" is one of the input files").arg(shown(s.userFileOut));
    // The last check: empty when the output does not exist yet or may be written.
    return outputProblem(s.userFileOut);
}

// Reports only the first failing input, in the order listed; roles not in use are skipped.
QString checkInputFiles(const BatchSettings& s) {
    const std::pair<bool, const QByteArray*> named[] = {{s.useOrlix1, &s.fileOrlix[0]},
                                                        {s.useOrlix2, &s.fileOrlix[1]},
                                                        {s.useScPot, &s.fileScPot},
                                                        {s.useGSE, &s.fileGSE},
                                                        {s.useB, &s.fileB}};
    for (const auto& [use, file] : named) {
        if (!use) continue;
        const QString problem = inputProblem(*file);
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// Index i pairs files[i], kRoles[i] and gaps.input[i]. Field comes before spin axis here, unlike
// in BatchSettings, so callers must build `files` in this order.
QStringList gapReport(const RunGaps& gaps, const QByteArray (&files)[5]) {
    QStringList lines;
    static const char* const kRoles[5] = {"ORLIX data file", "ORLIX data file", "spacecraft potential file",
                                          "magnetic-field file", "spin-axis file"};
    for (int i = 0; i < 5; ++i) {
        const InputGaps& g = gaps.input[i];
        const QString role = QLatin1String(kRoles[i]);
        if (g.endedInsideRecord)
            lines << QStringLiteral("WARNING: the %1 \"%2\" ends inside a record after %3, before the end of "
                                    "its time span (%4); the run stopped there")
                         .arg(role, shown(files[i]), g.lastTime, g.spanEnd);
        if (g.skippedTimeTags > 0)
            lines << QStringLiteral("WARNING: %1 record(s) of the %2 \"%3\" skipped: their time tag is not a time")
                         .arg(g.skippedTimeTags)
                         .arg(role, shown(files[i]));
        if (g.fillRecords > 0) {
            // For example, firstFill and lastFill both "T" give "the record at T"; different ends
            // give a range.
            const QString where = g.firstFill == g.lastFill
                                      ? QStringLiteral("the record at %1").arg(g.firstFill)
                                      : QStringLiteral("the records from %1 to %2").arg(g.firstFill, g.lastFill);
            lines << QStringLiteral("WARNING: %1 of %2 records hold fill values: the %3 \"%4\" has no value for %5")
                         .arg(g.fillRecords)
                         .arg(gaps.records)
                         .arg(role, shown(files[i]), where);
        }
    }
    return lines;
}

int runBatch(int argc, char** argv) {
    QList<QByteArray> args;
    // argv[0], the program name, is left out because prepareBatch expects only the arguments after
    // it.
    for (int i = 1; i < argc; ++i) args.append(QByteArray(argv[i]));

    BatchSettings s;
    QString err = prepareBatch(args, s);
    // checkInputFiles runs only after prepareBatch succeeds, so only the first error is printed.
    if (err.isEmpty()) err = checkInputFiles(s);
    if (!err.isEmpty()) {
        std::fprintf(stderr, "ERROR: %s\n", err.toLocal8Bit().constData());
        std::fflush(stderr);
        return 1;
    }

    // Installed only after every check has passed, right before the engine may create the output.
    installOutputCleanupHandlers();
    const QByteArray none;
    // A role not in use passes the empty array's text instead of its stored path, so the engine
    // gets "" for it.
    const auto path = [&](bool use, const QByteArray& p) { return use ? p.constData() : none.constData(); };
    int numRecords = 0;
    int status = 0;
    RunGaps gaps;
    {
        VodozIrizora engine(nullptr);
        sPML myPML;
        status = engine.run_calc(0, s.useOrlix1, s.useOrlix2, s.useScPot, s.useB, s.useGSE,
                                 path(s.useOrlix1, s.fileOrlix[0]), path(s.useOrlix2, s.fileOrlix[1]),
                                 path(s.useScPot, s.fileScPot), path(s.useGSE, s.fileGSE),
                                 path(s.useB, s.fileB), s.iSensorCombination, s.iCoordinateSystem,
                                 s.myWML, myPML, s.potentialOffset1, s.potentialOffset2,
                                 s.iPotentialOffset2units, s.energyRestrictStatus,
                                 s.energyRestrictScpType, s.energyRestrictType, s.energyRestrictLow,
                                 s.energyRestrictHigh, s.polarRestrictStatus, s.polarRestrictLow,
                                 s.polarRestrictHigh, s.filterQuality, s.filterEFW, s.filterWHI,
                                 s.filterStats, s.filterDataStream, s.userFileOut.constData(),
                                 &numRecords, false);
        gaps = engine.gaps();
    }
    // Flushing standard output first keeps the engine's output lines ahead of the lines below when
    // both streams go to one terminal.
    std::fflush(stdout);
    // A run without a moment (-22) says what its inputs lacked before its error.
    if (status == 100 || status == -22) {
        const QByteArray files[5] = {path(s.useOrlix1, s.fileOrlix[0]), path(s.useOrlix2, s.fileOrlix[1]),
                                     path(s.useScPot, s.fileScPot), path(s.useB, s.fileB),
                                     path(s.useGSE, s.fileGSE)};
        for (const QString& line : gapReport(gaps, files))
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    // Only status 100 gives exit code 0.
    if (status != 100) {
        std::fprintf(stderr, "ERROR: %s\n", statusText(status).toLocal8Bit().constData());
        std::fflush(stderr);
        return 1;
    }
    return 0;
}
