#pragma once
// One spin of the instrument's two sensors (index 0 TIRU, low energies; 1 KOVA, high energies):
// distributions, energy tables, per-azimuth spacecraft potentials, the spin's auxiliary values,
// the integration settings and every moment derived from them.
//
// Calling order per spin: construct; load each used sensor (sweep mode, data origin, energy
// centre/lower-width/upper-width tables, data store); set potentials, offsets, spos, spin-axis
// angles, fgmB and spinTime as the coordinate system needs; setRestrictedEnergyIntegration and
// setRestrictedPolarIntegration; integrate(); on 100 convertToRelativeMoments(),
// applyRotation(code), calculateCurrents(), adjustUnits(); otherwise setAllMomentsToFills().
//
// The record is large (two data stores of 49,152 floats): create it on the heap.
#include <QString>

#include <cstdint>
#include <vector>

#include "vodozirizora_zud.h"

// Missing value of every computed quantity; a magnitude below kFillLimit counts as valid.
inline constexpr double kFillValue = -3.4e38;
inline constexpr float kFillValueF = -3.4e38f;
inline constexpr double kFillLimit = 3e38;

// Capacity of a spin record. integrate() refuses (returns -100) a sensor that exceeds it.
inline constexpr int kMaxAzimuthBins = 64;
inline constexpr int kMaxPolarBins = 13;
inline constexpr int kDataStoreSize = 49152;

class OrlixData {
public:
    // Arrays are allocated for each sensor whose using flag is set here: the data store with
    // kDataStoreSize entries (zeroed), the four energy tables with numEnAct entries (none when
    // numEnAct is negative or above kDataStoreSize), the potential array with numA entries set
    // to 0 (none when numA is negative or above kMaxAzimuthBins). Loaders and the potential step
    // must bound their writes by each vector's size().
    OrlixData(bool in_usingTIRU, bool in_usingKOVA, int numEnActTIRU, int numEnActKOVA,
              int inA_TIRU, int inP_TIRU, int inE_TIRU, int inNoEf_TIRU, int inA_levelLow_TIRU,
              int inA_levelHigh_TIRU, const QString& inDATASET_ID_TIRU, int inA_KOVA,
              int inP_KOVA, int inE_KOVA, int inNoEf_KOVA, int inA_levelLow_KOVA,
              int inA_levelHigh_KOVA, const QString& inDATASET_ID_KOVA);
    ~OrlixData() = default;
    OrlixData(const OrlixData&) = delete;
    OrlixData& operator=(const OrlixData&) = delete;

    // ---- energy regions -------------------------------------------------------------------
    // Chooses, for a sensor-combination code, which regions are integrated, by which sensor and
    // over which energy bins. Called by integrate().
    void setEnergyRegionLimits(int sensorCombination);

    // ---- fills ----------------------------------------------------------------------------
    void setAllMomentsToFills();
    void setAllVectorsToFills();
    void setAllParaPerpToFills();

    int getFlyBacksTIRU() const { return dimTIRU.numEfly; }
    int getFlyBacksKOVA() const { return dimKOVA.numEfly; }
    int currentCoordSystem() const { return currentCoordinateSystem; }

    // True when every sensor whose using flag is set fits the record's capacity (at most 64
    // azimuth and 13 polar bins, numA*numP*actualArraySize samples within the data store, numE
    // within the energy tables, no negative dimension) and has its arrays, each of its energy
    // tables still holding actualArraySize entries and its potentials numA.
    bool fitsCapacity() const;
    // What fitsCapacity() answers for a record constructed with these arguments, without
    // making one (the arrays it would have follow from them).
    static bool wouldFit(bool in_usingTIRU, bool in_usingKOVA, int numEnActTIRU, int numEnActKOVA, int inA_TIRU,
                         int inP_TIRU, int inE_TIRU, int inA_KOVA, int inP_KOVA, int inE_KOVA);
    // Entries of a sensor's potential array as the constructor makes it.
    static int potentialEntries(bool used, int numA);

    // ---- integration (raw sums in SI) -----------------------------------------------------
    // 100 or -100. usePotentialCorrection 1 corrects energies with the per-azimuth potentials;
    // whichAzimuth is the only azimuth bin integrated in the 2-second overlap mode (code 12).
    int integrate(int sensorCombination, int usePotentialCorrection, int whichAzimuth);
    int checkData(int aziTry);
    int integratePartial(int region, int sensor, int applyPotentialCorrection, int whichAzimuth,
                         int sensorCombination);
    void setRestrictedEnergyIntegration(int eS, int eT, int scpT, double eL, double eU);
    void setRestrictedPolarIntegration(int pS, double pL, double pU);

    // ---- moments, frames, units -----------------------------------------------------------
    void convertToRelativeMoments();
    // 1 when density, velocity or pressure is fill; -1 when a rotation step or the
    // parallel/perpendicular split could not be made; else 0.
    int applyRotation(int coordinateSystem);
    // -1 in the sensor or spacecraft frame, -2 when the magnetic field is fill, else 0.
    int generateParaPerp();
    void calculateCurrents();
    void adjustUnits();
    // Length of a 3-vector, or fill when a component's magnitude is 3e38 or more.
    static double toMagnitude(const double* v);

    // ---- distributions and tables (filled by the record loaders) ----------------------------
    // Phase-space density, s^3/km^6, index numP*actualArraySize*azimuth + actualArraySize*polar
    // + energy.
    std::vector<float> dataStoreTIRU, dataStoreKOVA;
    int32_t energyLevelLowTIRU = -1, energyLevelHighTIRU = -1;
    int32_t energyLevelLowKOVA = -1, energyLevelHighKOVA = -1;
    std::vector<int32_t> energyUsedTIRU, energyUsedKOVA;  // hardware level number per energy bin
    // Bin centre energy, width below and above the centre (eV); leading -1.0 marks fly-back bins.
    std::vector<float> energyTIRU, energyLowTIRU, energyHighTIRU;
    std::vector<float> energyKOVA, energyLowKOVA, energyHighKOVA;
    int32_t sweepModeTIRU = -1, sweepModeKOVA = -1;
    // Spacecraft potential (V) per azimuth bin, sign as in the potential file; fill when unknown.
    std::vector<float> potentialTIRU, potentialKOVA;
    float potentialSpinAv = kFillValueF;  // set and read by the spin loop only

    double potentialOffset1 = 0.0;   // eV
    double potentialOffset2 = 0.0;   // 0 = no low-energy cut-off
    int32_t potentialOffset2units = 1;  // 1 eV, anything else energy bins

    // ---- auxiliary values of the spin -------------------------------------------------------
    double spinAxisLatitudeGSE = kFillValue;   // degrees
    double spinAxisLongitudeGSE = kFillValue;  // degrees
    double fgmB[3] = {kFillValue, kFillValue, kFillValue};  // GSE (SR2/ISR2 after applyRotation)
    double spos = kFillValue;      // sun-pulse rephase offset, 1/16384 of a spin
    double spinTime = kFillValue;  // spin centre, decimal days (2000-01-01T00:00:00 is 1.0);
                                   // needed by the GSM frame

    // ---- moments ----------------------------------------------------------------------------
    double n = kFillValue;
    double v[3] = {kFillValue, kFillValue, kFillValue};
    double Q[3] = {kFillValue, kFillValue, kFillValue};
    double H[3] = {kFillValue, kFillValue, kFillValue};
    double P[3][3] = {{kFillValue, kFillValue, kFillValue},
                      {kFillValue, kFillValue, kFillValue},
                      {kFillValue, kFillValue, kFillValue}};
    double T = kFillValue;
    double vpara[3] = {kFillValue, kFillValue, kFillValue};
    double vperp[3] = {kFillValue, kFillValue, kFillValue};
    double Qpara[3] = {kFillValue, kFillValue, kFillValue};
    double Qperp[3] = {kFillValue, kFillValue, kFillValue};
    double Hpara[3] = {kFillValue, kFillValue, kFillValue};
    double Hperp[3] = {kFillValue, kFillValue, kFillValue};
    double Tpara = kFillValue, Tperp = kFillValue, Ppara = kFillValue, Pperp = kFillValue;
    double j[3] = {kFillValue, kFillValue, kFillValue};
    double jpara[3] = {kFillValue, kFillValue, kFillValue};
    double jperp[3] = {kFillValue, kFillValue, kFillValue};

    // ---- record state -----------------------------------------------------------------------
    int32_t dataOriginTIRU = -1, dataOriginKOVA = -1;
    // Sensor (0 TIRU, 1 KOVA) that served each region; -1 when the region was not integrated.
    int32_t sensorUsedTopRegion = -1, sensorUsedOverlapRegion = -1, sensorUsedBottomRegion = -1;
    int32_t padTimingMaster = -1;
    bool usingTIRU = false, usingKOVA = false;
    OrlixDataDim dimTIRU, dimKOVA;
    int32_t actualArraySizeTIRU = 0, actualArraySizeKOVA = 0;
    QString dataSetIdTIRU, dataSetIdKOVA;
    int32_t distTypeTIRU = -1, distTypeKOVA = -1;
    int32_t iEnergySummationTIRU = 0, iEnergySummationKOVA = 0;

    // Regions: 0 top, 1 bottom, 2 TIRU overlap, 3 KOVA overlap; half-open [low, high).
    energyBinLimits eBinLimits[4];
    bool useT = false, useB = false, useLO = false, useHO = false;
    int32_t senT = 1, senB = 0, senLO = 0, senHO = 1;

    // Raw velocity-space integrals (SI): density, particle flux, momentum flux in the order
    // xx, yy, zz, xy, yz, xz, energy flux.
    double sm_n = 0.0;
    double sm_nu[3] = {0.0, 0.0, 0.0};
    double sm_P[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double sm_Q[3] = {0.0, 0.0, 0.0};

    int32_t currentCoordinateSystem = 0;

    int32_t energyRestrictStatus = 0, energyRestrictScpType = 0, energyRestrictType = 0;
    double energyRestrictLow = 0.0, energyRestrictHigh = 0.0;
    int32_t polarRestrictStatus = 0;
    double polarRestrictLow = 0.0, polarRestrictHigh = 0.0;

    int32_t numPaForMoms = 12;  // polar bins both sensors must cover in the 2-second mode

    bool densityIsFill = false, velocityIsFill = false, pressureIsFill = false;
    bool magFieldIsFill = false;

private:
    // Field in the frame the vectors are in, used by generateParaPerp.
    double bInFrame[3] = {kFillValue, kFillValue, kFillValue};
    // The spin's GSE field as set before the first applyRotation: the 2-second mode runs the
    // chain once per azimuth bin on one record, and each run starts again from it.
    double fgmBGse[3] = {kFillValue, kFillValue, kFillValue};
    bool fieldKept = false;
    // Angular integrals of one sensor's bins (azimuth selectors 1..6, polar selectors 2, 4,
    // 6, 7, 10, 9), kept while the sensor's dimensions stay the same.
    struct AngleTables {
        int numA = -1;
        int numP = -1;
        bool fullCircle = false;
        double azimuth[kMaxAzimuthBins][6];
        double polar[kMaxPolarBins][6];
    };
    AngleTables angleTables[2];
    const AngleTables& anglesFor(int sensor, bool fullCircle);
    bool sensorFits(int sensor) const;
    void rotateAll(const double R[3][3], bool rotateField);
};

// Level step, level count and top level number of a sweep. For sweep modes other than 1..3 the
// step and count are -1 and energyHigh is left untouched.
void energyLevels(int sweepMode, int energyLevelHigh, int* energySkip, int* energyNum,
                  int* energyHigh, int distType);
