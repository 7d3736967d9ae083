/*
 * Computes the moments of one spin and keeps spins in flight in the order they were posted.
 * computeSpin builds the job's spin record, loads the instrument records into it and integrates,
 * then copies each pass's moments into job.records. SpinWindow hands out one job at a time through
 * next(). post() moves that job to the back of inFlight_ and gives its task to the pool.
 * writeOldest waits for the front job, writes it, and moves it to spare_ so next() can reuse it.
 */
#include "spinjob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "faultinjection.h"
#include "loaders.h"
#include "timeutil.h"

namespace {

constexpr double kValid = 3e38;

// A double truncated toward zero. Values beyond the int range saturate, and NaN gives `nan`.
int truncToInt(double v, int nan) {
    if (std::isnan(v)) return nan;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Swaps codes 0 and 1 for the output. Example: sensor index 0 is written as 1. Other values pass
// through unchanged.
int regionCode(int sensorIndex) {
    if (sensorIndex == 0) return 1;  // TIRU
    if (sensorIndex == 1) return 0;  // KOVA
    return sensorIndex;
}

// The record loaders, as the files and their sensor modes ask.
void loadSensors(SpinJob& job) {
    OrlixData* s = job.spin.get();
    if (job.useFile[0]) {
        const RecordCopy* r = &job.values[0];
        // A two-sensor record in the first file loads both sensors. Otherwise each file loads the
        // sensor its mode names, where 0 means TIRU.
        if (job.bothSensorsInFirst) {
            putOrlixDataIntoTIRUo(r, s, job.iWhat[0]);
            putOrlixDataIntoKOVAo(r, s, job.iWhat[0]);
        } else if (job.modeSensor[0] == 0) {
            putOrlixDataIntoTIRU(r, s, job.iWhat[0]);
        } else {
            putOrlixDataIntoKOVA(r, s, job.iWhat[0]);
        }
    }
    if (job.useFile[1]) {
        const RecordCopy* r = &job.values[1];
        if (job.modeSensor[1] == 0)
            putOrlixDataIntoTIRU(r, s, job.iWhat[1]);
        else
            putOrlixDataIntoKOVA(r, s, job.iWhat[1]);
    }
}

bool filteredOut(const Statuses& st, const SpinSettings& set) {
    // Any flag above 0 whose filter is on turns the spin's moments into fill.
    return (st.qua > 0 && set.filterQuality) || (st.sta > 0 && set.filterStats) || (st.efw > 0 && set.filterEFW) ||
           (st.whi > 0 && set.filterWHI) || (st.dse > 0 && set.filterDataStream);
}

void copy3(const double* from, double* to) { std::copy(from, from + 3, to); }

MomentsRecord capture(const OrlixData& s) {
    MomentsRecord r;
    r.sweepKOVA = s.sweepModeKOVA;
    r.sweepTIRU = s.sweepModeTIRU;
    r.regions[0] = regionCode(s.sensorUsedTopRegion);
    r.regions[1] = regionCode(s.sensorUsedOverlapRegion);
    r.regions[2] = regionCode(s.sensorUsedBottomRegion);
    r.n = s.n;
    copy3(s.v, r.v);
    copy3(s.vpara, r.vpara);
    copy3(s.vperp, r.vperp);
    copy3(s.Q, r.Q);
    copy3(s.Qpara, r.Qpara);
    copy3(s.Qperp, r.Qperp);
    copy3(s.H, r.H);
    copy3(s.Hpara, r.Hpara);
    copy3(s.Hperp, r.Hperp);
    // The 3x3 pressure tensor is copied row by row into nine values.
    std::copy(&s.P[0][0], &s.P[0][0] + 9, r.P);
    r.T = s.T;
    r.Tpara = s.Tpara;
    r.Tperp = s.Tperp;
    copy3(s.j, r.j);
    copy3(s.jpara, r.jpara);
    copy3(s.jperp, r.jperp);
    r.potentialSpinAv = s.potentialSpinAv;
    r.spinAxisLatitude = s.spinAxisLatitudeGSE;
    r.spinAxisLongitude = s.spinAxisLongitudeGSE;
    return r;
}

// The spin record with everything matching found for it.
void makeSpinRecord(SpinJob& job, const SpinSettings& set) {
    const SpinShape& h = job.shape;
    job.spin = std::make_unique<OrlixData>(h.used[0], h.used[1], h.energyTableSize[0], h.energyTableSize[1], h.numA[0],
                                           h.numP[0], h.numE[0], h.realBins[0], h.levelLow[0], h.levelHigh[0],
                                           h.datasetId[0], h.numA[1], h.numP[1], h.numE[1], h.realBins[1],
                                           h.levelLow[1], h.levelHigh[1], h.datasetId[1]);
    OrlixData& d = *job.spin;
    d.padTimingMaster = job.padTimingMaster;
    // load is false when the records do not fit the spin record. The record then stays unloaded.
    if (job.load) loadSensors(job);
    d.spinTime = job.spinTime;
    d.spos = job.spos;
    for (int k = 0; k < job.potentialCount; ++k) {
        const PotentialBins& p = job.potentials[k];
        std::vector<float>& dest = p.tiru ? d.potentialTIRU : d.potentialKOVA;
        std::copy(p.bins, p.bins + p.count, dest.begin());
    }
    std::copy(job.fgmB, job.fgmB + 3, d.fgmB);
    d.spinAxisLatitudeGSE = job.spinAxisLatitude;
    d.spinAxisLongitudeGSE = job.spinAxisLongitude;
    d.potentialSpinAv = job.potentialSpinAv;
    d.potentialOffset1 = set.potentialOffset1;
    d.potentialOffset2 = set.potentialOffset2;
    d.potentialOffset2units = set.potentialOffset2units;
    d.setRestrictedEnergyIntegration(set.energyRestrictStatus, set.energyRestrictType, set.energyRestrictScpType,
                                     set.energyRestrictLow, set.energyRestrictHigh);
    d.setRestrictedPolarIntegration(set.polarRestrictStatus, set.polarRestrictLow, set.polarRestrictHigh);
}

}  // namespace

void computeSpin(SpinJob& job, const SpinSettings& set) {
    allocationFaultPoint(FaultSite::Worker);
    // Jobs come back from spare_, so records from an earlier spin must be cleared first.
    job.records.clear();
    makeSpinRecord(job, set);
    const int combination = set.sensorCombination;
    // A local copy, so the 2-second mode can stop passes without changing job.fatalError.
    bool fatalError = job.fatalError;
    // Integration passes: one per spin, one per azimuth bin in the 2-second mode.
    int passes = 1;
    if (combination == 12) {
        // Example: numA of 16 and 32 gives 32 passes, capped at kMaxAziBins.
        passes = std::min(std::max(job.shape.numA[0], job.shape.numA[1]), kMaxAziBins);
        // Per-azimuth time tags come from the azimuth tables of a two-sensor record.
        if (!job.bothSensorsInFirst) fatalError = true;
    }
    OrlixData& s = *job.spin;
    for (int pass = 0; pass < passes && !fatalError; ++pass) {
        if (s.integrate(combination, set.usePotential ? 1 : 0, pass) == 100) {
            s.convertToRelativeMoments();
            s.applyRotation(set.coordinateSystem);
            s.calculateCurrents();
            s.adjustUnits();
        } else {
            s.setAllMomentsToFills();
            // In the 2-second mode a failed pass stops the loop at the check below, before its own
            // record is written. Records from earlier passes are kept.
            if (combination == 12) fatalError = true;
        }
        if (filteredOut(job.combined, set)) s.setAllMomentsToFills();
        // A density of exactly 0 together with fill in every velocity component and in T also
        // makes the whole record fill.
        if (s.n == 0.0 && std::fabs(s.v[0]) > kValid && std::fabs(s.v[1]) > kValid && std::fabs(s.v[2]) > kValid &&
            std::fabs(s.T) > kValid)
            s.setAllMomentsToFills();

        QString time = job.timeDate;
        float lower = job.deltaLower, upper = job.deltaUpper;
        if (combination == 12) {
            // Passes beyond the azimuth table end without a record.
            if (pass >= job.aziCount) break;
            // spos is truncated to an int, and NaN is passed as 0.
            generateDateTime(job.timeDate, job.deltaLower, job.deltaUpper, truncToInt(s.spos, 0), job.aziBins[pass],
                             job.aziBinsLower[pass], job.aziBinsUpper[pass], &time, &lower, &upper,
                             job.padTimingMaster);
        }
        if (fatalError) break;
        MomentsRecord& r = job.records.emplace_back(capture(s));
        r.time = time;
        r.lowerDelta = lower;
        r.upperDelta = upper;
    }
}

// settings_ is held by reference, so the settings must outlive the window.
SpinWindow::SpinWindow(WorkerPool& pool, const SpinSettings& settings, std::size_t limit, Write write)
    : pool_(pool), settings_(settings), limit_(limit), write_(std::move(write)) {}

// Waiting keeps each task alive until it has finished. Exceptions are swallowed because a
// destructor must not throw.
SpinWindow::~SpinWindow() {
    for (auto& job : inFlight_) {
        try {
            pool_.wait(job->task);
        } catch (...) {
        }
    }
}

// Until post() is called, repeated calls return the same job. A new job's task captures its own
// address, which stays valid as the unique_ptr moves between the deques.
SpinJob& SpinWindow::next() {
    if (!matching_) {
        if (spare_.empty()) {
            matching_ = std::make_unique<SpinJob>();
            SpinJob* job = matching_.get();
            job->task.run = [job, this] { computeSpin(*job, settings_); };
        } else {
            matching_ = std::move(spare_.front());
            spare_.pop_front();
        }
    }
    return *matching_;
}

void SpinWindow::post() {
    SpinJob* job = matching_.get();
    if (!job) return;
    inFlight_.push_back(std::move(matching_));
    pool_.post(job->task);
    while (inFlight_.size() > limit_) writeOldest();
}

void SpinWindow::drain() {
    while (!inFlight_.empty()) writeOldest();
}

void SpinWindow::writeOldest() {
    SpinJob& job = *inFlight_.front();
    // Jobs are written in the order they were posted, whichever one finishes first.
    pool_.wait(job.task);
    write_(job);
    // The spin record is freed, while the job's other buffers are kept for reuse.
    job.spin.reset();
    spare_.push_back(std::move(inFlight_.front()));
    inFlight_.pop_front();
}
