#pragma once
// One spin between matching and writing: the spin record with its matched auxiliary values,
// copies of the instrument records it is loaded from, and once computed the moments records it
// writes. Computing touches nothing else, so spins may be computed on any thread; the same
// operations run in the same order whichever thread does it.
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "instrumentfeed.h"
#include "orlixdata.h"
#include "vodozirizora_zud.h"
#include "workerpool.h"

// The run's settings a spin's computation reads.
struct SpinSettings {
    int sensorCombination = -1;
    int coordinateSystem = 0;
    bool usePotential = false;
    bool filterQuality = false, filterEFW = false, filterWHI = false, filterStats = false,
         filterDataStream = false;
    double potentialOffset1 = 0.0, potentialOffset2 = 0.0;
    int potentialOffset2units = 1;
    int energyRestrictStatus = 0, energyRestrictScpType = 0, energyRestrictType = 0;
    double energyRestrictLow = 0.0, energyRestrictHigh = 0.0;
    int polarRestrictStatus = 0;
    double polarRestrictLow = 0.0, polarRestrictHigh = 0.0;
};

// The arguments the spin record is constructed with, per sensor (TIRU, KOVA).
struct SpinShape {
    bool used[2] = {false, false};
    int energyTableSize[2] = {-1, -1};
    int numA[2] = {0, 0}, numP[2] = {0, 0}, numE[2] = {0, 0}, realBins[2] = {0, 0};
    int levelLow[2] = {0, 0}, levelHigh[2] = {0, 0};
    QString datasetId[2];
};

// Potentials per azimuth bin for one sensor's array: its first `count` entries.
struct PotentialBins {
    bool tiru = true;
    int count = 0;
    float bins[kMaxAziBins];
};

// One record of the moments file, as computed.
struct MomentsRecord {
    QString time;
    float lowerDelta = 0.0f, upperDelta = 0.0f;
    int sweepKOVA = -1, sweepTIRU = -1;
    int regions[3] = {0, 0, 0};
    double n, v[3], vpara[3], vperp[3], Q[3], Qpara[3], Qperp[3], H[3], Hpara[3], Hperp[3];
    double P[9], T, Tpara, Tperp, j[3], jpara[3], jperp[3];
    float potentialSpinAv;
    double spinAxisLatitude, spinAxisLongitude;
};

struct SpinJob {
    PoolTask task;
    // The spin record, made and filled by computeSpin from what matching found.
    std::unique_ptr<OrlixData> spin;
    SpinShape shape;
    double spinTime = 0.0, spos = 0.0;
    PotentialBins potentials[2];
    int potentialCount = 0;
    float potentialSpinAv = 0.0f;
    double fgmB[3] = {0.0, 0.0, 0.0};
    double spinAxisLatitude = 0.0, spinAxisLongitude = 0.0;
    // Instrument records to load: first and second file, with their location tables.
    RecordCopy values[2];
    int* iWhat[2] = {nullptr, nullptr};
    bool useFile[2] = {false, false};
    bool bothSensorsInFirst = false;  // the first file holds both sensors
    int modeSensor[2] = {-1, -1};
    bool load = false;        // the records fit the spin record and are loaded
    bool fatalError = false;  // nothing is computed (the spin's records are not written)
    int sensorType = -1;
    QString timeDate;
    float deltaLower = 0.0f, deltaUpper = 0.0f;
    int padTimingMaster = -1;
    // Azimuth tables of a two-sensor record: their first aziCount entries.
    float aziBins[kMaxAziBins], aziBinsLower[kMaxAziBins], aziBinsUpper[kMaxAziBins];
    int aziCount = 0;
    Statuses combined, lowStat, highStat;  // combined: both files' flags as the filters see them
    bool potentialGap = false;
    // Written by computeSpin.
    std::vector<MomentsRecord> records;
};

// Makes the spin record, loads it, integrates it (once, or per azimuth bin in the 2-second mode) and
// fills job.records.
void computeSpin(SpinJob& job, const SpinSettings& settings);

// Spins in flight, oldest first: each is computed on the pool and handed back in the order it
// was posted, at most `limit` being in flight (none with a pool without workers, which computes
// each at once). Handed-back jobs are kept for reuse of their buffers.
class SpinWindow {
public:
    using Write = std::function<void(const SpinJob&)>;
    SpinWindow(WorkerPool& pool, const SpinSettings& settings, std::size_t limit, Write write);
    // Spins still in flight are finished (not written) before they go.
    ~SpinWindow();
    SpinWindow(const SpinWindow&) = delete;
    SpinWindow& operator=(const SpinWindow&) = delete;

    // A job to match, then to post.
    SpinJob& next();
    // Posts the job next() gave; writes the oldest ones beyond the limit.
    void post();
    // Writes every spin still in flight.
    void drain();

private:
    void writeOldest();

    WorkerPool& pool_;
    const SpinSettings& settings_;
    std::size_t limit_;
    Write write_;
    std::deque<std::unique_ptr<SpinJob>> inFlight_, spare_;
    std::unique_ptr<SpinJob> matching_;
};
