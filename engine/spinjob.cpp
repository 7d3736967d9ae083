#include "spinjob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "loaders.h"
#include "timeutil.h"

namespace {

constexpr double kValid = 3e38;

int truncToInt(double v, int nan) {
    if (std::isnan(v)) return nan;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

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

}  // namespace

void computeSpin(SpinJob& job, const SpinSettings& set) {
    job.records.clear();
    if (job.load) loadSensors(job);
    const int combination = set.sensorCombination;
    bool fatalError = job.fatalError;
    // Integration passes: one per spin, one per azimuth bin in the 2-second mode.
    int passes = 1;
    if (combination == 12) {
        passes = std::min(std::max(job.aziBinsTIRU, job.aziBinsKOVA), kMaxAziBins);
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
            if (combination == 12) fatalError = true;
        }
        if (filteredOut(job.combined, set)) s.setAllMomentsToFills();
        if (s.n == 0.0 && std::fabs(s.v[0]) > kValid && std::fabs(s.v[1]) > kValid && std::fabs(s.v[2]) > kValid &&
            std::fabs(s.T) > kValid)
            s.setAllMomentsToFills();

        QString time = job.timeDate;
        float lower = job.deltaLower, upper = job.deltaUpper;
        if (combination == 12) {
            if (pass >= job.aziCount) break;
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
