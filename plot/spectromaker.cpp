#include "spectromaker.h"

#include "Vuqplot.h"
#include "faultinjection.h"
#include "getlocations.h"
#include "interpolate_linear.h"
#include "misc.h"
#include "plotclock.h"
#include "readfile.h"
#include "timeutil.h"
#include "workerpool.h"

#include <QColor>
#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Phase space density (s^3/km^6) times the squared energy (eV^2) to differential energy flux
// (ergs/cm^2-s-str-eV).
constexpr double cPtoD = 9.907880889867832e-12;
// One electronvolt in ergs: dividing the energy flux factor by it and by the energy gives the
// number flux (1/cm^2-s-str-eV).
constexpr double kErgPerEV = 1.602e-12;
constexpr double kFillMagnitude = 3e38;
// Potential samples and slice edges further apart than this are not interpolated between.
constexpr double kNeighbourSeconds = 6.0;
// Where an energy edge goes when its cell is to be hidden: below every energy axis.
constexpr float kHiddenEdge = -100.0f;

// Location slots of the instrument variables.
enum Slot {
    kTime = 0,
    kTimeDeltaLower = 1,
    kTimeDeltaUpper = 2,
    kRealSize = 5,
    kEnergy = 9,
    kEnergyDeltaLower = 10,
    kEnergyDeltaUpper = 11,
    kData = 12,
    kOverlapData = 26,
    kOverlapRealSize = 30,
    kOverlapEnergy = 34,
    kOverlapEnergyDeltaLower = 35,
    kOverlapEnergyDeltaUpper = 36,
};
constexpr int kPotentialValue = 13;

constexpr int kOrlixTableSize = 50;
constexpr int kPotentialTableSize = 20;
static_assert(kOrlixTableSize >= kLocationSlots && kPotentialTableSize > kPotentialValue);

// The variables drawn from one instrument file: those of a single-sensor file, or the TIRU
// overlap region of a file of both sensors.
struct DrawnVariables {
    int realSize, energy, energyLower, energyUpper, data;
};

DrawnVariables drawnVariables(const int* iWhat, bool twoSensors)
{
    if (twoSensors)
        return {iWhat[kOverlapRealSize], iWhat[kOverlapEnergy], iWhat[kOverlapEnergyDeltaLower],
                iWhat[kOverlapEnergyDeltaUpper], iWhat[kOverlapData]};
    return {iWhat[kRealSize], iWhat[kEnergy], iWhat[kEnergyDeltaLower], iWhat[kEnergyDeltaUpper],
            iWhat[kData]};
}

struct InstrumentFile {
    QString path;
    ReadFile reader;
    bool opened = false;
    bool inUse = false;
    bool twoSensors = false;
    QString titlePart;
    int iWhat[kOrlixTableSize];
};

bool isFill(double v, double fill)
{
    return !(std::fabs(v) <= kFillMagnitude) || v == fill;
}

// A variable's FILLVAL as the single-precision value its samples are read as; NaN (equal to
// nothing) when the attribute is missing or no number.
double fillValueOf(ReadFile& f, int var)
{
    bool ok = false;
    const float fill = f.getVariableAttr(var, QStringLiteral("FILLVAL")).trimmed().toFloat(&ok);
    return ok ? double(fill) : std::numeric_limits<double>::quiet_NaN();
}

// Number of values of one record of a variable: the product of its sizes (0 when unknown).
qsizetype valueCount(ReadFile& f, int var)
{
    if (var < 0)
        return 0;
    const int dims = std::max(1, f.getVariableDimension(var));
    qsizetype n = 1;
    for (int d = 0; d < dims; ++d) {
        const int s = f.getVariableSize(var, d);
        if (s < 1 || n > (qsizetype(1) << 40) / s)
            return 0;
        n *= s;
    }
    return n;
}

// Seconds of an ISO time text on `clock`'s axis; false for a text that gives no finite time.
bool secondsOf(PlotClock& clock, const QString& iso, double* out)
{
    *out = clock.seconds(iso);
    return std::isfinite(*out);
}

// The title part of an instrument file from its dataset identifier; false when the
// identifier has too few parts to make one.
bool titlePartOf(const QString& id, QString* part)
{
    const QStringList parts = id.split(QLatin1Char('_'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const bool pitch = id.contains(QLatin1String("PITCH"), Qt::CaseSensitive);
    const qsizetype needed = pitch ? 5 : 4;
    if (parts.size() < needed)
        return false;
    *part = parts.mid(0, needed).join(QLatin1Char('_'));
    if (pitch)
        *part += QLatin1String(" (energy overlap region only shown)");
    return true;
}

QString colourBarLabel(int units)
{
    switch (units) {
    case 0: return QStringLiteral("Phase space density (s^3/km^6)");
    case 2: return QStringLiteral("Differential number flux (1/cm^2-s-str-eV)");
    default: return QStringLiteral("Differential energy flux (ergs/cm^2-s-str-eV)");
    }
}

// Factor from phase space density to the chosen units at centre energy `ec` (eV).
double unitFactor(int units, double ec)
{
    switch (units) {
    case 0: return 1.0;
    case 2: return cPtoD / kErgPerEV * ec;
    default: return cPtoD * ec * ec;
    }
}

bool validRange(double low, double high)
{
    return std::isfinite(low) && std::isfinite(high) && low > 0.0 && high > low;
}

// Everything one makePlot call holds; released when it goes out of scope, files closed.
struct SpectroRun {
    InstrumentFile orlix[2];
    ReadFile potentialFile;
    bool potentialOpened = false;
    bool usePotential = false;
    int iWhatP[kPotentialTableSize];
    std::vector<double> pX, pA;

    ~SpectroRun()
    {
        for (InstrumentFile& f : orlix)
            if (f.opened)
                f.reader.close();
        if (potentialOpened)
            potentialFile.close();
    }
};

// One spin record of an instrument file, checked and decoded, ready to be drawn. The buffers
// are sized from the file's variables and kept from record to record.
struct SpinRecord {
    int file = 0;  // which instrument file (0 or 1) the record comes from
    int A = 0, P = 0, E = 0;  // azimuth, polar and energy bins of this record
    qsizetype ne = 0;         // energy bins of the data variable's layout
    double spinBegin = 0.0, spinDur = 0.0;
    double fill = 0.0;  // the data variable's fill value
    std::vector<int> realSize;
    std::vector<float> energy, energyLower, energyUpper, data;
    float deltaLower[1] = {}, deltaUpper[1] = {};
};

// Reads the spin records of the instrument files in use, file 1 first, skipping those that
// cannot be drawn. A file whose variables are missing or unusable gives no records.
class SpinDecoder {
public:
    SpinDecoder(InstrumentFile* files, QDate plotDate) : files_(files), clock_(plotDate) {}

    // The next drawable record into `out`; false once every file is read.
    bool next(SpinRecord* out);

private:
    bool prepare(InstrumentFile& f);
    bool readRecord(SpinRecord* out);

    InstrumentFile* files_;
    int current_ = 0;
    bool prepared_ = false;
    PlotClock clock_;
    QString timeText_;
    // Of the file being read.
    DrawnVariables v_{};
    int tVar_ = -1, dlVar_ = -1, duVar_ = -1;
    qsizetype nSize_ = 0, ne_ = 0, nE_ = 0, nLower_ = 0, nUpper_ = 0, nData_ = 0, energyTable_ = 0;
    double fill_ = 0.0;
};

bool SpinDecoder::next(SpinRecord* out)
{
    while (current_ < 2) {
        InstrumentFile& f = files_[current_];
        if (!prepared_ && f.inUse && prepare(f))
            prepared_ = true;
        if (prepared_ && readRecord(out))
            return true;
        prepared_ = false;
        ++current_;
    }
    return false;
}

// The variables of one file and the sizes of their records; false when they cannot be drawn.
bool SpinDecoder::prepare(InstrumentFile& f)
{
    ReadFile& rf = f.reader;
    v_ = drawnVariables(f.iWhat, f.twoSensors);
    tVar_ = f.iWhat[kTime];
    dlVar_ = f.iWhat[kTimeDeltaLower];
    duVar_ = f.iWhat[kTimeDeltaUpper];
    if (tVar_ < 0 || dlVar_ < 0 || duVar_ < 0 || v_.realSize < 0 || v_.energy < 0 ||
        v_.energyLower < 0 || v_.energyUpper < 0 || v_.data < 0)
        return false;
    if (valueCount(rf, dlVar_) != 1 || valueCount(rf, duVar_) != 1)
        return false;
    nSize_ = valueCount(rf, v_.realSize);
    ne_ = rf.getVariableSize(v_.energy, 0);
    nE_ = valueCount(rf, v_.energy);
    nLower_ = valueCount(rf, v_.energyLower);
    nUpper_ = valueCount(rf, v_.energyUpper);
    nData_ = valueCount(rf, v_.data);
    if (nSize_ < 3 || ne_ < 1 || nE_ < 1 || nLower_ < 1 || nUpper_ < 1 || nData_ < 1)
        return false;
    energyTable_ = std::min({ne_, nE_, nLower_, nUpper_});
    fill_ = fillValueOf(rf, v_.data);
    clock_ = PlotClock(clock_.day());
    return true;
}

bool SpinDecoder::readRecord(SpinRecord* out)
{
    ReadFile& rf = files_[current_].reader;
    // No-ops but for the first record of a file, or a file of other sizes than the last.
    out->realSize.resize(size_t(nSize_));
    out->energy.resize(size_t(nE_));
    out->energyLower.resize(size_t(nLower_));
    out->energyUpper.resize(size_t(nUpper_));
    out->data.resize(size_t(nData_));
    while (rf.readRecord(true) == kStatusOk) {
        double centre = 0.0;
        if (rf.getDataValue(v_.realSize, out->realSize.data()) != kStatusOk ||
            rf.getDataEpoch(tVar_, &timeText_) != kStatusOk || !secondsOf(clock_, timeText_, &centre) ||
            rf.getDataValue(dlVar_, out->deltaLower) != kStatusOk ||
            rf.getDataValue(duVar_, out->deltaUpper) != kStatusOk ||
            rf.getDataValue(v_.energy, out->energy.data()) != kStatusOk ||
            rf.getDataValue(v_.energyLower, out->energyLower.data()) != kStatusOk ||
            rf.getDataValue(v_.energyUpper, out->energyUpper.data()) != kStatusOk ||
            rf.getDataValue(v_.data, out->data.data()) != kStatusOk)
            continue;
        const int A = out->realSize[0], P = out->realSize[1], E = out->realSize[2];
        // A record whose sizes do not fit its variables is skipped rather than read past them.
        if (A < 1 || P < 1 || E < 1 || E > energyTable_ || qsizetype(A) * P * ne_ > nData_ ||
            qsizetype(A) * E > std::numeric_limits<int>::max())
            continue;
        const double spinDur = double(out->deltaLower[0]) + double(out->deltaUpper[0]);
        if (!std::isfinite(spinDur) || spinDur <= 0.0)
            continue;
        out->file = current_;
        out->A = A, out->P = P, out->E = E;
        out->ne = ne_;
        out->spinBegin = centre - double(out->deltaLower[0]);
        out->spinDur = spinDur;
        out->fill = fill_;
        return true;
    }
    return false;
}

// Decodes the spin records on a thread of its own into a small ring of records while the
// builder's thread draws them, in the order the decoder gives them. The ring's records are
// allocated once, so memory stays flat whatever the length of the files.
class ReadAhead {
public:
    // Throws std::system_error when the system cannot start the thread.
    explicit ReadAhead(SpinDecoder& decoder)
        : slots_(kSlots), thread_(startQuietThread("vz-spectro", [this, &decoder] { produce(decoder); }))
    {
    }
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next record, waiting for it; null at the end. A failure of the reading thread is
    // raised here.
    const SpinRecord* next()
    {
        std::unique_lock lock(mutex_);
        filledOrDone_.wait(lock, [this] { return filled_ > 0 || done_; });
        if (filled_ > 0)
            return &slots_[size_t(head_)];
        lock.unlock();
        stop();
        if (failure_)
            std::rethrow_exception(failure_);
        return nullptr;
    }

    // Gives the record from next back to the reading thread.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            head_ = (head_ + 1) % kSlots;
            --filled_;
        }
        freed_.notify_one();
    }

private:
    static constexpr int kSlots = 6;

    void produce(SpinDecoder& decoder)
    {
        try {
            int tail = 0;
            for (;;) {
                {
                    std::unique_lock lock(mutex_);
                    freed_.wait(lock, [this] { return filled_ < kSlots || stopped_; });
                    if (stopped_)
                        break;
                }
                allocationFaultPoint(FaultSite::SpectroReader);
                // The slot at the tail belongs to this thread until it is published.
                if (!decoder.next(&slots_[size_t(tail)]))
                    break;
                {
                    std::lock_guard lock(mutex_);
                    ++filled_;
                }
                filledOrDone_.notify_one();
                tail = (tail + 1) % kSlots;
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        filledOrDone_.notify_one();
    }

    // Ends the reading thread (at once when it is still reading) and waits for it.
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        freed_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    std::vector<SpinRecord> slots_;
    std::mutex mutex_;
    std::condition_variable filledOrDone_, freed_;
    int head_ = 0, filled_ = 0;
    bool done_ = false, stopped_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once the ring is in place
};

} // namespace

SpectroMaker::SpectroMaker() = default;
SpectroMaker::~SpectroMaker() = default;

void SpectroMaker::getSpacecraftPotential(double azBegin, double azEnd, int* iScpCount, int iMax,
                                          const double* pX, const double* pA, double* potential)
{
    const int start = std::max(0, *iScpCount);
    int k = start;
    int found = 0;
    int iFoundC = -1, iFoundL = -1, iFoundH = -1;
    while (found == 0 && k < iMax) {
        bool beyond = false;
        if (azBegin <= pX[k] && pX[k] < azEnd) {
            iFoundC = k;
            found = 1;
            k = std::max(k - 8, 0);
        } else if (pX[k] < azBegin) {
            iFoundL = k;
        } else if (pX[k] > azEnd) {
            iFoundH = k;
            beyond = true;
        }
        ++k;
        if (iFoundL >= 0 && iFoundH >= 0 && std::fabs(pX[iFoundL] - azBegin) < kNeighbourSeconds &&
            std::fabs(pX[iFoundH] - azEnd) < kNeighbourSeconds) {
            found = 2;
            k = std::max(k - 8, 0);
        }
        // The series runs forward in time: past the slice, no later sample can be inside it
        // or a nearer neighbour.
        if (found == 0 && beyond)
            break;
    }
    switch (found) {
    case 1:
        *potential = pA[iFoundC];
        *iScpCount = k;
        break;
    case 2:
        *potential = interpolateLinear(pX[iFoundL], pX[iFoundH], pA[iFoundL], pA[iFoundH],
                                       (azBegin + azEnd) / 2.0);
        *iScpCount = k;
        break;
    default:
        // A miss leaves the cursor where this search began, for the slices that follow.
        *potential = kNoPotential;
        *iScpCount = start;
        break;
    }
}

namespace {

// One makePlot call, step by step; the builder's fields are read through `s`.
class SpectroBuild {
public:
    explicit SpectroBuild(const SpectroMaker& s) : s_(s) {}

    int run(QImage* out);

private:
    int openFiles();
    int checkPotentialType();
    int checkInstrumentFiles();
    void locateVariables();
    bool chooseSpan();
    void setUpEngine();
    void readPotentialSeries();
    void drawScalesAndFrame();
    void drawCells(SpinDecoder& decoder, std::optional<ReadAhead>& ahead);
    void drawRecordCells(const SpinRecord& rec, int* cursor);
    void drawPotentialCurve();
    void finish(QImage* out);

    const SpectroMaker& s_;
    SpectroRun r_;
    std::unique_ptr<VuqPlot> plot_;
    std::vector<VuqPlot::SpectrogramCell> cells_;  // of one record
    QString title_;
    QDate plotDate_;
    double beginTime_ = 0.0, endTime_ = 0.0;
    double durMajX_ = 0.0;
    int nMinX_ = 0, nMaj_ = 0, nMin_ = 0;
    int saveResult_ = kStatusOk;
};

int SpectroBuild::run(QImage* out)
{
    if (!validRange(s_.yMin, s_.yMax) || !validRange(s_.cMin, s_.cMax))
        return kStatusSpectroLimits;
    int status = openFiles();
    if (status == kStatusOk)
        status = checkPotentialType();
    if (status == kStatusOk)
        status = checkInstrumentFiles();
    if (status != kStatusOk)
        return status;
    if (!r_.orlix[0].inUse && !r_.orlix[1].inUse)
        return -27;
    locateVariables();
    if (!chooseSpan())
        return -1;
    // The instrument files are read from here on by the decoder alone, on a thread of its own
    // when reading ahead, while this thread sets up the page and reads the potential.
    SpinDecoder decoder(r_.orlix, plotDate_);
    std::optional<ReadAhead> ahead;
    if (s_.readAhead) {
        try {
            ahead.emplace(decoder);
        } catch (const std::system_error&) {
            // No room for another thread (`ahead` stays empty): this thread decodes the records.
        }
    }
    setUpEngine();
    readPotentialSeries();
    drawScalesAndFrame();
    plot_->beginCells();
    drawCells(decoder, ahead);
    plot_->endCells();
    drawPotentialCurve();
    finish(out);
    return saveResult_;
}

// Opens the files in use, instrument files first, then reads every header.
int SpectroBuild::openFiles()
{
    r_.orlix[0].path = s_.fileOrlix1;
    r_.orlix[1].path = s_.fileOrlix2;
    for (InstrumentFile& f : r_.orlix) {
        f.inUse = !f.path.isEmpty();
        if (!f.inUse)
            continue;
        if (f.reader.open(f.path) != kStatusOk)
            return -30;
        f.opened = true;
    }
    r_.usePotential = !s_.filePotential.isEmpty();
    if (r_.usePotential) {
        if (r_.potentialFile.open(s_.filePotential) != kStatusOk)
            return -30;
        r_.potentialOpened = true;
    }
    for (InstrumentFile& f : r_.orlix)
        if (f.opened)
            f.reader.readHeader();
    if (r_.potentialOpened)
        r_.potentialFile.readHeader();
    return kStatusOk;
}

int SpectroBuild::checkPotentialType()
{
    if (!r_.usePotential)
        return kStatusOk;
    const int type = checkForFileType(r_.potentialFile.getDATASET_ID());
    return (type == 100 || type == 101) ? kStatusOk : -3;
}

// Title part, type and sensor filter of each instrument file, file 1 first.
int SpectroBuild::checkInstrumentFiles()
{
    for (InstrumentFile& f : r_.orlix) {
        if (!f.inUse)
            continue;
        const QString id = f.reader.getDATASET_ID();
        const int type = checkForFileType(id);
        if (!titlePartOf(id, &f.titlePart) || (type != 0 && type != 1 && type != 20))
            return -1;
        if ((type == 0 && s_.spectroSensors == 2) || (type == 1 && s_.spectroSensors == 1))
            f.inUse = false;
        f.twoSensors = type == 20;
    }
    return kStatusOk;
}

// Each instrument file gets its own location table; the potential file its own.
void SpectroBuild::locateVariables()
{
    for (InstrumentFile& f : r_.orlix) {
        std::fill(std::begin(f.iWhat), std::end(f.iWhat), -1);
        if (f.inUse)
            getOrlixLocations(&f.reader, f.iWhat);
    }
    std::fill(std::begin(r_.iWhatP), std::end(r_.iWhatP), -1);
    if (r_.usePotential)
        getPotentialLocations(&r_.potentialFile, r_.iWhatP);
}

// Span, title and plot date from the instrument files in use. False when a time span cannot
// be read from them.
bool SpectroBuild::chooseSpan()
{
    QString begin, end;
    double decBegin = 0.0, decEnd = 0.0;
    bool first = true;
    for (InstrumentFile& f : r_.orlix) {
        if (!f.inUse)
            continue;
        const QString b = f.reader.getTimeBegin();
        const QString e = f.reader.getTimeEnd();
        const double db = qTimeToDec(b);
        const double de = qTimeToDec(e);
        if (db == kBadDecimalDay || de == kBadDecimalDay)
            return false;
        if (first) {
            begin = b, end = e, decBegin = db, decEnd = de;
            title_ = f.titlePart;
        } else {
            // The later file wins ties of the begin, as the earlier-begins test is strict.
            if (!(decBegin < db))
                begin = b, decBegin = db;
            if (!(decEnd > de))
                end = e, decEnd = de;
            title_ += QLatin1String(" + ") + f.titlePart;
        }
        first = false;
    }
    plotDate_ = toQDate(begin);
    PlotClock clock(plotDate_);
    return secondsOf(clock, begin, &beginTime_) && secondsOf(clock, end, &endTime_);
}

void SpectroBuild::setUpEngine()
{
    plot_ = std::make_unique<VuqPlot>(s_.plotWidth, s_.plotHeight, QString(), -1, false);
    plot_->initialDate = plotDate_;
    plot_->setPlotLineWidth(1);
    plot_->setCurveLineWidth(1);
    plot_->setBackgroundColor(Qt::white);
    plot_->setLayout(1, 1, title_, QString());
    plot_->setLegendLocation(2);
    plot_->showValuesX(0, 0, 1);
    plot_->setPlotType(0, 0, 2);
    plot_->setScaleTypeY(0, 0, 1);
    plot_->setScaleTypeX(0, 0, 0);
}

// Every valid sample of the potential file, as times on the plot's axis and offset-corrected
// potentials; the series holds what the file holds.
void SpectroBuild::readPotentialSeries()
{
    if (!r_.usePotential)
        return;
    const int tVar = r_.iWhatP[0];
    const int vVar = r_.iWhatP[kPotentialValue];
    if (tVar < 0 || vVar < 0)
        return;
    ReadFile& f = r_.potentialFile;
    const double fill = fillValueOf(f, vVar);
    const qsizetype n = valueCount(f, vVar);
    if (n < 1)
        return;
    std::vector<float> value(static_cast<size_t>(n));
    PlotClock clock(plotDate_);
    QString timeText;
    while (f.readRecord(true) == kStatusOk) {
        double x = 0.0;
        if (f.getDataEpoch(tVar, &timeText) != kStatusOk || !secondsOf(clock, timeText, &x))
            continue;
        if (f.getDataValue(vVar, value.data()) != kStatusOk)
            continue;
        const double v = value[0];
        if (isFill(v, fill))
            continue;
        r_.pX.push_back(x);
        r_.pA.push_back(s_.scpOff1 - v);
    }
}

void SpectroBuild::drawScalesAndFrame()
{
    double tMin = 0.0, tMax = 0.0, vMin = 0.0, vMax = 0.0;
    VuqPlot::getAutoScaleX(r_.pX.data(), -1, beginTime_, endTime_, &durMajX_, &nMinX_, &tMin, &tMax);
    VuqPlot::getAutoScaleY(s_.yMin, s_.yMax, &nMaj_, &nMin_, &vMin, &vMax, 1);
    plot_->setPlotAxisLimits(0, 0, tMin, tMax, vMin, vMax);
    plot_->drawFrame(0, 0, false);
    plot_->setLabelY(0, 0, QStringLiteral("energy (eV)"));
    plot_->drawColourBox(0, 0, s_.cMin, s_.cMax, colourBarLabel(s_.unitsSpectro), -1);
}

// Every drawable record in the decoder's order; the potential search starts afresh with each
// file.
void SpectroBuild::drawCells(SpinDecoder& decoder, std::optional<ReadAhead>& ahead)
{
    int cursor = 0;
    int file = -1;
    auto draw = [&](const SpinRecord& rec) {
        if (rec.file != file)
            file = rec.file, cursor = 0;
        drawRecordCells(rec, &cursor);
    };
    if (ahead) {
        while (const SpinRecord* rec = ahead->next()) {
            draw(*rec);
            ahead->release();
        }
        return;
    }
    SpinRecord rec;
    while (decoder.next(&rec))
        draw(rec);
}

void SpectroBuild::drawRecordCells(const SpinRecord& b, int* cursor)
{
    allocationFaultPoint(FaultSite::SpectroBuilder);
    const int A = b.A, P = b.P, E = b.E;
    const double spinBegin = b.spinBegin, spinDur = b.spinDur, fill = b.fill;
    const int mode = s_.spectroEnergy;
    const int iCountP = int(r_.pX.size());
    // The record's cells azimuth by azimuth, a cell for every energy bin (NaN where there is
    // nothing to draw), so that the engine may leave out a cell the next azimuth paints over.
    constexpr double kNothing = std::numeric_limits<double>::quiet_NaN();
    cells_.assign(size_t(A) * size_t(E), VuqPlot::SpectrogramCell{kNothing, 0.0, 0.0, 0.0, 0.0});
    for (int jA = 0; jA < A; ++jA) {
        const double xBegin = spinBegin + jA * spinDur / A;
        const double xEnd = spinBegin + (jA + 1) * spinDur / A;
        double potential = SpectroMaker::kNoPotential;
        if (mode > 0)
            SpectroMaker::getSpacecraftPotential(xBegin, xEnd, cursor, iCountP, r_.pX.data(),
                                                 r_.pA.data(), &potential);
        const bool havePotential = std::fabs(potential) < kFillMagnitude;
        for (int jE = 0; jE < E; ++jE) {
            const float ec = b.energy[size_t(jE)];
            // The fly-back bins carry negative energies.
            if (!(ec >= 0.0f))
                continue;
            float lower = ec - b.energyLower[size_t(jE)];
            float upper = ec + b.energyUpper[size_t(jE)];
            double weightEnergy = ec;
            if (mode == 2 && havePotential) {
                lower = float(lower - potential);
                upper = float(upper - potential);
                weightEnergy = double(ec) - potential;
                if (upper < 0.0f)
                    lower = upper = kHiddenEdge;
                else if (lower < 0.0f)
                    lower = 0.0f;
            } else if (mode == 1 && havePotential && double(lower) <= potential) {
                lower = upper = kHiddenEdge;
            }
            const double conv = unitFactor(s_.unitsSpectro, weightEnergy);
            // Mean over the polar bins that hold a value; non-positive values count as zero.
            double sum = 0.0;
            int count = 0;
            const float* cell = b.data.data() + qsizetype(jA) * P * b.ne + jE;
            for (int jP = 0; jP < P; ++jP) {
                const double d = cell[qsizetype(jP) * b.ne];
                if (isFill(d, fill))
                    continue;
                ++count;
                const double v = d * conv;
                if (v > 0.0)
                    sum += v;
            }
            if (count == 0)
                continue;
            cells_[size_t(jA) * size_t(E) + size_t(jE)] = {sum / count, xBegin, xEnd, lower, upper};
        }
    }
    plot_->drawSpectrogramCells(0, 0, cells_.data(), A * E, E, s_.cMin, s_.cMax);
}

void SpectroBuild::drawPotentialCurve()
{
    if (r_.pX.empty() || s_.spectroEnergy == 2)
        return;
    plot_->drawCurve(0, 0, Qt::black, int(r_.pX.size()), r_.pX.data(), r_.pA.data(), QString(), 0);
}

void SpectroBuild::finish(QImage* out)
{
    plot_->setNumTicksY(0, 0, nMaj_, nMin_);
    plot_->setNumTicksX(0, 0, durMajX_, nMinX_);
    plot_->drawFrame(0, 0, true);
    const QImage& canvas = *plot_->plot;
    *out = canvas.copy(0, 0, canvas.width(), canvas.height());
    if (!s_.fileSave.isEmpty() && !plot_->saveToFile(s_.fileSave))
        saveResult_ = kStatusPlotSaveFailed;
}

} // namespace

int SpectroMaker::makePlot()
{
    QImage image;
    int status = kStatusOk;
    // A failed allocation, here or on the read-ahead thread (raised here), is a failure status;
    // the build's thread has ended and its files are closed by then.
    try {
        SpectroBuild build(*this);
        status = build.run(&image);
    } catch (...) {
        status = statusOfCaughtException();
        image = QImage();
    }
    if (!image.isNull())
        qPlot = image;
    return status;
}
