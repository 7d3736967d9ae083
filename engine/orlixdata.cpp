// Spin record: construction, fills and the choice of energy regions per sensor combination.
#include "orlixdata.h"

#include <cstddef>

namespace {

// Level number given to every real bin of a sensor whose sweep mode defines no level step:
// distinct per sensor and far below any level a real sweep can number (even one whose numbers
// run below zero), so that no overlap can be matched on them, summation offset included.
constexpr int32_t kNoLevelTIRU = -1000000000;
constexpr int32_t kNoLevelKOVA = -1100000000;

// Does nothing for a sensor that is not used, so its vectors stay empty. The data store always
// gets the full kDataStoreSize entries. The four energy tables are sized only when numEnAct lies
// in 0..kDataStoreSize; otherwise they are left as they were, and sensorFits later rejects the
// sensor because the table sizes no longer match actualArraySize. The potential count comes from
// potentialEntries, so that wouldFit and the constructor agree.
void allocateSensor(bool used, int numEnAct, int numA, std::vector<float>& store,
                    std::vector<int32_t>& used_levels, std::vector<float>& e,
                    std::vector<float>& eLow, std::vector<float>& eHigh,
                    std::vector<float>& potential)
{
    if (!used)
        return;
    store.assign(static_cast<std::size_t>(kDataStoreSize), 0.0f);
    if (numEnAct >= 0 && numEnAct <= kDataStoreSize) {
        const auto sz = static_cast<std::size_t>(numEnAct);
        used_levels.assign(sz, 0);
        e.assign(sz, 0.0f);
        eLow.assign(sz, 0.0f);
        eHigh.assign(sz, 0.0f);
    }
    potential.assign(static_cast<std::size_t>(OrlixData::potentialEntries(used, numA)), 0.0f);
}

// Maps a data-origin code to a distribution type; any code not listed gives type 0. For example,
// origin 12 gives type 6 and origin 3 gives type 2.
int distTypeFromOrigin(int origin)
{
    switch (origin) {
    case 0: return 3;
    case 3: return 2;
    case 1:
    case 2: return 4;
    case 11:
    case 12: return 6;
    case 21:
    case 22: return 5;
    default: return 0;
    }
}

// Counts leading entries equal to exactly -1.0 and stops at the first other value, looking at most
// at ten entries and never past the table size. An empty table gives 0, and {-1, -1, 5.2, ...}
// gives 2.
int flyBackCount(const std::vector<float>& energy)
{
    int count = 0;
    const std::size_t limit = energy.size() < 10 ? energy.size() : 10;
    for (std::size_t i = 0; i < limit && energy[i] == -1.0f; ++i)
        ++count;
    return count;
}

// Distribution type, energy summation, fly-back count and level numbers of one sensor.
void classifySensor(int dataOrigin, const QString& dataSetId, int sweepMode, int levelHigh,
                    int32_t& distType, int32_t& summation, OrlixDataDim& dim,
                    std::vector<int32_t>& levels, int32_t noLevel)
{
    // A data-set id containing "3DR" forces type 2 whatever the origin said.
    distType = distTypeFromOrigin(dataOrigin);
    if (dataSetId.contains(QLatin1String("3DR"), Qt::CaseSensitive))
        distType = 2;

    // The summation code is later compared only with 2 and 0 when the overlap offset eOff2 is
    // chosen. For type 2: sweep mode 2 gives 0, mode 1 gives 4, any other mode gives 2.
    if (distType == 2)
        summation = sweepMode == 2 ? 0 : (sweepMode == 1 ? 4 : 2);
    else if (distType == 6)
        summation = 2;
    else
        summation = 0;

    // Only type 0 replaces the fly-back count read from the energy table. Sweep modes other than
    // 1..3 keep the counted value.
    if (distType == 0) {
        if (sweepMode == 2)
            dim.numEfly = 1;
        else if (sweepMode == 1)
            dim.numEfly = 4;
        else if (sweepMode == 3)
            dim.numEfly = 2;
    }

    // These start at 0 because energyLevels leaves top untouched for an unknown sweep mode and
    // sets skip to -1, so the loop then writes noLevel into every bin.
    int skip = 0;
    int num = 0;
    int top = 0;
    energyLevels(sweepMode, levelHigh, &skip, &num, &top, distType);
    // Clamping to the table size means a table shorter than numE (for example, empty because it
    // was never allocated) is never written past.
    const int last = dim.numE < static_cast<int>(levels.size()) ? dim.numE
                                                                : static_cast<int>(levels.size());
    // Levels run downward from top, starting at the first non-fly-back bin; fly-back bins keep
    // their old values. Example: sweep mode 2, type 0, levelHigh 40 gives skip 2, top 39 and
    // numEfly 1, so levels[1]=39, levels[2]=37, levels[3]=35.
    for (int i = dim.numEfly < 0 ? 0 : dim.numEfly; i < last; ++i)
        levels[static_cast<std::size_t>(i)] = skip > 0 ? top - (i - dim.numEfly) * skip : noLevel;
}

// Does no bounds check; every caller keeps i inside [first, end), with end clamped to the table
// size.
int32_t levelAt(const std::vector<int32_t>& levels, int i)
{
    return levels[static_cast<std::size_t>(i)];
}

}  // namespace

// Doubling changes the step but not the count. Example: sweep mode 1 with type 2 gives skip 2 (1
// doubled, since the mode is not 2), num 60 and energyHigh levelHigh-1. Type 6 doubles the step in
// every known mode.
void energyLevels(int sweepMode, int energyLevelHigh, int* energySkip, int* energyNum,
                  int* energyHigh, int distType)
{
    switch (sweepMode) {
    case 1: *energySkip = 1; *energyNum = 60; break;
    case 2: *energySkip = 2; *energyNum = 15; break;
    case 3: *energySkip = 2; *energyNum = 30; break;
    default:
        *energySkip = -1;
        *energyNum = -1;
        // Returns before energyHigh is written, so the caller's value survives.
        return;
    }
    if (distType == 6 || (distType == 2 && sweepMode != 2))
        *energySkip *= 2;
    *energyHigh = energyLevelHigh - 1;
}

OrlixData::OrlixData(bool in_usingTIRU, bool in_usingKOVA, int numEnActTIRU, int numEnActKOVA,
                     int inA_TIRU, int inP_TIRU, int inE_TIRU, int inNoEf_TIRU,
                     int inA_levelLow_TIRU, int inA_levelHigh_TIRU,
                     const QString& inDATASET_ID_TIRU, int inA_KOVA, int inP_KOVA, int inE_KOVA,
                     int inNoEf_KOVA, int inA_levelLow_KOVA, int inA_levelHigh_KOVA,
                     const QString& inDATASET_ID_KOVA)
    : energyLevelLowTIRU(inA_levelLow_TIRU),
      energyLevelHighTIRU(inA_levelHigh_TIRU),
      energyLevelLowKOVA(inA_levelLow_KOVA),
      energyLevelHighKOVA(inA_levelHigh_KOVA),
      usingTIRU(in_usingTIRU),
      usingKOVA(in_usingKOVA),
      dataSetIdTIRU(inDATASET_ID_TIRU),
      dataSetIdKOVA(inDATASET_ID_KOVA)
{
    // Either sensor's data-set id containing PITCH_FULL raises the polar count used for moments
    // from 12 to 13.
    const QLatin1String pitchFull("PITCH_FULL");
    numPaForMoms = (dataSetIdTIRU.contains(pitchFull, Qt::CaseSensitive)
                    || dataSetIdKOVA.contains(pitchFull, Qt::CaseSensitive))
        ? 13
        : 12;

    dimTIRU = {inA_TIRU, inP_TIRU, inE_TIRU, inE_TIRU - inNoEf_TIRU};
    dimKOVA = {inA_KOVA, inP_KOVA, inE_KOVA, inE_KOVA - inNoEf_KOVA};
    // Stored even when allocateSensor skips the energy tables; sensorFits compares it with the
    // table sizes.
    actualArraySizeTIRU = numEnActTIRU;
    actualArraySizeKOVA = numEnActKOVA;

    allocateSensor(usingTIRU, numEnActTIRU, inA_TIRU, dataStoreTIRU, energyUsedTIRU, energyTIRU,
                   energyLowTIRU, energyHighTIRU, potentialTIRU);
    allocateSensor(usingKOVA, numEnActKOVA, inA_KOVA, dataStoreKOVA, energyUsedKOVA, energyKOVA,
                   energyLowKOVA, energyHighKOVA, potentialKOVA);

    // Starts every moment as fill, so a record that is never integrated reads as missing. The raw
    // sums sm_* are not touched by the fill methods.
    setAllMomentsToFills();
}

void OrlixData::setAllMomentsToFills()
{
    n = kFillValue;
    T = kFillValue;
    setAllVectorsToFills();
    setAllParaPerpToFills();
}

void OrlixData::setAllVectorsToFills()
{
    for (int i = 0; i < 3; ++i) {
        v[i] = Q[i] = H[i] = j[i] = kFillValue;
        for (int k = 0; k < 3; ++k)
            P[i][k] = kFillValue;
    }
}

void OrlixData::setAllParaPerpToFills()
{
    for (int i = 0; i < 3; ++i) {
        vpara[i] = vperp[i] = Qpara[i] = Qperp[i] = kFillValue;
        Hpara[i] = Hperp[i] = jpara[i] = jperp[i] = kFillValue;
    }
    Tpara = Tperp = Ppara = Pperp = kFillValue;
}

// Any sensor other than 0 is checked as KOVA. Example: 64 azimuth and 13 polar bins with size 60
// give 49,920 samples, above 49,152, so the sensor fails; size 59 gives 49,088 and passes.
bool OrlixData::sensorFits(int sensor) const
{
    const bool tiru = sensor == 0;
    const OrlixDataDim& d = tiru ? dimTIRU : dimKOVA;
    const int size = tiru ? actualArraySizeTIRU : actualArraySizeKOVA;
    const auto& store = tiru ? dataStoreTIRU : dataStoreKOVA;
    const auto& e = tiru ? energyTIRU : energyKOVA;
    const auto& eLow = tiru ? energyLowTIRU : energyLowKOVA;
    const auto& eHigh = tiru ? energyHighTIRU : energyHighKOVA;
    const auto& levels = tiru ? energyUsedTIRU : energyUsedKOVA;
    const auto& pot = tiru ? potentialTIRU : potentialKOVA;
    if (d.numA < 0 || d.numA > kMaxAzimuthBins || d.numP < 0 || d.numP > kMaxPolarBins)
        return false;
    if (size < 0 || d.numE < 0 || d.numE > size)
        return false;
    // Widened to long long so that a large product of dimensions cannot overflow int before the
    // comparison.
    if (static_cast<long long>(d.numA) * d.numP * size > kDataStoreSize)
        return false;
    // Catches tables never allocated (numEnAct out of range) and any loader that resized a vector
    // after construction.
    return store.size() == static_cast<std::size_t>(kDataStoreSize)
        && e.size() == static_cast<std::size_t>(size)
        && eLow.size() == e.size() && eHigh.size() == e.size() && levels.size() == e.size()
        && pot.size() == static_cast<std::size_t>(d.numA);
}

int OrlixData::potentialEntries(bool used, int numA)
{
    return used && numA >= 0 && numA <= kMaxAzimuthBins ? numA : 0;
}

bool OrlixData::wouldFit(bool in_usingTIRU, bool in_usingKOVA, int numEnActTIRU, int numEnActKOVA,
                         int inA_TIRU, int inP_TIRU, int inE_TIRU, int inA_KOVA, int inP_KOVA,
                         int inE_KOVA)
{
    // sensorFits on the arrays allocateSensor makes: the energy tables hold numEnAct entries
    // only up to kDataStoreSize, the potentials numA entries only up to kMaxAzimuthBins.
    const auto fits = [](int numA, int numP, int numE, int size) {
        if (numA < 0 || numA > kMaxAzimuthBins || numP < 0 || numP > kMaxPolarBins)
            return false;
        if (size < 0 || numE < 0 || numE > size || size > kDataStoreSize)
            return false;
        return static_cast<long long>(numA) * numP * size <= kDataStoreSize;
    };
    // An unused sensor always counts as fitting, whatever its dimensions.
    return (!in_usingTIRU || fits(inA_TIRU, inP_TIRU, inE_TIRU, numEnActTIRU))
        && (!in_usingKOVA || fits(inA_KOVA, inP_KOVA, inE_KOVA, numEnActKOVA));
}

bool OrlixData::fitsCapacity() const
{
    return (!usingTIRU || sensorFits(0)) && (!usingKOVA || sensorFits(1));
}

void OrlixData::setEnergyRegionLimits(int sensorCombination)
{
    // 1. Fly-back bins: leading entries of exactly -1.0, at most ten.
    if (usingTIRU)
        dimTIRU.numEfly = flyBackCount(energyTIRU);
    // Recomputed on every call from the energy table as loaded, before classifySensor may override
    // it for type 0.
    if (usingKOVA)
        dimKOVA.numEfly = flyBackCount(energyKOVA);

    // 2. Regions of the combination.
    useT = useB = useLO = useHO = false;
    // Codes 0 and 1 clear the other sensor's using flag on the record itself, which later steps
    // and later calls see. Codes not listed leave all four regions off.
    switch (sensorCombination) {
    case 0: useB = true; usingKOVA = false; break;
    case 1: useT = true; usingTIRU = false; break;
    case 2: useT = useB = useLO = true; break;
    case 3: useT = useB = useHO = true; break;
    case 6: useT = useLO = true; break;
    case 7: useT = useHO = true; break;
    case 10: useLO = useB = true; break;
    case 11: useHO = useB = true; break;
    case 12: useT = useB = true; break;
    default: break;
    }

    // 3.-6. Distribution type, summation, fly-backs and level numbers.
    if (usingTIRU)
        classifySensor(dataOriginTIRU, dataSetIdTIRU, sweepModeTIRU, energyLevelHighTIRU,
                       distTypeTIRU, iEnergySummationTIRU, dimTIRU, energyUsedTIRU, kNoLevelTIRU);
    if (usingKOVA)
        classifySensor(dataOriginKOVA, dataSetIdKOVA, sweepModeKOVA, energyLevelHighKOVA,
                       distTypeKOVA, iEnergySummationKOVA, dimKOVA, energyUsedKOVA, kNoLevelKOVA);

    // 7. Default limits: each sensor's whole range without its fly-back bins.
    eBinLimits[0] = {dimKOVA.numEfly, dimKOVA.numE};
    // Defaults: the top region is KOVA's whole range, the bottom is TIRU's, and each overlap
    // copies its own sensor's range. These are taken before step 8, so they use the dimensions
    // even of a sensor that step drops.
    eBinLimits[1] = {dimTIRU.numEfly, dimTIRU.numE};
    eBinLimits[2] = eBinLimits[1];
    eBinLimits[3] = eBinLimits[0];

    // 8. A sensor without a known level range takes no part.
    if (usingTIRU && (energyLevelLowTIRU == -1 || energyLevelHighTIRU == -1))
        usingTIRU = false;
    // This runs after classification, so a dropped sensor's distribution type and level table have
    // already been computed.
    if (usingKOVA && (energyLevelLowKOVA == -1 || energyLevelHighKOVA == -1))
        usingKOVA = false;

    // Code 12 skips the overlap search entirely: it keeps the default limits and the top/bottom
    // flags set by the switch.
    if (sensorCombination == 12) {
        senT = 1;
        senB = 0;
    } else if (usingTIRU && !usingKOVA) {
        useT = useLO = useHO = false;
        useB = true;
        senB = 0;
    } else if (usingKOVA && !usingTIRU) {
        useB = useLO = useHO = false;
        useT = true;
        senT = 1;
    } else if (!usingTIRU && !usingKOVA) {
        useT = useB = useLO = useHO = false;
    } else {
        // Example: LT=10, HT=40, LK=30, HK=80 gives type 0. Ranges that share one endpoint but not
        // both (LT==LK with HT<HK) match no type and stay -1.
        const int LT = energyLevelLowTIRU, HT = energyLevelHighTIRU;
        const int LK = energyLevelLowKOVA, HK = energyLevelHighKOVA;
        int overlapType = -1;
        if (LT < LK && HT < HK)
            overlapType = 0;
        else if (LK < LT && HT < HK)
            overlapType = 1;
        else if (HK < HT && LT < LK)
            overlapType = 2;
        else if (LK < LT && HK < HT)
            overlapType = 3;
        else if (LT == LK && HT == HK)
            overlapType = 4;

        switch (overlapType) {
        case 0: senT = 1; senLO = 0; senHO = 1; senB = 0; break;
        case 1: senT = 1; senLO = 0; senHO = 1; senB = 1; break;
        case 2: senT = 0; senLO = 0; senHO = 1; senB = 0; break;
        case 3: senT = 0; senLO = 0; senHO = 1; senB = 1; break;  // KOVA below TIRU
        case 4: senT = 1; senLO = 0; senHO = 1; senB = 0; break;
        default: break;
        }

        // eOff2 compensates a summation mismatch between the sensors. It is applied only in the
        // search for the upper overlap end, where a KOVA level must equal the TIRU level minus
        // eOff2.
        int eOff2 = 0;
        if (iEnergySummationTIRU == 2 && iEnergySummationKOVA == 0)
            eOff2 = 2;
        else if (iEnergySummationTIRU == 0 && iEnergySummationKOVA == 2)
            eOff2 = -2;

        // Overlap in index space, within the level tables that exist.
        const int tFirst = dimTIRU.numEfly < 0 ? 0 : dimTIRU.numEfly;
        const int kFirst = dimKOVA.numEfly < 0 ? 0 : dimKOVA.numEfly;
        const int tEnd = dimTIRU.numE < static_cast<int>(energyUsedTIRU.size())
            ? dimTIRU.numE
            : static_cast<int>(energyUsedTIRU.size());
        const int kEnd = dimKOVA.numE < static_cast<int>(energyUsedKOVA.size())
            ? dimKOVA.numE
            : static_cast<int>(energyUsedKOVA.size());
        int EL0 = 0, EL1 = 0, EL2 = 0, EL3 = 0;
        bool found = false;
        // Finds the first TIRU bin (after its fly-backs) whose level appears anywhere in KOVA's
        // table. EL0 and EL1 are those KOVA and TIRU indices, and both stay 0 when nothing
        // matches.
        for (int jt = tFirst; jt < tEnd && !found; ++jt)
            for (int ik = kFirst; ik < kEnd; ++ik)
                if (levelAt(energyUsedTIRU, jt) == levelAt(energyUsedKOVA, ik)) {
                    EL0 = ik;
                    EL1 = jt;
                    found = true;
                    break;
                }
        found = false;
        // Scans KOVA from the top down for its last bin matching any TIRU bin; EL2 and EL3 are one
        // past the matches, making the ends half-open. Example: TIRU levels {-,39,37,35}, KOVA
        // levels {-,41,39,37}, eOff2 0 give EL0=2, EL1=1, EL2=4, EL3=3.
        for (int ik = kEnd - 1; ik >= kFirst && !found; --ik)
            for (int jt = tEnd - 1; jt >= tFirst; --jt)
                if (levelAt(energyUsedKOVA, ik) == levelAt(energyUsedTIRU, jt) - eOff2) {
                    EL2 = ik + 1;
                    EL3 = jt + 1;
                    found = true;
                    break;
                }

        // Types 2 and 3 take the top region's start from TIRU's fly-back count and end it at the
        // TIRU index EL1.
        switch (overlapType) {
        case 0:
            eBinLimits[0] = {dimKOVA.numEfly, EL0};
            eBinLimits[1] = {EL3, dimTIRU.numE};
            break;
        case 1:
            eBinLimits[0] = {dimKOVA.numEfly, EL0};
            eBinLimits[1] = {EL2, dimKOVA.numE};
            break;
        case 2:
            eBinLimits[0] = {dimTIRU.numEfly, EL1};
            eBinLimits[1] = {EL3, dimTIRU.numE};
            break;
        case 3:
            // Mirror image of type 0: TIRU serves the top, KOVA the bottom.
            eBinLimits[0] = {dimTIRU.numEfly, EL1};
            eBinLimits[1] = {EL2, dimKOVA.numE};
            break;
        case 4:
            eBinLimits[0] = {dimKOVA.numEfly, dimKOVA.numE};
            eBinLimits[1] = {dimTIRU.numEfly, dimTIRU.numE};
            break;
        default:
            break;
        }
        // From the example above, the TIRU overlap is [1,3) and the KOVA overlap is [2,4).
        if (overlapType >= 0 && overlapType <= 3) {
            eBinLimits[2] = {EL1, EL3};
            eBinLimits[3] = {EL0, EL2};
        } else if (overlapType == 4) {
            // For identical level ranges there is no overlap region. Codes 0 and 2 keep only the
            // bottom region and codes 1 and 3 only the top; any other code integrates nothing.
            eBinLimits[2] = {-1, -1};
            eBinLimits[3] = {-1, -1};
            useT = useB = useLO = useHO = false;
            if (sensorCombination == 0 || sensorCombination == 2)
                useB = true;
            else if (sensorCombination == 1 || sensorCombination == 3)
                useT = true;
        } else {
            // An unmatched overlap type integrates nothing, so all three sensorUsed fields become
            // -1.
            useT = useB = useLO = useHO = false;
        }
    }

    // 10. Region sensors for the output.
    sensorUsedTopRegion = useT ? senT : -1;
    // When both overlap flags are set, the low-overlap sensor is reported.
    sensorUsedOverlapRegion = useLO ? senLO : (useHO ? senHO : -1);
    sensorUsedBottomRegion = useB ? senB : -1;
}

// Only stores the settings; nothing here checks the values or their order.
void OrlixData::setRestrictedEnergyIntegration(int eS, int eT, int scpT, double eL, double eU)
{
    energyRestrictStatus = eS;
    energyRestrictType = eT;
    energyRestrictScpType = scpT;
    energyRestrictLow = eL;
    energyRestrictHigh = eU;
}

// Stored as given, like the energy restriction.
void OrlixData::setRestrictedPolarIntegration(int pS, double pL, double pU)
{
    polarRestrictStatus = pS;
    polarRestrictLow = pL;
    polarRestrictHigh = pU;
}
