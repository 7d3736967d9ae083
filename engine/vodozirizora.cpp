#include "vodozirizora.h"

#include <QFile>

#include <fast_float/fast_float.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "faultinjection.h"
#include "getlocations.h"
#include "instrumentfeed.h"
#include "loaders.h"
#include "misc.h"
#include "orlixdata.h"
#include "outputtarget.h"
#include "potential.h"
#include "readfile.h"
#include "spinjob.h"
#include "timeutil.h"
#include "workerpool.h"
#include "writecef.h"

namespace {

constexpr double kOneSecond = 1.1574074074074073e-05;  // days
constexpr float kFillF = -3.4e38f;
constexpr double kFillD = -3.4e38;
constexpr double kValid = 3e38;
constexpr int kFeedDepth = 16;  // records a reader thread keeps ready per instrument file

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
    double currentTime() override { return in_.time(); }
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
    SensorHead head;
    QString datasetId;
};

int combinedStatus(int tiru, int kova) {
    int s = 0;
    if (tiru > 0) s = tiru;
    if (kova > 0) s = kova;
    if (tiru < 0 && kova < 0) s = -1;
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

// The arguments of one run.
struct CalcSettings {
    bool use[5];  // first and second instrument file, potential, field, spin axis
    const char* path[5];
    int sensorCombination, coordinateSystem;
    sWML WML;
    double potentialOffset1, potentialOffset2;
    int potentialOffset2units;
    int energyRestrictStatus, energyRestrictScpType, energyRestrictType;
    double energyRestrictLow, energyRestrictHigh;
    int polarRestrictStatus;
    double polarRestrictLow, polarRestrictHigh;
    bool filterQuality, filterEFW, filterWHI, filterStats, filterDataStream;
    const char* fileName;
    bool guiOnOff;
};

// One run of the driver, step by step. Inputs are indexed as in CalcSettings.
class CalcRun {
public:
    CalcRun(VodozIrizora& owner, RunGaps& gaps, const CalcSettings& s, int threads)
        : owner_(owner), gaps_(gaps), s_(s), threads_(threads) {}
    int run(int* numRecordsReturned);

private:
    enum { kO1, kO2, kPot, kMag, kGse };

    int openInputs();
    int openInstrument(Input& in, const char* path, int openFail, bool second);
    bool openOptional(Input& in, const char* path);
    int crossCheck();
    void takeTimeSpan();
    int readFirstRecords();
    void takeFillValues();
    int openOutput();
    void writeHeader();
    void spinLoop();
    void prepareSpinLoop();
    bool pairInstrumentRecords();
    void reportProgress();
    void matchSpin(SpinJob& job);
    void describeSensors(SpinJob& job, SensorInfo& tiru, SensorInfo& kova, bool& deltasRead);
    void matchSunPulse(SpinJob& job);
    void matchPotential(SpinJob& job, double spinStart, double spinEnd);
    void matchField(SpinJob& job);
    void matchSpinAxis(SpinJob& job);
    void matchStatuses(SpinJob& job);
    void writeSpin(const SpinJob& job);
    void countGaps(const QString& when, bool potentialGap, bool fieldGap, bool spinAxisGap);
    bool noMoments() const;
    int finish(int* numRecordsReturned);

    bool use(int i) const { return s_.use[i]; }
    InstrumentFeed& feed(int i) { return *feeds_[i]; }

    VodozIrizora& owner_;
    RunGaps& gaps_;
    CalcSettings s_;
    int threads_;
    std::unique_ptr<Input[]> inputs_ = std::make_unique<Input[]>(5);
    Input& o1_ = inputs_[kO1];
    Input& o2_ = inputs_[kO2];
    Input& pot_ = inputs_[kPot];
    Input& mag_ = inputs_[kMag];
    Input& gse_ = inputs_[kGse];
    QString observatory_;
    QString spanBeginText_, spanEndText_;
    double spanBegin_ = 0.0, spanEnd_ = 0.0;
    double beginTimeAuxGSE_ = -1.0, endTimeAuxGSE_ = -1.0;
    float fillPotential_ = -1.0f, fillMagField_ = -1.0f, fillAuxGSE_ = -1.0f;
    bool fieldUsed_ = false, spinAxisUsed_ = false;
    // Sequential matching state carried from spin to spin.
    PotentialList potlist_;
    std::unique_ptr<FilePotentialCursor> potCursor_;
    float currentMagneticField_[3] = {0.0f, 0.0f, 0.0f};
    float angleTimeStampOrlix_ = -1.0f;
    int counter_ = 0;
    // Output; the pool and the feeds are declared after the inputs and the feeds after the pool,
    // so that the feeds' threads end first, then the workers, then the inputs close.
    std::unique_ptr<OutputTarget> target_;
    std::unique_ptr<WriteCef> out_;
    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<InstrumentFeed> feeds_[2];
};

int CalcRun::run(int* numRecordsReturned) {
    // The instrument files and the spin axis for the frames that rotate with it.
    const int cs = s_.coordinateSystem;
    if (!use(kO1) && !use(kO2)) return -27;
    if ((cs == 2 || cs == 4 || cs == 5 || cs == 6) && !use(kGse)) return -28;
    int r = openInputs();
    if (r != 100) return r;
    r = crossCheck();
    if (r != 100) return r;
    takeTimeSpan();
    r = readFirstRecords();
    if (r != 100) return r;
    takeFillValues();
    r = openOutput();
    if (r != 100) return r;
    writeHeader();
    spinLoop();
    return finish(numRecordsReturned);
}

int CalcRun::openInstrument(Input& in, const char* path, int openFail, bool second) {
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
    if (in.slot(unitsSlot) < 0 || in.reader.getVariableUnits(in.slot(unitsSlot)) != QLatin1String("s^3/km^6"))
        return -2;
    observatory_ = in.reader.getGlobalAttr(QStringLiteral("OBSERVATORY"));
    return 100;
}

bool CalcRun::openOptional(Input& in, const char* path) {
    if (in.open(path) != 100) return false;
    in.reader.readHeader();
    in.begin = in.reader.getTimeBegin();
    in.end = in.reader.getTimeEnd();
    in.datasetId = in.reader.getDATASET_ID();
    if (in.datasetId.isEmpty()) in.datasetId = in.reader.getLOGICAL_SOURCE();
    in.fileType = checkForFileType(in.datasetId);
    in.scn = returnSpacecraftNumber(in.datasetId);
    return true;
}

// Opens every input and classifies it; the sensor combination and the frame against the files.
int CalcRun::openInputs() {
    if (use(kO1)) {
        const int r = openInstrument(o1_, s_.path[kO1], -17, false);
        if (r != 100) return r;
    }
    if (use(kO2)) {
        const int r = openInstrument(o2_, s_.path[kO2], -18, true);
        if (r != 100) return r;
    }
    // A first file with both sensors needs no second file, in either order.
    if (use(kO1) && use(kO2) && o1_.sensors == 31) return -36;

    int& combination = s_.sensorCombination;
    if (combination == 0 && o1_.fileType != 0 && o2_.fileType != 0) return -31;
    if (combination == 1 && o1_.fileType != 1 && o2_.fileType != 1) return -32;
    // Without a combination the single file decides: its sensor, or the pitch-angle
    // combination for a file that holds both sensors.
    if (combination == -1) {
        if (use(kO1) && !use(kO2)) combination = o1_.sensors == 31 ? 12 : o1_.fileType;
        if (!use(kO1) && use(kO2)) combination = o2_.fileType;
    }
    // The field-aligned frame of one-sensor data needs the spin axis to bring the GSE field in,
    // and the field itself: without it every vector would be fill.
    const bool bothSensorsInOneFile = o1_.sensors == 31;
    if (s_.coordinateSystem == 3 && !bothSensorsInOneFile && !use(kGse)) return -28;
    if (s_.coordinateSystem == 3 && !bothSensorsInOneFile && !use(kMag)) return -29;

    if (use(kPot)) {
        if (!openOptional(pot_, s_.path[kPot])) return -19;
        if (pot_.fileType != 100 && pot_.fileType != 101) return -3;
        getPotentialLocations(&pot_.reader, pot_.iWhat);
    }
    if (use(kMag)) {
        if (!openOptional(mag_, s_.path[kMag])) return -20;
        if (mag_.fileType != 102 && mag_.fileType != 103) return -4;
        getMagFieldLocations(&mag_.reader, mag_.iWhat);
    }
    if (use(kGse)) {
        if (!openOptional(gse_, s_.path[kGse])) return -21;
        if (gse_.scn == -100 && gse_.datasetId == QLatin1String("CL_SP_AUX")) gse_.scn = o1_.scn;
        if (gse_.fileType != 104) return -5;
        getAuxGSELocations(&gse_.reader, gse_.iWhat);
    }
    return 100;
}

// The inputs against each other: two different instrument products, one spacecraft.
int CalcRun::crossCheck() {
    if (use(kO1) && use(kO2) && o1_.fileType == o2_.fileType) return -6;
    if (use(kO1) && use(kO2) && o1_.scn != o2_.scn) return -23;
    if (use(kGse) && use(kO1) && gse_.scn != o1_.scn) return -26;
    if (use(kMag) && use(kO1) && mag_.scn != o1_.scn) return -25;
    if (use(kPot) && pot_.scn != (use(kO1) ? o1_.scn : o2_.scn)) return -24;
    return 100;
}

// The run's time span: from the earlier begin to the later end of the instrument files.
void CalcRun::takeTimeSpan() {
    if (use(kO1) && use(kO2)) {
        spanBeginText_ = qTimeToDec(o1_.begin) < qTimeToDec(o2_.begin) ? o1_.begin : o2_.begin;
        spanEndText_ = qTimeToDec(o1_.end) > qTimeToDec(o2_.end) ? o1_.end : o2_.end;
    } else {
        const Input& only = use(kO1) ? o1_ : o2_;
        spanBeginText_ = only.begin;
        spanEndText_ = only.end;
    }
    spanBegin_ = qTimeToDec(spanBeginText_);
    spanEnd_ = qTimeToDec(spanEndText_);
}

// First records and their time tags, and the validity interval of the first spin-axis record.
// The instrument files are read from here on through their feeds.
int CalcRun::readFirstRecords() {
    // One thread: everything runs here, the pool runs each task as it is posted. More: workers
    // convert and compute, one per thread; from four threads on, one fewer, as the calling
    // thread (matching, writing) and the reader threads (finding lines) then keep about a core
    // busy between them.
    pool_ = std::make_unique<WorkerPool>(threads_ <= 1 ? 0 : (threads_ < 4 ? threads_ : threads_ - 1));
    WorkerPool* readAhead = threads_ > 1 ? pool_.get() : nullptr;
    int firstRead[5] = {100, 100, 100, 100, 100};
    for (int i = 0; i < 5; ++i) {
        if (!use(i)) continue;
        if (i == kO1 || i == kO2) {
            feeds_[i] = std::make_unique<InstrumentFeed>(inputs_[i], readAhead, kFeedDepth);
            firstRead[i] = feeds_[i]->next();
        } else {
            firstRead[i] = inputs_[i].next();
        }
    }
    for (int i = 0; i < 5; ++i)
        if (firstRead[i] != 100) return -11 - i;
    if (use(kGse)) {
        const float half = readHalfInterval(gse_);
        getSpinStartEnd(gse_.timeDate, half, half, &beginTimeAuxGSE_, &endTimeAuxGSE_);
    }
    return 100;
}

void CalcRun::takeFillValues() {
    const auto fill = [](Input& in, int slot) {
        return fillFromText(in.reader.getVariableAttr(in.slot(slot), QStringLiteral("FILLVAL")));
    };
    if (use(kPot)) fillPotential_ = fill(pot_, 13);
    if (use(kMag)) fillMagField_ = fill(mag_, 15);
    if (use(kGse) && o1_.scn >= 1 && o1_.scn <= 4) fillAuxGSE_ = fill(gse_, 2 * o1_.scn - 1);
}

// The moments file must not be one of the inputs; the writer works on a temporary file beside it.
int CalcRun::openOutput() {
    const QByteArray outNative(s_.fileName ? s_.fileName : "");
    for (int i = 0; i < 5; ++i)
        if (use(i) && sameFile(s_.path[i], outNative.constData())) return -16;
    target_ = std::make_unique<OutputTarget>(outNative);
    const int outFd = target_->open();
    if (outFd < 0) return -16;
    out_ = std::make_unique<WriteCef>(s_.coordinateSystem);
    if (out_->openFd(outFd) != 100) return -16;
    gaps_ = RunGaps{};
    return 100;
}

void CalcRun::writeHeader() {
    WriteCef& o = *out_;
    const sWML& w = s_.WML;
    const QString fileName = QFile::decodeName(QByteArray(s_.fileName ? s_.fileName : ""));
    o.writeInitial();
    o.writeFileName(fileName);
    o.writeMetaStatic();
    o.writeObservatory(observatory_);
    o.writeExperiment();
    o.writeGenerationDate();
    o.writeMetaDatasetVersion();
    o.writeMetaLogicalFileId(fileName);
    o.writeMetaVersionNumber(1);
    o.writeMetaFileTimeSpan(spanBeginText_, spanEndText_);
    o.writeMetaMomentsSetup(o1_.datasetId, o2_.datasetId, s_.sensorCombination);
    static const char* const kUsedKeys[5] = {"INPUT_FILE_ORLIX_1", "INPUT_FILE_ORLIX_2", "INPUT_FILE_POTENTIAL",
                                             "INPUT_FILE_MAG_FIELD", "INPUT_FILE_AUX_GSE"};
    for (int i : {kO1, kO2, kPot, kGse, kMag})
        if (use(i)) o.writeMetaFileUsed(QLatin1String(kUsedKeys[i]), QFile::decodeName(s_.path[i]));
    o.writeMetaSetupPotential(s_.potentialOffset1, s_.potentialOffset2, s_.potentialOffset2units, use(kPot));
    o.writeMetaSetupRestrInt(s_.energyRestrictStatus, s_.energyRestrictType, s_.energyRestrictScpType,
                             s_.energyRestrictLow, s_.energyRestrictHigh, s_.polarRestrictStatus, s_.polarRestrictLow,
                             s_.polarRestrictHigh);
    o.writeTimeTagsMeta();
    o.writeUsefulInfoHeader();
    if (w.n) o.writeDensityMeta();
    if (w.v) o.writeVelocityMeta();
    if (w.vpara) o.writeVelocityParaMeta();
    if (w.vperp) o.writeVelocityPerpMeta();
    if (w.q) o.writeEnergyFluxMeta();
    if (w.qpara) o.writeEnergyFluxParaMeta();
    if (w.qperp) o.writeEnergyFluxPerpMeta();
    if (w.h) o.writeHeatFluxMeta();
    if (w.hpara) o.writeHeatFluxParaMeta();
    if (w.hperp) o.writeHeatFluxPerpMeta();
    if (w.p) o.writePressureMeta();
    if (w.t) o.writeTempMeta();
    if (w.tpara) o.writeTempParaMeta();
    if (w.tperp) o.writeTempPerpMeta();
    if (w.j) o.writeCurrentMeta();
    if (w.jpara) o.writeCurrentParaMeta();
    if (w.jperp) o.writeCurrentPerpMeta();
    if (w.b) o.writeMagFieldMeta();
    if (w.scp) o.writePotentialMeta();
    o.writeMetaStatusVariables();
    o.beginData();
}

// The spin loop: records of the instrument files paired, each spin matched with the auxiliary
// files in order on this thread, computed by the workers, and written in the order of the spins.
void CalcRun::spinLoop() {
    prepareSpinLoop();
    const SpinSettings settings{s_.sensorCombination, s_.coordinateSystem, use(kPot), s_.filterQuality, s_.filterEFW,
                                s_.filterWHI, s_.filterStats, s_.filterDataStream,
                                s_.potentialOffset1, s_.potentialOffset2, s_.potentialOffset2units,
                                s_.energyRestrictStatus, s_.energyRestrictScpType, s_.energyRestrictType,
                                s_.energyRestrictLow, s_.energyRestrictHigh,
                                s_.polarRestrictStatus, s_.polarRestrictLow, s_.polarRestrictHigh};
    SpinWindow window(*pool_, settings, static_cast<std::size_t>(2 * pool_->workers()),
                      [this](const SpinJob& job) { writeSpin(job); });
    bool stillRunning = true;
    while (stillRunning) {
        const bool calculateMoments = pairInstrumentRecords();
        reportProgress();
        if (calculateMoments) {
            matchSpin(window.next());
            window.post();
        }
        // Advance both instrument files; the loop ends when either is exhausted.
        if (use(kO1) && !feed(kO1).advance()) stillRunning = false;
        if (use(kO2) && !feed(kO2).advance()) stillRunning = false;
    }
    window.drain();
}

// What the loop counts and the potential samples it takes.
void CalcRun::prepareSpinLoop() {
    const sWML& w = s_.WML;
    const int cs = s_.coordinateSystem;
    // Records that hold fill for want of an optional input's value are counted per input; the
    // field and the spin axis only where the output uses them.
    fieldUsed_ = use(kMag) && use(kO1) &&
                 (cs == 3 || w.b || w.vpara || w.vperp || w.qpara || w.qperp || w.hpara || w.hperp || w.tpara ||
                  w.tperp || w.jpara || w.jperp);
    spinAxisUsed_ = use(kGse) && use(kO1) &&
                    (cs == 2 || cs == 4 || cs == 5 || cs == 6 || (cs == 3 && o1_.sensors != 31));
    potCursor_ = std::make_unique<FilePotentialCursor>(pot_, fillPotential_);
    potCursor_->start(use(kPot));
}

// Pairs the records of the two instrument files within 1 s; false when no pair is found.
bool CalcRun::pairInstrumentRecords() {
    if (!use(kO1) || !use(kO2)) return true;
    InstrumentFeed& a = feed(kO1);
    InstrumentFeed& b = feed(kO2);
    double t1 = a.time(), t2 = b.time();
    if (t1 < t2) {
        while (t2 - t1 > kOneSecond) {
            if (!a.advance()) break;
            t1 = a.time();
        }
    } else if (t1 > t2) {
        while (t1 - t2 > kOneSecond) {
            if (!b.advance()) break;
            t2 = b.time();
        }
    }
    return std::fabs(t1 - t2) < kOneSecond;
}

// Progress, as percent of the input span reached by the reference record, truncated toward zero.
void CalcRun::reportProgress() {
    const double now = feed(use(kO1) ? kO1 : kO2).time();
    int progress = 0;
    if (spanEnd_ != spanBegin_) progress = truncToInt((now - spanBegin_) * 100.0 / (spanEnd_ - spanBegin_), 0);
    emit owner_.progress(progress);
}

// The spin's sensors, modes, deltas and azimuth tables from the current instrument records.
void CalcRun::describeSensors(SpinJob& job, SensorInfo& tiru, SensorInfo& kova, bool& deltasRead) {
    job.fatalError = false;
    job.deltaLower = job.deltaUpper = 0.0f;
    job.padTimingMaster = -1;
    job.aziCount = 0;  // the azimuth tables are read up to here only
    deltasRead = false;
    const auto takeDeltas = [&](const InstrumentRecord& r) {
        if (r.deltasRead) {
            job.deltaLower = r.deltaLower;
            job.deltaUpper = r.deltaUpper;
        }
        deltasRead = deltasRead || r.deltasRead;
    };
    const auto single = [&](const Input& in, const InstrumentRecord& r, int& modeSensor) {
        SensorInfo info;
        info.used = true;
        info.head = r.sensor[0];
        takeDeltas(r);
        if (r.modeSensor != -1) modeSensor = r.modeSensor;
        info.datasetId = in.datasetId;
        (modeSensor == 0 ? tiru : kova) = info;
    };
    job.modeSensor[0] = job.modeSensor[1] = -1;
    if (use(kO1)) {
        const InstrumentRecord& r = feed(kO1).current();
        if (o1_.sensors == 31) {
            tiru.used = kova.used = true;
            tiru.head = r.sensor[0];
            kova.head = r.sensor[1];
            takeDeltas(r);
            job.modeSensor[0] = r.modeSensor;
            if (r.modeSensor < 0 || r.modeSensor > 2) job.fatalError = true;
            job.padTimingMaster = r.padTimingMaster;
            job.aziCount = r.aziCount;
            std::copy_n(r.aziBins, r.aziCount, job.aziBins);
            std::copy_n(r.aziBinsLower, r.aziCount, job.aziBinsLower);
            std::copy_n(r.aziBinsUpper, r.aziCount, job.aziBinsUpper);
            tiru.datasetId = kova.datasetId = o1_.datasetId;
        } else {
            single(o1_, r, job.modeSensor[0]);
        }
    }
    if (use(kO2)) single(o2_, feed(kO2).current(), job.modeSensor[1]);
    if (!deltasRead) job.fatalError = true;  // no defined spin start, end or deltas
}

// Everything a spin takes from the run's sequential state: the shape of its spin record (made
// and loaded later from the instrument records moved in here), and the potential, field, spin
// axis and flags matched to it in the order of the spins.
void CalcRun::matchSpin(SpinJob& job) {
    SensorInfo tiru, kova;
    bool deltasRead = false;
    describeSensors(job, tiru, kova, deltasRead);
    // A sensor that no file describes goes in with fourth dimension 0.
    SpinShape& shape = job.shape;
    const SensorInfo* sensors[2] = {&tiru, &kova};
    for (int k = 0; k < 2; ++k) {
        const SensorInfo& i = *sensors[k];
        shape.used[k] = i.used;
        shape.energyTableSize[k] = i.used ? i.head.energyTableSize : -1;
        shape.numA[k] = i.head.size[0];
        shape.numP[k] = i.head.size[1];
        shape.numE[k] = i.head.size[2];
        shape.realBins[k] = i.used ? i.head.realBin : 0;
        shape.levelLow[k] = i.head.levels[1];
        shape.levelHigh[k] = i.head.levels[0];
        shape.datasetId[k] = i.datasetId;
    }
    // A record that does not fit a spin record's capacity is not computed.
    if (!OrlixData::wouldFit(shape.used[0], shape.used[1], shape.energyTableSize[0], shape.energyTableSize[1],
                             shape.numA[0], shape.numP[0], shape.numE[0], shape.numA[1], shape.numP[1],
                             shape.numE[1]))
        job.fatalError = true;
    job.load = !job.fatalError;
    for (int i : {kO1, kO2}) {
        job.useFile[i] = use(i);
        job.iWhat[i] = inputs_[i].iWhat;
        if (use(i)) std::swap(job.values[i], feed(i).current().values);
    }
    job.bothSensorsInFirst = use(kO1) && o1_.sensors == 31;
    job.sensorType = job.bothSensorsInFirst || (tiru.used && kova.used) ? 2 : (tiru.used ? 1 : (kova.used ? 0 : -1));

    InstrumentFeed& ref = feed(use(kO1) ? kO1 : kO2);
    job.timeDate = ref.timeDate();
    double spinStart = -100.0, spinEnd = -100.0;
    getSpinStartEnd(ref.timeDate(), job.deltaLower, job.deltaUpper, &spinStart, &spinEnd);
    job.spinTime = ref.time();
    matchSunPulse(job);
    matchPotential(job, spinStart, spinEnd);
    matchField(job);
    matchSpinAxis(job);
    matchStatuses(job);
}

// Sun-pulse offset: the file's own, or from the sun angle (the last one read when unreadable).
void CalcRun::matchSunPulse(SpinJob& job) {
    const InstrumentRecord& r = feed(use(kO1) ? kO1 : kO2).current();
    if (r.hasSpos) {
        job.spos = static_cast<double>(r.spos);
        return;
    }
    if (r.sunAngleRead) angleTimeStampOrlix_ = r.sunAngle;
    double SUNAZ = 180.0 - static_cast<double>(angleTimeStampOrlix_) - 30.0;
    if (job.modeSensor[use(kO1) ? 0 : 1] == 0) SUNAZ += 180.0;
    job.spos = (26.2 - SUNAZ) / 0.02197265625;
}

// Spacecraft potential per azimuth bin. The samples around every matched spin are gathered,
// also for a spin that writes nothing, so later spins see the same list.
void CalcRun::matchPotential(SpinJob& job, double spinStart, double spinEnd) {
    job.potentialGap = false;
    job.potentialCount = 0;
    float averageTIRU = kFillF, averageKOVA = kFillF;
    if (use(kPot)) {
        const double windowBegin = spinStart - kPotentialWindowMargin;
        const double windowEnd = spinEnd + kPotentialWindowMargin;
        gatherPotentialSamples(*potCursor_, windowBegin, windowEnd, potlist_);
        prunePotentialSamples(potlist_, windowBegin);
    }
    if (use(kPot) && !job.fatalError) {
        const auto perFile = [&](int modeSensor) {
            const bool isTiru = modeSensor == 0;
            const int sensor = isTiru ? 0 : 1;
            PotentialBins& p = job.potentials[job.potentialCount++];
            p.tiru = isTiru;
            const int aBins = std::min(job.shape.numA[sensor], kMaxAziBins);
            const float avg = potentialPerBin(potlist_, spinStart, spinEnd, aBins, p.bins);
            p.count = std::max(0, std::min(aBins, OrlixData::potentialEntries(job.shape.used[sensor], job.shape.numA[sensor])));
            for (int id = 0; id < p.count; ++id)
                if (!validValue(p.bins[id])) job.potentialGap = true;
            (isTiru ? averageTIRU : averageKOVA) = avg;
        };
        if (use(kO1)) perFile(job.modeSensor[0]);
        if (use(kO2)) perFile(job.modeSensor[1]);
    }
    if (validValue(averageTIRU))
        job.potentialSpinAv = -averageTIRU;
    else if (validValue(averageKOVA))
        job.potentialSpinAv = -averageKOVA;
    else
        job.potentialSpinAv = kFillF;
}

// Magnetic field matched within 1 s of the first instrument file's record.
void CalcRun::matchField(SpinJob& job) {
    double* b = job.fgmB;
    for (int k = 0; k < 3; ++k) b[k] = kFillD;
    if (!use(kMag) || !use(kO1)) return;
    const double t1 = feed(kO1).time();
    double tB = mag_.time();
    if (std::fabs(t1 - tB) > kOneSecond && t1 > tB) {
        while (std::fabs(t1 - tB) > kOneSecond && tB <= t1) {
            if (!mag_.advance()) break;
            tB = mag_.time();
        }
    }
    if (std::fabs(t1 - tB) < kOneSecond && readBounded(&mag_.reader, mag_.slot(15), currentMagneticField_, 3) == 100) {
        for (int k = 0; k < 3; ++k)
            b[k] = currentMagneticField_[k] == fillMagField_ ? kFillD : static_cast<double>(currentMagneticField_[k]);
    } else {
        for (int k = 0; k < 3; ++k) b[k] = kFillD;
    }
}

// Spin-axis angles of the own spacecraft from the record whose interval holds the spin.
void CalcRun::matchSpinAxis(SpinJob& job) {
    job.spinAxisLatitude = job.spinAxisLongitude = kFillD;
    if (!use(kGse) || !use(kO1)) return;
    const double t1 = feed(kO1).time();
    if (t1 > endTimeAuxGSE_) {
        while (t1 > endTimeAuxGSE_) {
            if (!gse_.advance()) break;
            const float half = readHalfInterval(gse_);
            getSpinStartEnd(gse_.timeDate, half, half, &beginTimeAuxGSE_, &endTimeAuxGSE_);
        }
    }
    const int N = o1_.scn;
    if (t1 >= beginTimeAuxGSE_ && t1 <= endTimeAuxGSE_ && N >= 1 && N <= 4) {
        float lat = kFillF, lon = kFillF;
        if (readBounded(&gse_.reader, gse_.slot(2 * N - 1), &lat, 1) == 100 &&
            readBounded(&gse_.reader, gse_.slot(2 * N), &lon, 1) == 100) {
            job.spinAxisLatitude = lat == fillAuxGSE_ ? kFillD : static_cast<double>(lat);
            job.spinAxisLongitude = lon == fillAuxGSE_ ? kFillD : static_cast<double>(lon);
        }
    }
}

// Status flags: per sensor for the status columns, combined over the files for the filters.
void CalcRun::matchStatuses(SpinJob& job) {
    Statuses& c = job.combined;
    c = Statuses{};
    job.lowStat = job.highStat = Statuses{};
    if (use(kO1)) {
        const Statuses& s = feed(kO1).current().statuses;
        c = s;
        (o1_.sensors == 31 || job.modeSensor[0] == 0 ? job.lowStat : job.highStat) = s;
    }
    if (use(kO2)) {
        const Statuses& s = feed(kO2).current().statuses;
        if (s.qua > 0) c.qua = s.qua;
        if (s.sta > 0) c.sta = s.sta;
        if (s.efw > 0) c.efw = s.efw;
        if (s.whi > 0) c.whi = s.whi;
        if (s.dse > 0) c.dse = s.dse;
        if (s.ecl == 1) c.ecl = s.ecl;
        (job.modeSensor[1] == 0 ? job.lowStat : job.highStat) = s;
    }
}

void CalcRun::countGaps(const QString& when, bool potentialGap, bool fieldGap, bool spinAxisGap) {
    const bool gap[3] = {potentialGap, fieldGap, spinAxisGap};
    for (int k = 0; k < 3; ++k) {
        if (!gap[k]) continue;
        InputGaps& g = gaps_.input[2 + k];
        if (g.fillRecords++ == 0) g.firstFill = when;
        g.lastFill = when;
    }
}

// Writes a computed spin's records and counts them.
void CalcRun::writeSpin(const SpinJob& job) {
    allocationFaultPoint(FaultSite::Driver);
    WriteCef& o = *out_;
    const sWML& w = s_.WML;
    const Statuses& h = job.highStat;
    const Statuses& l = job.lowStat;
    const int statuses[9] = {h.qua, h.sta, h.dse, l.qua, l.sta, l.dse, combinedStatus(l.efw, h.efw),
                             combinedStatus(l.whi, h.whi), combinedStatus(l.ecl, h.ecl)};
    // The field column holds the spin's GSE field in every frame (the rotation into SR2 or
    // ISR2 turns the spin record's own copy, never the job's).
    const double* field = job.fgmB;
    const bool fieldGap = fieldUsed_ && !(validValue(field[0]) && validValue(field[1]) && validValue(field[2]));
    for (const MomentsRecord& r : job.records) {
        o.writeDataVariable(r.time);
        o.writeDataVariable(1, &r.lowerDelta);
        o.writeDataVariable(1, &r.upperDelta);
        o.writeDataVariable(1, &job.sensorType);
        o.writeDataVariable(1, &r.sweepKOVA);
        o.writeDataVariable(1, &r.sweepTIRU);
        o.writeDataVariable(3, r.regions);
        if (w.n) o.writeDataVariable(1, &r.n);
        if (w.v) o.writeDataVariable(3, r.v);
        if (w.vpara) o.writeDataVariable(3, r.vpara);
        if (w.vperp) o.writeDataVariable(3, r.vperp);
        if (w.q) o.writeDataVariable(3, r.Q);
        if (w.qpara) o.writeDataVariable(3, r.Qpara);
        if (w.qperp) o.writeDataVariable(3, r.Qperp);
        if (w.h) o.writeDataVariable(3, r.H);
        if (w.hpara) o.writeDataVariable(3, r.Hpara);
        if (w.hperp) o.writeDataVariable(3, r.Hperp);
        if (w.p) o.writeDataVariable(9, r.P);
        if (w.t) o.writeDataVariable(1, &r.T);
        if (w.tpara) o.writeDataVariable(1, &r.Tpara);
        if (w.tperp) o.writeDataVariable(1, &r.Tperp);
        if (w.j) o.writeDataVariable(3, r.j);
        if (w.jpara) o.writeDataVariable(3, r.jpara);
        if (w.jperp) o.writeDataVariable(3, r.jperp);
        if (w.b) o.writeDataVariable(3, field);
        if (w.scp) o.writeDataVariable(1, &r.potentialSpinAv);
        o.writeDataVariable(9, statuses);
        o.endCurrentDataRecord();
        ++counter_;
        if (!validValue(r.n)) ++gaps_.recordsWithoutMoments;
        countGaps(r.time, use(kPot) && (job.potentialGap || !validValue(r.potentialSpinAv)), fieldGap,
                  spinAxisUsed_ && !(validValue(r.spinAxisLatitude) && validValue(r.spinAxisLongitude)));
    }
}

// No record holds a moment: none was written, or every one holds fill values only. Such a
// run has no result to give.
bool CalcRun::noMoments() const { return counter_ == 0 || gaps_.recordsWithoutMoments == counter_; }

// The end of the run. A run without a single moment leaves an earlier moments file of that
// name as it was and hands back the count 0.
int CalcRun::finish(int* numRecordsReturned) {
    if (numRecordsReturned) *numRecordsReturned = noMoments() ? 0 : counter_;
    gaps_.records = counter_;
    for (int i = 0; i < 5; ++i) {
        if (i == kO1 || i == kO2)
            gaps_.input[i].skippedTimeTags = feeds_[i] ? feeds_[i]->badTimeTags() : 0;
        else
            gaps_.input[i].skippedTimeTags = inputs_[i].badTimeTags;
    }
    for (int i : {kO1, kO2}) {
        if (!use(i) || !feed(i).endedInsideRecord()) continue;
        gaps_.input[i].endedInsideRecord = true;
        gaps_.input[i].lastTime = feed(i).timeDate();
        gaps_.input[i].spanEnd = inputs_[i].end;
    }
    const int endResult = out_->endData();
    const int closeResult = out_->close();
    for (auto& f : feeds_)
        if (f) f->stop();
    for (int i = 0; i < 5; ++i) inputs_[i].close();
    if (endResult != 100 || closeResult != 100) return kStatusOutputWriteFailed;
    // A FIFO or a device has had the records already; a temporary file is removed.
    if (noMoments()) return -22;
    if (!target_->commit()) return kStatusOutputWriteFailed;
    if (!s_.guiOnOff) {
        std::fprintf(stdout, "Done, written %d records to the output file.\n", counter_);
        std::fflush(stdout);
    }
    return 100;
}

// One run; what it throws, on this thread or carried here from its reader and worker threads,
// becomes a failure status. The run's state is released on the way out: its threads end, its
// files close and the unfinished moments file is removed.
int runGuarded(VodozIrizora& owner, RunGaps& gaps, const CalcSettings& s, int threads, int* numRecordsReturned) {
    try {
        return CalcRun(owner, gaps, s, threads).run(numRecordsReturned);
    } catch (...) {
        return statusOfCaughtException();
    }
}

}  // namespace

VodozIrizora::VodozIrizora(QObject*) : QObject(nullptr) {}

VodozIrizora::~VodozIrizora() = default;

void VodozIrizora::setThreadCount(int threads) { threads_ = std::max(threads, 0); }

int VodozIrizora::threadCount() const { return threads_ > 0 ? threads_ : usableCores(); }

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
    const CalcSettings s{{useOrlix1, useOrlix2, usePotential, useMagField, useAuxGSE},
                         {fileOrlix1, fileOrlix2, filePotential, fileMagField, fileAuxGSE},
                         sensorCombination, coordinateSystem, WML,
                         potentialOffset1, potentialOffset2, potentialOffset2units,
                         energyRestrictStatus, energyRestrictScpType, energyRestrictType,
                         energyRestrictLow, energyRestrictHigh,
                         polarRestrictStatus, polarRestrictLow, polarRestrictHigh,
                         filterQuality, filterEFW, filterWHI, filterStats, filterDataStream,
                         fileName, guiOnOff};
    const int threads = threadCount();
    const int status = runGuarded(*this, gaps_, s, threads, numRecordsReturned);
    // Under a memory limit the threads that did start may leave too little room for the run
    // (their stacks and the spins in flight): it is done again on the calling thread alone, which
    // writes the same file. Not when its records have gone to a FIFO or a device already.
    if (status == kStatusOutOfMemory && threads > 1 && !OutputTarget::writesDirectly(s.fileName))
        return runGuarded(*this, gaps_, s, 1, numRecordsReturned);
    return status;
}
