#pragma once
// Small builders of spin records for the engine's tests.
#include <QString>

#include <memory>
#include <vector>

#include "orlixdata.h"

namespace coretest {

struct SensorSpec {
    int numA = 4;
    int numP = 2;
    std::vector<float> centre, lower, upper;  // energy table, fly-back entries included
    int sweepMode = 1;
    int dataOrigin = 0;
    int levelLow = 1;
    int levelHigh = 10;
    QString id = QStringLiteral("C1_CP_ORX_TEST");
    int size() const { return static_cast<int>(centre.size()); }
};

// Energy table of `bins` touching bins, highest first, with `fly` fly-back entries in front:
// bin i spans [top * ratio^-(i+1), top * ratio^-i].
inline void ladder(SensorSpec& s, int fly, int bins, double top, double ratio)
{
    s.centre.assign(static_cast<std::size_t>(fly), -1.0f);
    s.lower.assign(static_cast<std::size_t>(fly), 0.0f);
    s.upper.assign(static_cast<std::size_t>(fly), 0.0f);
    double hi = top;
    for (int i = 0; i < bins; ++i) {
        const double lo = hi / ratio;
        const double c = 0.5 * (hi + lo);
        s.centre.push_back(static_cast<float>(c));
        s.lower.push_back(static_cast<float>(c - lo));
        s.upper.push_back(static_cast<float>(hi - c));
        hi = lo;
    }
}

// Builds the record with each given sensor in use and its tables loaded; the data stores are
// zero. Dimensions: numE = table length, fly-backs counted from the table.
inline std::unique_ptr<OrlixData> makeSpin(const SensorSpec* tiru, const SensorSpec* kova)
{
    const SensorSpec none;
    const SensorSpec& t = tiru ? *tiru : none;
    const SensorSpec& k = kova ? *kova : none;
    auto spin = std::make_unique<OrlixData>(
        tiru != nullptr, kova != nullptr, tiru ? t.size() : -1, kova ? k.size() : -1,
        tiru ? t.numA : 0, tiru ? t.numP : 0, tiru ? t.size() : 0, tiru ? t.size() : 0,
        tiru ? t.levelLow : 0, tiru ? t.levelHigh : 0, tiru ? t.id : QString(),
        kova ? k.numA : 0, kova ? k.numP : 0, kova ? k.size() : 0, kova ? k.size() : 0,
        kova ? k.levelLow : 0, kova ? k.levelHigh : 0, kova ? k.id : QString());
    if (tiru) {
        spin->energyTIRU = t.centre;
        spin->energyLowTIRU = t.lower;
        spin->energyHighTIRU = t.upper;
        spin->sweepModeTIRU = t.sweepMode;
        spin->dataOriginTIRU = t.dataOrigin;
    }
    if (kova) {
        spin->energyKOVA = k.centre;
        spin->energyLowKOVA = k.lower;
        spin->energyHighKOVA = k.upper;
        spin->sweepModeKOVA = k.sweepMode;
        spin->dataOriginKOVA = k.dataOrigin;
    }
    return spin;
}

inline float& sample(OrlixData& s, int sensor, int a, int p, int k)
{
    const bool t = sensor == 0;
    const OrlixDataDim& d = t ? s.dimTIRU : s.dimKOVA;
    const int size = t ? s.actualArraySizeTIRU : s.actualArraySizeKOVA;
    auto& store = t ? s.dataStoreTIRU : s.dataStoreKOVA;
    return store[static_cast<std::size_t>(d.numP * size * a + size * p + k)];
}

}  // namespace coretest
