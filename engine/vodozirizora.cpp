#include "vodozirizora.h"

#include <QFile>

#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "getlocations.h"
#include "loaders.h"
#include "misc.h"
#include "orlixdata.h"
#include "outputcleanup.h"
#include "potential.h"
#include "readfile.h"
#include "timeutil.h"
#include "writecef.h"

namespace {

constexpr double kOneSecond = 1.1574074074074073e-05;  // days
constexpr float kFillF = -3.4e38f;
constexpr double kFillD = -3.4e38;
constexpr double kValid = 3e38;
constexpr int kMaxAzi = 64;

bool validValue(double v) { return std::fabs(v) < kValid; }

// FILLVAL text as a float: a text that is not wholly a decimal number (blanks around it aside)
// gives 0.
float fillFromText(const QString& text) {
    const QByteArray b = text.trimmed().toLatin1();
    const char* first = b.constData();
    const char* last = first + b.size();
    if (first != last && *first == '+') ++first;
    float v = 0.0f;
    const auto r = fast_float::from_chars(first, last, v);
    return r.ec == std::errc() && r.ptr == last ? v : 0.0f;
}

// A double truncated toward zero to int; values beyond the int range saturate, NaN gives `nan`.
int truncToInt(double v, int nan) {
    if (std::isnan(v)) return nan;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One input file of the run: its reader, location table and classification.
struct Input {
    ReadFile reader;
    bool opened = false;
    int iWhat[kLocationSlots];
    int fileType = -1;
    int scn = -1;
    int sensors = -1;  // 30 one sensor, 31 both sensors
    QString begin, end, datasetId, timeDate;

    Input() { clearLocations(iWhat); }
    ~Input() { close(); }
    void close() {
        if (opened) reader.close();
        opened = false;
    }
    int open(const char* path) {
        const int r = reader.openNative(QByteArray(path ? path : ""));
        opened = r == 100;
        return r;
    }
    int slot(int k) const { return iWhat[k]; }
    // Moves to the next record whose time tag is a time; records whose tag is not (a damaged
    // or spliced file) are skipped and counted. The reader's status when no record is left.
    int next() {
        QString tag;
        for (;;) {
            const int r = reader.readRecord(true);
            if (r != 100) return r;
            if (reader.getDataEpoch(iWhat[0], &tag) == 100 && qTimeToDec(tag) != kBadDecimalDay) {
                timeDate = tag;
                return 100;
            }
            ++badTimeTags;
        }
    }
    bool advance() { return next() == 100; }
    double time() const { return qTimeToDec(timeDate); }

    int badTimeTags = 0;
};

// Same file on disk (both exist and share device and inode).
bool sameFile(const char* a, const char* b) {
    struct stat sa {}, sb {};
    return a && b && ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The potential file seen as a forward sequence of samples.
class FilePotentialCursor : public PotentialCursor {
public:
    FilePotentialCursor(Input& in, float fill) : in_(in), fill_(fill) {}
    void start(bool hasRecord) { has_ = hasRecord; }
    bool hasCurrent() const override { return has_; }
    double currentTime() override { return qTimeToDec(in_.timeDate); }
    double currentValue() override {
        float v = 0.0f;
        if (readBounded(&in_.reader, in_.slot(13), &v, 1) != 100) return kFillD;
        if (v == fill_) return kFillD;
        return static_cast<double>(v);
    }
    bool advance() override {
        if (!in_.advance()) {
            has_ = false;  // the last sample has been taken; nothing more arrives
            return false;
        }
        return true;
    }

private:
    Input& in_;
    float fill_;
    bool has_ = false;
};

// Values of one sensor as the instrument records describe it.
struct SensorInfo {
    bool used = false;
    int size[3] = {0, 0, 0};  // azimuth, polar, energy bins
    int levels[2] = {0, 0};   // highest, lowest level
    int realBin = -1;
    int energyTableSize = -1;
    QString datasetId;
};

struct Statuses {
    int qua = -1, sta = -1, efw = -1, whi = -1, dse = -1, ecl = -1;
};

int regionCode(int sensorIndex) {
    if (sensorIndex == 0) return 1;  // TIRU
    if (sensorIndex == 1) return 0;  // KOVA
    return sensorIndex;
}

int combinedStatus(int tiru, int kova) {
    int s = 0;
    if (tiru > 0) s = tiru;
    if (kova > 0) s = kova;
    if (tiru < 0 && kova < 0) s = -1;
    return s;
}

int firstAsInt(Input& in, int slot, std::vector<float>& scratch) {
    const long long count = variableElementCount(&in.reader, in.slot(slot));
    if (count < 1 || count > 1'000'000) return -1;
    if (scratch.size() < static_cast<std::size_t>(count)) scratch.resize(static_cast<std::size_t>(count));
    if (in.reader.getDataValue(in.slot(slot), scratch.data()) != 100) return -1;
    return truncToInt(static_cast<double>(scratch[0]), -1);
}

Statuses readStatuses(Input& in, std::vector<float>& scratch) {
    Statuses s;
    s.qua = firstAsInt(in, 25, scratch);
    s.sta = firstAsInt(in, 18, scratch);
    s.efw = firstAsInt(in, 19, scratch);
    s.whi = firstAsInt(in, 20, scratch);
    s.dse = firstAsInt(in, 21, scratch);
    s.ecl = firstAsInt(in, 48, scratch);
    return s;
}

// Half interval of the current spin-axis record (seconds), float or double as the file stores it.
float readHalfInterval(Input& g) {
    const int idx = g.slot(14);
    if (g.reader.getVariableType(idx) == 2) {
        float f = 0.0f;
        readBounded(&g.reader, idx, &f, 1);
        return f;
    }
    double d = 0.0;
    readBounded(&g.reader, idx, &d, 1);
    return static_cast<float>(d);
}

// Follows symbolic links from `path` to the name they end at (which may not exist yet).
QByteArray followLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (n <= 0 || n >= target.size()) return path;
        target.truncate(static_cast<qsizetype>(n));
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    return path;  // a loop of links: opening it fails later
}

// Where the moments file goes. A regular file (new or existing) is written under a hidden
// temporary name beside it and gets its own name only once it is complete; a symbolic link is
// written through to the file it names; a FIFO or a device is written directly.
class OutputTarget {
public:
    explicit OutputTarget(QByteArray finalPath) : final_(std::move(finalPath)) {}
    ~OutputTarget() { discard(); }

    // A descriptor to write to, -1 when the moments file cannot be written there.
    int open() {
        if (final_.isEmpty()) return -1;
        target_ = followLinks(final_);
        struct stat st {};
        bool exists = false;
        if (::stat(target_.constData(), &st) != 0) {
            if (errno != ENOENT) return -1;  // a loop of links, a folder that may not be searched
        } else {
            if (S_ISDIR(st.st_mode)) return -1;
            if (!S_ISREG(st.st_mode)) {
                direct_ = true;
                return ::open(target_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            }
            // An existing file that may not be written is refused, as a plain open would.
            const int probe = ::open(target_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (probe < 0) return -1;
            ::close(probe);
            exists = true;
        }
        // A short fixed name, so that it fits wherever the moments file's name fits.
        QByteArray name = target_.left(target_.lastIndexOf('/') + 1) + ".moments-XXXXXX";
        const int fd = createArmedTempFile(name);
        if (fd < 0) return -1;
        temp_ = name;
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = static_cast<mode_t>(0666 & ~mask);
        }
        ::fchmod(fd, mode);
        return fd;
    }

    // Gives the finished file its own name (replacing an older file of that name).
    bool commit() {
        if (direct_) return true;
        if (temp_.isEmpty()) return false;
        if (::rename(temp_.constData(), target_.constData()) != 0) return false;
        disarmOutputCleanup();
        temp_.clear();
        return true;
    }
    void discard() {
        if (temp_.isEmpty()) return;
        ::unlink(temp_.constData());
        disarmOutputCleanup();
        temp_.clear();
    }

private:
    QByteArray final_;
    QByteArray target_;
    QByteArray temp_;
    bool direct_ = false;
};

}  // namespace

VodozIrizora::VodozIrizora(QObject*) : QObject(nullptr) {}

VodozIrizora::~VodozIrizora() = default;

int VodozIrizora::run_calc(int /*guiOrNot*/, bool useOrlix1, bool useOrlix2, bool usePotential,
                           bool useMagField, bool useAuxGSE, const char* fileOrlix1,
                           const char* fileOrlix2, const char* filePotential, const char* fileAuxGSE,
                           const char* fileMagField, int sensorCombination, int coordinateSystem,
                           sWML WML, sPML /*PML*/, double potentialOffset1, double potentialOffset2,
                           int potentialOffset2units, int energyRestrictStatus,
                           int energyRestrictScpType, int energyRestrictType,
                           double energyRestrictLow, double energyRestrictHigh,
                           int polarRestrictStatus, double polarRestrictLow,
                           double polarRestrictHigh, bool filterQuality, bool filterEFW,
                           bool filterWHI, bool filterStats, bool filterDataStream,
                           const char* fileName, int* numRecordsReturned, bool guiOnOff) {
    // 1-2: the instrument files and the spin axis for the frames that rotate with it.
    if (!useOrlix1 && !useOrlix2) return -27;
    if ((coordinateSystem == 2 || coordinateSystem == 4 || coordinateSystem == 5 ||
         coordinateSystem == 6) &&
        !useAuxGSE)
        return -28;

    // 3: the run's state; every reader is closed when the run returns, whatever the path.
    auto runInputs = std::make_unique<Input[]>(5);
    Input& o1 = runInputs[0];
    Input& o2 = runInputs[1];
    Input& pot = runInputs[2];
    Input& mag = runInputs[3];
    Input& gse = runInputs[4];
    QString qObservatory;

    const auto openInstrument = [&](Input& in, const char* path, int openFail, bool second) -> int {
        if (in.open(path) != 100) return openFail;
        in.reader.readHeader();
        in.begin = in.reader.getTimeBegin();
        in.end = in.reader.getTimeEnd();
        in.datasetId = in.reader.getDATASET_ID();
        in.fileType = checkForFileType(in.datasetId);
        in.scn = returnSpacecraftNumber(in.datasetId);
        if (in.fileType == 0 || in.fileType == 1)
            in.sensors = 30;
        else if (in.fileType == 20)
            in.sensors = 31;
        else
            return -1;
        getOrlixLocations(&in.reader, in.iWhat);
        if (second && in.sensors == 31) return -36;
        const int unitsSlot = in.sensors == 31 ? 26 : 12;
        if (in.slot(unitsSlot) < 0 ||
            in.reader.getVariableUnits(in.slot(unitsSlot)) != QLatin1String("s^3/km^6"))
            return -2;
        qObservatory = in.reader.getGlobalAttr(QStringLiteral("OBSERVATORY"));
        return 100;
    };

    // 4-5: instrument files.
    if (useOrlix1) {
        const int r = openInstrument(o1, fileOrlix1, -17, false);
        if (r != 100) return r;
    }
    if (useOrlix2) {
        const int r = openInstrument(o2, fileOrlix2, -18, true);
        if (r != 100) return r;
    }
    // A first file with both sensors needs no second file, in either order.
    if (useOrlix1 && useOrlix2 && o1.sensors == 31) return -36;

    // 6-7: the sensor combination against the files.
    if (sensorCombination == 0 && o1.fileType != 0 && o2.fileType != 0) return -31;
    if (sensorCombination == 1 && o1.fileType != 1 && o2.fileType != 1) return -32;
    // Without a combination the single file decides: its sensor, or the pitch-angle
    // combination for a file that holds both sensors.
    if (sensorCombination == -1) {
        if (useOrlix1 && !useOrlix2) sensorCombination = o1.sensors == 31 ? 12 : o1.fileType;
        if (!useOrlix1 && useOrlix2) sensorCombination = o2.fileType;
    }
    // The field-aligned frame of one-sensor data needs the spin axis to bring the GSE field in,
    // and the field itself: without it every vector would be fill.
    const bool bothSensorsInOneFile = o1.sensors == 31;
    if (coordinateSystem == 3 && !bothSensorsInOneFile && !useAuxGSE) return -28;
    if (coordinateSystem == 3 && !bothSensorsInOneFile && !useMagField) return -29;

    const auto openOptional = [&](Input& in, const char* path, int openFail) -> bool {
        if (in.open(path) != 100) return false;
        in.reader.readHeader();
        in.begin = in.reader.getTimeBegin();
        in.end = in.reader.getTimeEnd();
        in.datasetId = in.reader.getDATASET_ID();
        if (in.datasetId.isEmpty()) in.datasetId = in.reader.getLOGICAL_SOURCE();
        in.fileType = checkForFileType(in.datasetId);
        in.scn = returnSpacecraftNumber(in.datasetId);
        (void)openFail;
        return true;
    };

    // 8-10: optional files.
    if (usePotential) {
        if (!openOptional(pot, filePotential, -19)) return -19;
        if (pot.fileType != 100 && pot.fileType != 101) return -3;
        getPotentialLocations(&pot.reader, pot.iWhat);
    }
    if (useMagField) {
        if (!openOptional(mag, fileMagField, -20)) return -20;
        if (mag.fileType != 102 && mag.fileType != 103) return -4;
        getMagFieldLocations(&mag.reader, mag.iWhat);
    }
    if (useAuxGSE) {
        if (!openOptional(gse, fileAuxGSE, -21)) return -21;
        if (gse.scn == -100 && gse.datasetId == QLatin1String("CL_SP_AUX")) gse.scn = o1.scn;
        if (gse.fileType != 104) return -5;
        getAuxGSELocations(&gse.reader, gse.iWhat);
    }

    // 11-14: cross-checks.
    if (useOrlix1 && useOrlix2 && o1.fileType == o2.fileType) return -6;
    if (useOrlix1 && useOrlix2 && o1.scn != o2.scn) return -23;
    if (useAuxGSE && useOrlix1 && gse.scn != o1.scn) return -26;
    if (useMagField && useOrlix1 && mag.scn != o1.scn) return -25;
    if (usePotential && pot.scn != (useOrlix1 ? o1.scn : o2.scn)) return -24;

    // 15: the run's time span.
    QString fileTimeSpanBegin, fileTimeSpanEnd;
    if (useOrlix1 && useOrlix2) {
        fileTimeSpanBegin = qTimeToDec(o1.begin) < qTimeToDec(o2.begin) ? o1.begin : o2.begin;
        fileTimeSpanEnd = qTimeToDec(o1.end) > qTimeToDec(o2.end) ? o1.end : o2.end;
    } else {
        const Input& only = useOrlix1 ? o1 : o2;
        fileTimeSpanBegin = only.begin;
        fileTimeSpanEnd = only.end;
    }

    // 16: the moments file's name, kept as the bytes it was given in.
    const QByteArray outNative(fileName ? fileName : "");
    const QString outMomentsFile = QFile::decodeName(outNative);

    // 17-18: first records and their time tags.
    Input* order[5] = {&o1, &o2, &pot, &mag, &gse};
    const bool useFlags[5] = {useOrlix1, useOrlix2, usePotential, useMagField, useAuxGSE};
    int firstRead[5] = {100, 100, 100, 100, 100};
    for (int i = 0; i < 5; ++i)
        if (useFlags[i]) firstRead[i] = order[i]->next();
    for (int i = 0; i < 5; ++i)
        if (firstRead[i] != 100) return -11 - i;

    // 19: validity interval of the first spin-axis record.
    double beginTimeAuxGSE = -1.0, endTimeAuxGSE = -1.0;
    if (useAuxGSE) {
        const float half = readHalfInterval(gse);
        getSpinStartEnd(gse.timeDate, half, half, &beginTimeAuxGSE, &endTimeAuxGSE);
    }

    // 20: fill values.
    float fillPotential = -1.0f, fillMagField = -1.0f, fillAuxGSE = -1.0f;
    if (usePotential) fillPotential = fillFromText(pot.reader.getVariableAttr(pot.slot(13), QStringLiteral("FILLVAL")));
    if (useMagField) fillMagField = fillFromText(mag.reader.getVariableAttr(mag.slot(15), QStringLiteral("FILLVAL")));
    if (useAuxGSE && o1.scn >= 1 && o1.scn <= 4)
        fillAuxGSE = fillFromText(gse.reader.getVariableAttr(gse.slot(2 * o1.scn - 1), QStringLiteral("FILLVAL")));

    // 21: the moments file must not be one of the inputs; the writer works on a temporary file
    // beside the moments file.
    {
        const char* paths[5] = {fileOrlix1, fileOrlix2, filePotential, fileMagField, fileAuxGSE};
        for (int i = 0; i < 5; ++i)
            if (useFlags[i] && sameFile(paths[i], outNative.constData())) return -16;
    }
    OutputTarget target(outNative);
    const int outFd = target.open();
    if (outFd < 0) return -16;
    WriteCef outMoments(coordinateSystem);
    if (outMoments.openFd(outFd) != 100) return -16;
    gaps_ = RunGaps{};

    // 22: header.
    const QString qFileName = outMomentsFile;
    outMoments.writeInitial();
    outMoments.writeFileName(qFileName);
    outMoments.writeMetaStatic();
    outMoments.writeObservatory(qObservatory);
    outMoments.writeExperiment();
    outMoments.writeGenerationDate();
    outMoments.writeMetaDatasetVersion();
    outMoments.writeMetaLogicalFileId(qFileName);
    outMoments.writeMetaVersionNumber(1);
    outMoments.writeMetaFileTimeSpan(fileTimeSpanBegin, fileTimeSpanEnd);
    outMoments.writeMetaMomentsSetup(o1.datasetId, o2.datasetId, sensorCombination);
    if (useOrlix1) outMoments.writeMetaFileUsed(QStringLiteral("INPUT_FILE_ORLIX_1"), QFile::decodeName(fileOrlix1));
    if (useOrlix2) outMoments.writeMetaFileUsed(QStringLiteral("INPUT_FILE_ORLIX_2"), QFile::decodeName(fileOrlix2));
    if (usePotential) outMoments.writeMetaFileUsed(QStringLiteral("INPUT_FILE_POTENTIAL"), QFile::decodeName(filePotential));
    if (useAuxGSE) outMoments.writeMetaFileUsed(QStringLiteral("INPUT_FILE_AUX_GSE"), QFile::decodeName(fileAuxGSE));
    if (useMagField) outMoments.writeMetaFileUsed(QStringLiteral("INPUT_FILE_MAG_FIELD"), QFile::decodeName(fileMagField));
    outMoments.writeMetaSetupPotential(potentialOffset1, potentialOffset2, potentialOffset2units, usePotential);
    outMoments.writeMetaSetupRestrInt(energyRestrictStatus, energyRestrictType, energyRestrictScpType,
                                      energyRestrictLow, energyRestrictHigh, polarRestrictStatus,
                                      polarRestrictLow, polarRestrictHigh);
    outMoments.writeTimeTagsMeta();
    outMoments.writeUsefulInfoHeader();
    if (WML.n) outMoments.writeDensityMeta();
    if (WML.v) outMoments.writeVelocityMeta();
    if (WML.vpara) outMoments.writeVelocityParaMeta();
    if (WML.vperp) outMoments.writeVelocityPerpMeta();
    if (WML.q) outMoments.writeEnergyFluxMeta();
    if (WML.qpara) outMoments.writeEnergyFluxParaMeta();
    if (WML.qperp) outMoments.writeEnergyFluxPerpMeta();
    if (WML.h) outMoments.writeHeatFluxMeta();
    if (WML.hpara) outMoments.writeHeatFluxParaMeta();
    if (WML.hperp) outMoments.writeHeatFluxPerpMeta();
    if (WML.p) outMoments.writePressureMeta();
    if (WML.t) outMoments.writeTempMeta();
    if (WML.tpara) outMoments.writeTempParaMeta();
    if (WML.tperp) outMoments.writeTempPerpMeta();
    if (WML.j) outMoments.writeCurrentMeta();
    if (WML.jpara) outMoments.writeCurrentParaMeta();
    if (WML.jperp) outMoments.writeCurrentPerpMeta();
    if (WML.b) outMoments.writeMagFieldMeta();
    if (WML.scp) outMoments.writePotentialMeta();
    outMoments.writeMetaStatusVariables();
    outMoments.beginData();

    // 23: the spin loop. Records that hold fill for want of an optional input's value are
    // counted per input; the field and the spin axis only where the output uses them.
    const bool fieldUsed = useMagField && useOrlix1 &&
                           (coordinateSystem == 3 || WML.b || WML.vpara || WML.vperp || WML.qpara ||
                            WML.qperp || WML.hpara || WML.hperp || WML.tpara || WML.tperp ||
                            WML.jpara || WML.jperp);
    const bool spinAxisUsed = useAuxGSE && useOrlix1 &&
                              (coordinateSystem == 2 || coordinateSystem == 4 || coordinateSystem == 5 ||
                               coordinateSystem == 6 || (coordinateSystem == 3 && !bothSensorsInOneFile));
    const auto countGaps = [&](const QString& when, bool potentialGap, bool fieldGap, bool spinAxisGap) {
        const bool gap[3] = {potentialGap, fieldGap, spinAxisGap};
        for (int k = 0; k < 3; ++k) {
            if (!gap[k]) continue;
            InputGaps& g = gaps_.input[2 + k];
            if (g.fillRecords++ == 0) g.firstFill = when;
            g.lastFill = when;
        }
    };
    PotentialList potlist;
    FilePotentialCursor potCursor(pot, fillPotential);
    potCursor.start(usePotential);
    const double spanBegin = qTimeToDec(fileTimeSpanBegin);
    const double spanEnd = qTimeToDec(fileTimeSpanEnd);
    float currentMagneticField[3] = {0.0f, 0.0f, 0.0f};
    float currentSpinAxisGseLat = -1.0f, currentSpinAxisGseLong = -1.0f;
    float angleTimeStampOrlix = -1.0f;
    int counter = 0;
    int currentProgress = 0;
    bool stillRunning = true;
    std::vector<float> scratch(64);
    Input& ref = useOrlix1 ? o1 : o2;
    float potBins[kMaxAzi];

    while (stillRunning) {
        bool calculateMoments = true;
        bool fatalError = false;

        // Pairing of the two instrument files within 1 s.
        if (useOrlix1 && useOrlix2) {
            double t1 = o1.time(), t2 = o2.time();
            if (t1 < t2) {
                while (t2 - t1 > kOneSecond) {
                    if (!o1.advance()) break;
                    t1 = o1.time();
                }
            } else if (t1 > t2) {
                while (t1 - t2 > kOneSecond) {
                    if (!o2.advance()) break;
                    t2 = o2.time();
                }
            }
            calculateMoments = std::fabs(t1 - t2) < kOneSecond;
        }

        // Progress, as percent of the input span, truncated toward zero.
        const double spinCentreTimeCurrent = qTimeToDec(ref.timeDate);
        if (spanEnd != spanBegin)
            currentProgress = truncToInt((spinCentreTimeCurrent - spanBegin) * 100.0 / (spanEnd - spanBegin), 0);
        else
            currentProgress = 0;
        emit progress(currentProgress);

        if (calculateMoments) {
            SensorInfo tiru, kova;
            int modeSensor1 = -1, modeSensor2 = -1;
            float deltaLower = 0.0f, deltaUpper = 0.0f;
            bool deltasRead = false;
            int padTimingMaster = -1;
            float aziBins[kMaxAzi] = {}, aziBinsLower[kMaxAzi] = {}, aziBinsUpper[kMaxAzi] = {};
            int aziCount = 0;

            const auto readDeltas = [&](Input& in) {
                float dl = 0.0f, du = 0.0f;
                const bool ok = readBounded(&in.reader, in.slot(1), &dl, 1) == 100 &&
                                readBounded(&in.reader, in.slot(2), &du, 1) == 100;
                if (ok) {
                    deltaLower = dl;
                    deltaUpper = du;
                }
                deltasRead = deltasRead || ok;
            };
            const auto readSingleSensor = [&](Input& in, int& modeSensor) {
                SensorInfo info;
                info.used = true;
                readBounded(&in.reader, in.slot(5), info.size, 3);
                readBounded(&in.reader, in.slot(8), info.levels, 2);
                readBounded(&in.reader, in.slot(6), &info.realBin, 1);
                readDeltas(in);
                int ms = -1;
                if (readBounded(&in.reader, in.slot(3), &ms, 1) == 100) modeSensor = ms;
                info.energyTableSize = in.reader.getVariableSize(in.slot(9), 0);
                info.datasetId = in.datasetId;
                if (modeSensor == 0)
                    tiru = info;
                else
                    kova = info;
            };

            if (useOrlix1) {
                if (o1.sensors == 31) {
                    tiru.used = kova.used = true;
                    readBounded(&o1.reader, o1.slot(30), tiru.size, 3);
                    readBounded(&o1.reader, o1.slot(46), tiru.levels, 2);
                    readBounded(&o1.reader, o1.slot(32), &tiru.realBin, 1);
                    readDeltas(o1);
                    int ms = -1;
                    if (readBounded(&o1.reader, o1.slot(3), &ms, 1) == 100) modeSensor1 = ms;
                    if (modeSensor1 < 0 || modeSensor1 > 2) fatalError = true;
                    padTimingMaster = modeSensor1 == 2 ? 1 : (modeSensor1 >= 0 && modeSensor1 <= 2 ? 0 : -1);
                    tiru.energyTableSize = o1.reader.getVariableSize(o1.slot(34), 0);
                    const int a0 = padTimingMaster == 1 ? 43 : 40;
                    const long long n = variableElementCount(&o1.reader, o1.slot(a0));
                    if (readBounded(&o1.reader, o1.slot(a0), aziBins, kMaxAzi) == 100) {
                        aziCount = static_cast<int>(n);
                        if (readBounded(&o1.reader, o1.slot(a0 + 1), aziBinsLower, kMaxAzi) != 100 ||
                            readBounded(&o1.reader, o1.slot(a0 + 2), aziBinsUpper, kMaxAzi) != 100)
                            aziCount = 0;
                    }
                    readBounded(&o1.reader, o1.slot(31), kova.size, 3);
                    readBounded(&o1.reader, o1.slot(47), kova.levels, 2);
                    readBounded(&o1.reader, o1.slot(33), &kova.realBin, 1);
                    kova.energyTableSize = o1.reader.getVariableSize(o1.slot(37), 0);
                    tiru.datasetId = kova.datasetId = o1.datasetId;
                } else {
                    readSingleSensor(o1, modeSensor1);
                }
            }
            if (useOrlix2) readSingleSensor(o2, modeSensor2);
            if (!deltasRead) fatalError = true;  // no defined spin start, end or deltas

            // A sensor that no file describes goes in with fourth dimension 0.
            auto orlixSpin = std::make_unique<OrlixData>(
                tiru.used, kova.used, tiru.used ? tiru.energyTableSize : -1,
                kova.used ? kova.energyTableSize : -1, tiru.size[0], tiru.size[1], tiru.size[2],
                tiru.used ? tiru.realBin : 0, tiru.levels[1], tiru.levels[0], tiru.datasetId, kova.size[0],
                kova.size[1], kova.size[2], kova.used ? kova.realBin : 0, kova.levels[1], kova.levels[0],
                kova.datasetId);
            orlixSpin->padTimingMaster = padTimingMaster;
            // A record that does not fit a spin record's capacity is not computed.
            if (!orlixSpin->fitsCapacity()) fatalError = true;

            if (!fatalError) {
                if (useOrlix1) {
                    if (o1.sensors == 31) {
                        putOrlixDataIntoTIRUo(&o1.reader, orlixSpin.get(), o1.iWhat);
                        putOrlixDataIntoKOVAo(&o1.reader, orlixSpin.get(), o1.iWhat);
                    } else if (modeSensor1 == 0) {
                        putOrlixDataIntoTIRU(&o1.reader, orlixSpin.get(), o1.iWhat);
                    } else {
                        putOrlixDataIntoKOVA(&o1.reader, orlixSpin.get(), o1.iWhat);
                    }
                }
                if (useOrlix2) {
                    if (modeSensor2 == 0)
                        putOrlixDataIntoTIRU(&o2.reader, orlixSpin.get(), o2.iWhat);
                    else
                        putOrlixDataIntoKOVA(&o2.reader, orlixSpin.get(), o2.iWhat);
                }
            }

            double spinStart = -100.0, spinEnd = -100.0;
            getSpinStartEnd(ref.timeDate, deltaLower, deltaUpper, &spinStart, &spinEnd);
            orlixSpin->spinTime = spinCentreTimeCurrent;

            // Sun-pulse offset.
            const int refModeSensor = useOrlix1 ? modeSensor1 : modeSensor2;
            if (ref.slot(17) == -1) {
                float angle = 0.0f;
                if (readBounded(&ref.reader, ref.slot(16), &angle, 1) == 100) angleTimeStampOrlix = angle;
                double SUNAZ = 180.0 - static_cast<double>(angleTimeStampOrlix) - 30.0;
                if (refModeSensor == 0) SUNAZ += 180.0;
                orlixSpin->spos = (26.2 - SUNAZ) / 0.02197265625;
            } else {
                int actualSPOS = 0;
                readBounded(&ref.reader, ref.slot(17), &actualSPOS, 1);
                orlixSpin->spos = static_cast<double>(actualSPOS);
            }

            // Spacecraft potential per azimuth bin. The samples around every matched spin are
            // gathered, also for a spin that writes nothing, so later spins see the same list.
            float potentialSpinAvTIRU = kFillF, potentialSpinAvKOVA = kFillF;
            bool potentialGap = false;  // some azimuth bin of the spin has no potential
            if (usePotential) {
                const double windowBegin = spinStart - kPotentialWindowMargin;
                const double windowEnd = spinEnd + kPotentialWindowMargin;
                gatherPotentialSamples(potCursor, windowBegin, windowEnd, potlist);
                prunePotentialSamples(potlist, windowBegin);
            }
            if (usePotential && !fatalError) {
                const auto perFile = [&](int modeSensor) {
                    const bool isTiru = modeSensor == 0;
                    std::vector<float>& dest = isTiru ? orlixSpin->potentialTIRU : orlixSpin->potentialKOVA;
                    const int aBins = std::min(isTiru ? tiru.size[0] : kova.size[0], kMaxAzi);
                    const float avg = potentialPerBin(potlist, spinStart, spinEnd, aBins, potBins);
                    const int n = std::min(aBins, static_cast<int>(dest.size()));
                    for (int id = 0; id < n; ++id) {
                        dest[static_cast<std::size_t>(id)] = potBins[id];
                        if (!validValue(potBins[id])) potentialGap = true;
                    }
                    (isTiru ? potentialSpinAvTIRU : potentialSpinAvKOVA) = avg;
                };
                if (useOrlix1) perFile(modeSensor1);
                if (useOrlix2) perFile(modeSensor2);
            }

            // Magnetic field matched within 1 s.
            if (useMagField && useOrlix1) {
                const double t1 = o1.time();
                double tB = mag.time();
                if (std::fabs(t1 - tB) > kOneSecond && t1 > tB) {
                    while (std::fabs(t1 - tB) > kOneSecond && tB <= t1) {
                        if (!mag.advance()) break;
                        tB = mag.time();
                    }
                }
                if (std::fabs(t1 - tB) < kOneSecond) {
                    if (readBounded(&mag.reader, mag.slot(15), currentMagneticField, 3) == 100) {
                        for (int k = 0; k < 3; ++k)
                            orlixSpin->fgmB[k] = currentMagneticField[k] == fillMagField
                                                     ? kFillD
                                                     : static_cast<double>(currentMagneticField[k]);
                    } else {
                        for (double& b : orlixSpin->fgmB) b = kFillD;
                    }
                } else {
                    for (double& b : orlixSpin->fgmB) b = kFillD;
                }
            }

            // Spin-axis angles of the own spacecraft.
            if (useAuxGSE && useOrlix1) {
                const double t1 = o1.time();
                if (t1 > endTimeAuxGSE) {
                    while (t1 > endTimeAuxGSE) {
                        if (!gse.advance()) break;
                        const float half = readHalfInterval(gse);
                        getSpinStartEnd(gse.timeDate, half, half, &beginTimeAuxGSE, &endTimeAuxGSE);
                    }
                }
                const int N = o1.scn;
                if (t1 >= beginTimeAuxGSE && t1 <= endTimeAuxGSE && N >= 1 && N <= 4) {
                    float lat = kFillF, lon = kFillF;
                    const bool ok = readBounded(&gse.reader, gse.slot(2 * N - 1), &lat, 1) == 100 &&
                                    readBounded(&gse.reader, gse.slot(2 * N), &lon, 1) == 100;
                    if (ok) {
                        currentSpinAxisGseLat = lat;
                        currentSpinAxisGseLong = lon;
                        orlixSpin->spinAxisLatitudeGSE = lat == fillAuxGSE ? kFillD : static_cast<double>(lat);
                        orlixSpin->spinAxisLongitudeGSE = lon == fillAuxGSE ? kFillD : static_cast<double>(lon);
                    } else {
                        orlixSpin->spinAxisLatitudeGSE = orlixSpin->spinAxisLongitudeGSE = kFillD;
                    }
                } else {
                    orlixSpin->spinAxisLatitudeGSE = orlixSpin->spinAxisLongitudeGSE = kFillD;
                }
            }

            // The field column holds the spin's GSE field in every frame (the rotation into SR2
            // or ISR2 turns the record's own copy).
            double fieldGse[3];
            for (int k = 0; k < 3; ++k) fieldGse[k] = orlixSpin->fgmB[k];

            // Status flags.
            int Status_QUA = -1, Status_STA = -1, Status_EFW = -1, Status_WHI = -1, Status_DSE = -1,
                Status_ECL = -1;
            Statuses lStat, hStat;
            if (useOrlix1) {
                const Statuses s = readStatuses(o1, scratch);
                Status_QUA = s.qua;
                Status_STA = s.sta;
                Status_EFW = s.efw;
                Status_WHI = s.whi;
                Status_DSE = s.dse;
                Status_ECL = s.ecl;
                if (o1.sensors == 31 || modeSensor1 == 0)
                    lStat = s;
                else
                    hStat = s;
            }
            if (useOrlix2) {
                const Statuses s = readStatuses(o2, scratch);
                if (s.qua > 0) Status_QUA = s.qua;
                if (s.sta > 0) Status_STA = s.sta;
                if (s.efw > 0) Status_EFW = s.efw;
                if (s.whi > 0) Status_WHI = s.whi;
                if (s.dse > 0) Status_DSE = s.dse;
                if (s.ecl == 1) Status_ECL = s.ecl;
                if (modeSensor2 == 0)
                    lStat = s;
                else
                    hStat = s;
            }
            (void)Status_ECL;

            // Settings into the spin record.
            if (validValue(potentialSpinAvTIRU))
                orlixSpin->potentialSpinAv = -potentialSpinAvTIRU;
            else if (validValue(potentialSpinAvKOVA))
                orlixSpin->potentialSpinAv = -potentialSpinAvKOVA;
            else
                orlixSpin->potentialSpinAv = kFillF;
            orlixSpin->potentialOffset1 = potentialOffset1;
            orlixSpin->potentialOffset2 = potentialOffset2;
            orlixSpin->potentialOffset2units = potentialOffset2units;
            orlixSpin->setRestrictedEnergyIntegration(energyRestrictStatus, energyRestrictType,
                                                      energyRestrictScpType, energyRestrictLow,
                                                      energyRestrictHigh);
            orlixSpin->setRestrictedPolarIntegration(polarRestrictStatus, polarRestrictLow, polarRestrictHigh);
            const int iApplyPotentialCorrection = usePotential ? 1 : 0;

            // Integration passes: one per spin, one per azimuth bin in the 2-second mode.
            int max_int = 1;
            if (sensorCombination == 12) {
                max_int = std::min(std::max(tiru.size[0], kova.size[0]), kMaxAzi);
                // Per-azimuth time tags come from the azimuth tables of a two-sensor record.
                if (o1.sensors != 31 || !useOrlix1) fatalError = true;
            }
            const int whichSensorType = (useOrlix1 && o1.sensors == 31) || (tiru.used && kova.used)
                                            ? 2
                                            : (tiru.used ? 1 : (kova.used ? 0 : -1));
            for (int i_int = 0; i_int < max_int && !fatalError; ++i_int) {
                OrlixData& s = *orlixSpin;
                if (s.integrate(sensorCombination, iApplyPotentialCorrection, i_int) == 100) {
                    s.convertToRelativeMoments();
                    s.applyRotation(coordinateSystem);
                    s.calculateCurrents();
                    s.adjustUnits();
                } else {
                    s.setAllMomentsToFills();
                    if (sensorCombination == 12) fatalError = true;
                }
                if ((Status_QUA > 0 && filterQuality) || (Status_STA > 0 && filterStats) ||
                    (Status_EFW > 0 && filterEFW) || (Status_WHI > 0 && filterWHI) ||
                    (Status_DSE > 0 && filterDataStream))
                    s.setAllMomentsToFills();
                if (s.n == 0.0 && std::fabs(s.v[0]) > kValid && std::fabs(s.v[1]) > kValid &&
                    std::fabs(s.v[2]) > kValid && std::fabs(s.T) > kValid)
                    s.setAllMomentsToFills();

                QString timeDateToWrite = ref.timeDate;
                float lowerDeltaToWrite = deltaLower, upperDeltaToWrite = deltaUpper;
                if (sensorCombination == 12) {
                    if (i_int >= aziCount) {
                        fatalError = true;
                        break;
                    }
                    generateDateTime(ref.timeDate, deltaLower, deltaUpper, truncToInt(s.spos, 0),
                                     aziBins[i_int], aziBinsLower[i_int], aziBinsUpper[i_int],
                                     &timeDateToWrite, &lowerDeltaToWrite, &upperDeltaToWrite,
                                     padTimingMaster);
                }
                if (fatalError) break;

                const int sensorType = whichSensorType;
                const int sweepK = s.sweepModeKOVA, sweepT = s.sweepModeTIRU;
                const int regions[3] = {regionCode(s.sensorUsedTopRegion), regionCode(s.sensorUsedOverlapRegion),
                                        regionCode(s.sensorUsedBottomRegion)};
                outMoments.writeDataVariable(timeDateToWrite);
                outMoments.writeDataVariable(1, &lowerDeltaToWrite);
                outMoments.writeDataVariable(1, &upperDeltaToWrite);
                outMoments.writeDataVariable(1, &sensorType);
                outMoments.writeDataVariable(1, &sweepK);
                outMoments.writeDataVariable(1, &sweepT);
                outMoments.writeDataVariable(3, regions);
                if (WML.n) outMoments.writeDataVariable(1, &s.n);
                if (WML.v) outMoments.writeDataVariable(3, s.v);
                if (WML.vpara) outMoments.writeDataVariable(3, s.vpara);
                if (WML.vperp) outMoments.writeDataVariable(3, s.vperp);
                if (WML.q) outMoments.writeDataVariable(3, s.Q);
                if (WML.qpara) outMoments.writeDataVariable(3, s.Qpara);
                if (WML.qperp) outMoments.writeDataVariable(3, s.Qperp);
                if (WML.h) outMoments.writeDataVariable(3, s.H);
                if (WML.hpara) outMoments.writeDataVariable(3, s.Hpara);
                if (WML.hperp) outMoments.writeDataVariable(3, s.Hperp);
                if (WML.p) outMoments.writeDataVariable(9, &s.P[0][0]);
                if (WML.t) outMoments.writeDataVariable(1, &s.T);
                if (WML.tpara) outMoments.writeDataVariable(1, &s.Tpara);
                if (WML.tperp) outMoments.writeDataVariable(1, &s.Tperp);
                if (WML.j) outMoments.writeDataVariable(3, s.j);
                if (WML.jpara) outMoments.writeDataVariable(3, s.jpara);
                if (WML.jperp) outMoments.writeDataVariable(3, s.jperp);
                if (WML.b) outMoments.writeDataVariable(3, fieldGse);
                if (WML.scp) outMoments.writeDataVariable(1, &s.potentialSpinAv);
                const int statuses[9] = {hStat.qua,
                                         hStat.sta,
                                         hStat.dse,
                                         lStat.qua,
                                         lStat.sta,
                                         lStat.dse,
                                         combinedStatus(lStat.efw, hStat.efw),
                                         combinedStatus(lStat.whi, hStat.whi),
                                         combinedStatus(lStat.ecl, hStat.ecl)};
                outMoments.writeDataVariable(9, statuses);
                outMoments.endCurrentDataRecord();
                ++counter;
                if (!validValue(s.n)) ++gaps_.recordsWithoutMoments;
                countGaps(timeDateToWrite, usePotential && (potentialGap || !validValue(s.potentialSpinAv)),
                          fieldUsed && !(validValue(fieldGse[0]) && validValue(fieldGse[1]) && validValue(fieldGse[2])),
                          spinAxisUsed && !(validValue(s.spinAxisLatitudeGSE) && validValue(s.spinAxisLongitudeGSE)));
            }
            (void)currentSpinAxisGseLat;
            (void)currentSpinAxisGseLong;
        }

        // Advance both instrument files; the loop ends when either is exhausted.
        if (useOrlix1 && !o1.advance()) stillRunning = false;
        if (useOrlix2 && !o2.advance()) stillRunning = false;
    }

    // 24-28: the end of the run. A run without a single record leaves an earlier moments file
    // of that name as it was.
    if (numRecordsReturned) *numRecordsReturned = counter;
    gaps_.records = counter;
    for (int i = 0; i < 5; ++i) gaps_.input[i].skippedTimeTags = order[i]->badTimeTags;
    for (int i = 0; i < 2; ++i) {
        if (!useFlags[i] || !order[i]->reader.endedInsideRecord()) continue;
        gaps_.input[i].endedInsideRecord = true;
        gaps_.input[i].lastTime = order[i]->timeDate;
        gaps_.input[i].spanEnd = order[i]->end;
    }
    const int endResult = outMoments.endData();
    const int closeResult = outMoments.close();
    for (Input* in : order) in->close();
    if (endResult != 100 || closeResult != 100) return kStatusOutputWriteFailed;
    if (counter == 0) return -22;
    if (!target.commit()) return kStatusOutputWriteFailed;
    if (!guiOnOff) {
        std::fprintf(stdout, "Done, written %d records to the output file.\n", counter);
        std::fflush(stdout);
    }
    return 100;
}
