// Settings records, spin-record construction, fly-back bins, level numbers, energy regions
// per sensor combination and overlap type, and the record's capacity.
#include <gtest/gtest.h>

#include <set>

#include "test_core_support.h"
#include "vodozirizora_zud.h"

using coretest::SensorSpec;
using coretest::makeSpin;

namespace {

// Sensor covering levels [low, high): sweep mode 1, level step 1, `fly` fly-back entries.
SensorSpec levelsSensor(int low, int high, int fly = 0)
{
    SensorSpec s;
    s.levelLow = low;
    s.levelHigh = high;
    // The table holds fly + (high - low) entries, one bin per level after the fly-back entries:
    // levelsSensor(1, 30, 2) gives 2 + 29 = 31 entries. The top energy 1000 * (high + 1) gives
    // each level range its own energies, and the ratio of 1.1 makes neighbouring bins touch.
    coretest::ladder(s, fly, high - low, 1000.0 * (high + 1), 1.1);
    return s;
}

}  // namespace

TEST(SettingsRecords, DefaultAndCopiedPlotSettings)
{
    // A default-built record has an empty plot title and file name. A copy made by value must keep
    // its values when the original is edited afterwards, and this is checked for both settings
    // types.
    sPML a;
    EXPECT_TRUE(a.plotTitle.isEmpty());
    EXPECT_TRUE(a.plotFileName.isEmpty());
    a.plotTitle = QStringLiteral("run 1");
    a.n = true;
    const sPML copy = a;  // what a run receives
    a.plotTitle = QStringLiteral("changed");
    a.n = false;
    EXPECT_EQ(copy.plotTitle, QStringLiteral("run 1"));
    EXPECT_TRUE(copy.n);

    sWML w;
    w.v = true;
    const sWML wc = w;
    w.v = false;
    EXPECT_TRUE(wc.v);
}

TEST(SpinRecord, ConstructionSetsDimensionsArraysAndFills)
{
    // The record uses TIRU only, with a table of 35 entries, 32 azimuth and 12 polar bins, energy
    // counts 34 and 31, and levels 5 to 40. Its identifier contains PITCH_FULL, and every KOVA
    // argument is zero or empty.
    auto spin = std::make_unique<OrlixData>(true, false, 35, -1, 32, 12, 34, 31, 5, 40,
                                            QStringLiteral("C3_CP_ORX_PITCH_FULL"), 0, 0, 0, 0,
                                            0, 0, QString());
    // PITCH_FULL in the identifier raises the count from 12 to 13; the next test checks this case
    // by case.
    EXPECT_EQ(spin->numPaForMoms, 13);
    EXPECT_EQ(spin->dimTIRU.numA, 32);
    EXPECT_EQ(spin->dimTIRU.numP, 12);
    EXPECT_EQ(spin->dimTIRU.numE, 34);
    // The three fly-back entries expected here equal the difference of the two energy counts
    // passed, 34 - 31.
    EXPECT_EQ(spin->dimTIRU.numEfly, 3);
    // The array size follows the table-size argument (35), not numE (34).
    EXPECT_EQ(spin->actualArraySizeTIRU, 35);
    // The store has 49152 floats whatever the dimensions are; 32 * 12 * 35 would be only 13440.
    EXPECT_EQ(spin->dataStoreTIRU.size(), 49152u);
    EXPECT_EQ(spin->energyTIRU.size(), 35u);
    EXPECT_EQ(spin->energyUsedTIRU.size(), 35u);
    // There is one potential entry per azimuth bin.
    EXPECT_EQ(spin->potentialTIRU.size(), 32u);
    // The arrays of the sensor not in use stay empty.
    EXPECT_TRUE(spin->dataStoreKOVA.empty());
    EXPECT_TRUE(spin->potentialKOVA.empty());
    // Sweep mode and data origin start at -1 for both sensors; makeSpin loads them only after
    // construction.
    EXPECT_EQ(spin->sweepModeTIRU, -1);
    EXPECT_EQ(spin->dataOriginKOVA, -1);
    // With TIRU alone the top sensor index is 1 and the bottom index is 0, the same indices the
    // region tests see for TIRU below KOVA.
    EXPECT_EQ(spin->senT, 1);
    EXPECT_EQ(spin->senB, 0);
    EXPECT_EQ(spin->potentialOffset2units, 1);
    // Moments, pressure tensor elements, the field vector and the position start at kFillValue, so
    // a record that was never integrated reads as fill.
    EXPECT_EQ(spin->n, kFillValue);
    EXPECT_EQ(spin->Tperp, kFillValue);
    EXPECT_EQ(spin->P[2][1], kFillValue);
    EXPECT_EQ(spin->fgmB[1], kFillValue);
    EXPECT_EQ(spin->spos, kFillValue);
    EXPECT_EQ(spin->sensorUsedBottomRegion, -1);
    EXPECT_EQ(spin->currentCoordSystem(), 0);
}

TEST(SpinRecord, PitchFullNeedsExactCase)
{
    struct Case {
        const char* tiru;
        const char* kova;
        int expected;
    } cases[] = {{"C1_CP_ORX_PITCH_FULL", "", 13},
                 {"", "C1_CP_ORX_PITCH_FULL_X", 13},
                 {"C1_CP_ORX_pitch_full", "", 12},
                 {"C1_CP_ORX_CP3DRL_PSD", "C1_CP_ORX_CP3DRH_PSD", 12}};
    // numPaForMoms is 13 when either identifier contains PITCH_FULL in upper case, even with a
    // suffix after it, and 12 otherwise. The match is case-sensitive.
    for (const Case& c : cases) {
        OrlixData spin(false, false, -1, -1, 0, 0, 0, 0, 0, 0, QString::fromLatin1(c.tiru), 0,
                       0, 0, 0, 0, 0, QString::fromLatin1(c.kova));
        EXPECT_EQ(spin.numPaForMoms, c.expected) << c.tiru << " " << c.kova;
    }
}

TEST(SpinRecord, FlyBackBinsCountLeadingMinusOnesUpToTen)
{
    struct Case {
        int leading;
        bool minusOneLater;
        int expected;
    } cases[] = {{0, false, 0}, {3, false, 3}, {3, true, 3}, {10, false, 10}, {12, false, 10}};
    for (const Case& c : cases) {
        // Each table has `leading` fly-back entries in front of 20 level bins.
        SensorSpec t = levelsSensor(1, 21, c.leading);
        if (c.minusOneLater)
            t.centre[static_cast<std::size_t>(c.leading + 2)] = -1.0f;
        auto spin = makeSpin(&t, nullptr);
        spin->dataOriginTIRU = 3;  // a type whose fly-back count is not set by the sweep mode
        spin->setEnergyRegionLimits(0);
        // Counting stops at the first entry that is not -1, and at ten: 12 leading entries still
        // give 10. The bottom region of combination 0 starts at that count.
        EXPECT_EQ(spin->getFlyBacksTIRU(), c.expected) << c.leading;
        EXPECT_EQ(spin->eBinLimits[1].low, c.expected);
    }
}

TEST(SpinRecord, EnergyLevelsBySweepModeAndDistributionType)
{
    struct Case {
        int mode, distType, skip, num, high;
    } cases[] = {{1, 0, 1, 60, 39}, {2, 0, 2, 15, 39}, {3, 0, 2, 30, 39}, {1, 6, 2, 60, 39},
                 {2, 6, 4, 15, 39}, {1, 2, 2, 60, 39}, {2, 2, 2, 15, 39}, {3, 2, 4, 30, 39},
                 {3, 5, 2, 30, 39}, {0, 0, -1, -1, 777}, {4, 2, -1, -1, 777}};
    // Modes 0 and 4 are unknown: they set skip and num to -1 and leave high at its initial 777.
    // Defined modes set high to 39, one below the 40 passed. num depends on the mode only (60, 15,
    // 30). skip depends on both mode and type; for example, type 6 doubles type 0's step in modes
    // 1 and 2, from 1 to 2 and from 2 to 4.
    for (const Case& c : cases) {
        int skip = 0, num = 0, high = 777;
        energyLevels(c.mode, 40, &skip, &num, &high, c.distType);
        EXPECT_EQ(skip, c.skip) << c.mode << "/" << c.distType;
        EXPECT_EQ(num, c.num) << c.mode << "/" << c.distType;
        EXPECT_EQ(high, c.high) << c.mode << "/" << c.distType;
    }
}

TEST(SpinRecord, DistributionTypeSummationAndLevelNumbers)
{
    struct Case {
        int origin;
        const char* id;
        int mode;
        int type, summation, firstLevel, secondLevel;
    } cases[] = {
        {0, "C1_CP_ORX_X", 1, 3, 0, 39, 38},   {3, "C1_CP_ORX_X", 1, 2, 4, 39, 37},
        {3, "C1_CP_ORX_X", 2, 2, 0, 39, 37},   {3, "C1_CP_ORX_X", 3, 2, 2, 39, 35},
        {1, "C1_CP_ORX_X", 1, 4, 0, 39, 38},   {12, "C1_CP_ORX_X", 1, 6, 2, 39, 37},
        {21, "C1_CP_ORX_X", 1, 5, 0, 39, 38},  {0, "C1_CP_ORX_CP3DRL", 1, 2, 4, 39, 37},
        {0, "C1_CP_ORX_cp3drl", 1, 3, 0, 39, 38},
    };
    // Used levels start at levelHigh - 1 = 39 and step down by the level step for the mode and
    // type: 38 for a step of 1, 37 for 2, and 35 for 4. Type 2 in mode 3 gives the step of 4,
    // matching energyLevels' skip. The CP3DRL identifier turns origin 0 into type 2 only when
    // written in upper case. Type 2 sums 4, 0 or 2 levels depending on the mode.
    for (const Case& c : cases) {
        SensorSpec t = levelsSensor(1, 40, 0);
        t.dataOrigin = c.origin;
        t.id = QString::fromLatin1(c.id);
        t.sweepMode = c.mode;
        auto spin = makeSpin(&t, nullptr);
        spin->setEnergyRegionLimits(0);
        EXPECT_EQ(spin->distTypeTIRU, c.type) << c.origin << c.id;
        EXPECT_EQ(spin->iEnergySummationTIRU, c.summation) << c.origin << c.id;
        EXPECT_EQ(spin->energyUsedTIRU[0], c.firstLevel) << c.origin << c.id;
        EXPECT_EQ(spin->energyUsedTIRU[1], c.secondLevel) << c.origin << c.id;
    }
}

TEST(SpinRecord, UnknownDistributionTypeTakesFlyBacksFromSweepMode)
{
    struct Case {
        int mode, fly;
    } cases[] = {{2, 1}, {1, 4}, {3, 2}, {7, 0}};
    // These tables have no -1 entries, so for origin 99 the fly-back count comes from the sweep
    // mode alone: 1 for mode 2, 4 for mode 1, 2 for mode 3 and 0 for mode 7.
    for (const Case& c : cases) {
        SensorSpec t = levelsSensor(1, 40, 0);
        t.dataOrigin = 99;
        t.sweepMode = c.mode;
        auto spin = makeSpin(&t, nullptr);
        spin->setEnergyRegionLimits(0);
        EXPECT_EQ(spin->getFlyBacksTIRU(), c.fly) << c.mode;
        EXPECT_EQ(spin->eBinLimits[1].low, c.fly);
    }
}

// TIRU levels 29..1 behind two fly-back entries, KOVA levels 49..20: TIRU below KOVA.
TEST(EnergyRegions, CombinationTableOnOverlappingSensors)
{
    // On this record combinations 4, 5, 8, 9 and 13 use no region. Where used, the top region is
    // served by KOVA (1) and the bottom by TIRU (0). The overlap is served by TIRU when LO is used
    // and by KOVA when HO is used.
    struct Case {
        int combination;
        bool t, b, lo, ho;
        int top, overlap, bottom;
    } cases[] = {
        {0, false, true, false, false, -1, -1, 0}, {1, true, false, false, false, 1, -1, -1},
        {2, true, true, true, false, 1, 0, 0},     {3, true, true, false, true, 1, 1, 0},
        {4, false, false, false, false, -1, -1, -1}, {5, false, false, false, false, -1, -1, -1},
        {6, true, false, true, false, 1, 0, -1},   {7, true, false, false, true, 1, 1, -1},
        {8, false, false, false, false, -1, -1, -1}, {9, false, false, false, false, -1, -1, -1},
        {10, false, true, true, false, -1, 0, 0},  {11, false, true, false, true, -1, 1, 0},
        {12, true, true, false, false, 1, -1, 0},  {13, false, false, false, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // The TIRU table holds 2 fly-back entries and then levels 29..1, 31 entries in all; the
        // KOVA table holds levels 49..20, 30 entries.
        SensorSpec t = levelsSensor(1, 30, 2);
        SensorSpec k = levelsSensor(20, 50, 0);
        auto spin = makeSpin(&t, &k);
        spin->setEnergyRegionLimits(c.combination);
        SCOPED_TRACE(c.combination);
        EXPECT_EQ(spin->useT, c.t);
        EXPECT_EQ(spin->useB, c.b);
        EXPECT_EQ(spin->useLO, c.lo);
        EXPECT_EQ(spin->useHO, c.ho);
        EXPECT_EQ(spin->sensorUsedTopRegion, c.top);
        EXPECT_EQ(spin->sensorUsedOverlapRegion, c.overlap);
        EXPECT_EQ(spin->sensorUsedBottomRegion, c.bottom);
        if (c.combination == 0) {  // TIRU's whole range
            // The whole TIRU range skips its 2 fly-back entries and runs to the end of the
            // 31-entry table.
            EXPECT_EQ(spin->eBinLimits[1].low, 2);
            EXPECT_EQ(spin->eBinLimits[1].high, 31);
        } else if (c.combination == 1) {  // KOVA's whole range
            EXPECT_EQ(spin->eBinLimits[0].low, 0);
            EXPECT_EQ(spin->eBinLimits[0].high, 30);
        }
    }
}

TEST(EnergyRegions, LimitsOfTiruBelowKova)
{
    SensorSpec t = levelsSensor(1, 30, 2);
    SensorSpec k = levelsSensor(20, 50, 0);
    auto spin = makeSpin(&t, &k);
    spin->setEnergyRegionLimits(2);
    EXPECT_EQ(spin->eBinLimits[0].low, 0);   // KOVA level 49
    EXPECT_EQ(spin->eBinLimits[0].high, 20); // KOVA level 29, first common level
    // The bottom region starts right after the overlap, at index 12 (level 19), and runs to the
    // end of TIRU's table.
    EXPECT_EQ(spin->eBinLimits[1].low, 12);  // TIRU level 19
    EXPECT_EQ(spin->eBinLimits[1].high, 31);
    // TIRU indices 2 to 11 hold levels 29..20, the same ten levels that KOVA holds at indices 20
    // to 29 in slot 3. Slot 2 is therefore the overlap on TIRU's side and slot 3 the overlap on
    // KOVA's side.
    EXPECT_EQ(spin->eBinLimits[2].low, 2);
    EXPECT_EQ(spin->eBinLimits[2].high, 12);
    EXPECT_EQ(spin->eBinLimits[3].low, 20);
    EXPECT_EQ(spin->eBinLimits[3].high, 30);

    spin->setEnergyRegionLimits(12);  // each sensor's whole range without fly-backs
    EXPECT_EQ(spin->eBinLimits[0].low, 0);
    EXPECT_EQ(spin->eBinLimits[0].high, 30);
    EXPECT_EQ(spin->eBinLimits[1].low, 2);
    EXPECT_EQ(spin->eBinLimits[1].high, 31);
}

// For every way two level ranges can overlap, the top, overlap and bottom regions index the
// sensor that serves them and together cover each level of the union exactly once.
TEST(EnergyRegions, EveryOverlapTypeCoversEachLevelOnce)
{
    struct Case {
        const char* name;
        int lt, ht, lk, hk;
        int senT, senB;
        int top[2], bottom[2];
    } cases[] = {
        {"TIRU below KOVA", 1, 30, 20, 50, 1, 0, {0, 20}, {10, 29}},
        {"KOVA spans TIRU", 20, 30, 1, 50, 1, 1, {0, 20}, {30, 49}},
        {"TIRU spans KOVA", 1, 50, 20, 30, 0, 0, {0, 20}, {30, 49}},
        {"KOVA below TIRU", 20, 50, 1, 30, 0, 1, {0, 20}, {10, 29}},
    };
    for (const Case& c : cases) {
        for (int combination : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " combination " + std::to_string(combination));
            SensorSpec t = levelsSensor(c.lt, c.ht);
            SensorSpec k = levelsSensor(c.lk, c.hk);
            auto spin = makeSpin(&t, &k);
            spin->setEnergyRegionLimits(combination);
            EXPECT_EQ(spin->senT, c.senT);
            EXPECT_EQ(spin->senB, c.senB);
            EXPECT_EQ(spin->eBinLimits[0].low, c.top[0]);
            EXPECT_EQ(spin->eBinLimits[0].high, c.top[1]);
            EXPECT_EQ(spin->eBinLimits[1].low, c.bottom[0]);
            EXPECT_EQ(spin->eBinLimits[1].high, c.bottom[1]);

            std::multiset<int> served;
            // Gathers the level numbers of one region from its sensor's used-level array, after
            // checking that the region's limits stay within that sensor's array.
            const auto collect = [&](int region, int sensor) {
                const auto& lv = sensor == 0 ? spin->energyUsedTIRU : spin->energyUsedKOVA;
                const int size = sensor == 0 ? spin->actualArraySizeTIRU
                                             : spin->actualArraySizeKOVA;
                ASSERT_GE(spin->eBinLimits[region].low, 0);
                ASSERT_LE(spin->eBinLimits[region].high, size);
                for (int i = spin->eBinLimits[region].low; i < spin->eBinLimits[region].high; ++i)
                    served.insert(lv[static_cast<std::size_t>(i)]);
            };
            collect(0, spin->senT);
            collect(1, spin->senB);
            // Combination 2 serves the overlap from slot 2 through senLO; combination 3 serves it
            // from slot 3 through senHO.
            collect(combination == 2 ? 2 : 3, combination == 2 ? spin->senLO : spin->senHO);
            // Level ranges are half-open, so the highest level is the larger high minus one: TIRU
            // below KOVA gives levels 1 to 49, which is 49 levels. Checking both the multiset size
            // and each level's count rules out gaps and levels served twice.
            const int lowest = std::min(c.lt, c.lk), highest = std::max(c.ht, c.hk) - 1;
            EXPECT_EQ(served.size(), static_cast<std::size_t>(highest - lowest + 1));
            for (int level = lowest; level <= highest; ++level)
                EXPECT_EQ(served.count(level), 1u) << "level " << level;
        }
    }
}

TEST(EnergyRegions, IdenticalAndUnorderedLevelRanges)
{
    struct Case {
        int lt, ht, lk, hk, combination;
        bool t, b;
    } cases[] = {
        {1, 30, 1, 30, 2, false, true},  {1, 30, 1, 30, 0, false, true},
        {1, 30, 1, 30, 3, true, false},  {1, 30, 1, 30, 6, false, false},
        {1, 30, 1, 50, 2, false, false},  // LT = LK and HT < HK: no type
    };
    // With identical ranges, combinations 0 and 2 use only the bottom region, 3 only the top, and
    // 6 nothing. Equal lows with TIRU's high below KOVA's match no overlap type, so combination 2
    // then uses neither region. No case here uses an overlap region.
    for (const Case& c : cases) {
        SensorSpec t = levelsSensor(c.lt, c.ht);
        SensorSpec k = levelsSensor(c.lk, c.hk);
        auto spin = makeSpin(&t, &k);
        spin->setEnergyRegionLimits(c.combination);
        SCOPED_TRACE(c.combination);
        EXPECT_EQ(spin->useT, c.t);
        EXPECT_EQ(spin->useB, c.b);
        EXPECT_FALSE(spin->useLO);
        EXPECT_FALSE(spin->useHO);
    }
}

TEST(EnergyRegions, SingleSensorRuleAndDroppedSensors)
{
    // A combination of both sensors with TIRU data only integrates TIRU's whole range.
    for (int combination : {2, 4, 5, 6, 8, 9}) {
        SensorSpec t = levelsSensor(1, 30, 2);
        auto spin = makeSpin(&t, nullptr);
        spin->setEnergyRegionLimits(combination);
        EXPECT_TRUE(spin->useB) << combination;
        EXPECT_FALSE(spin->useT || spin->useLO || spin->useHO) << combination;
        // The whole TIRU range after the 2 fly-back entries is used, as for combination 0.
        EXPECT_EQ(spin->eBinLimits[1].low, 2);
        EXPECT_EQ(spin->eBinLimits[1].high, 31);
    }
    // A sensor without a level range is dropped before the region logic.
    SensorSpec t = levelsSensor(1, 30);
    SensorSpec k = levelsSensor(20, 50);
    // A levelHigh of -1 gives KOVA no level range.
    k.levelHigh = -1;
    auto spin = makeSpin(&t, &k);
    spin->setEnergyRegionLimits(2);
    // With KOVA dropped, combination 2 falls back to TIRU's bottom region alone.
    EXPECT_FALSE(spin->usingKOVA);
    EXPECT_TRUE(spin->useB);
    EXPECT_FALSE(spin->useT);
    EXPECT_EQ(spin->sensorUsedTopRegion, -1);

    // Once TIRU's range is dropped too, no sensor is left and no region is used.
    t.levelLow = -1;
    auto none = makeSpin(&t, nullptr);
    none->setEnergyRegionLimits(0);
    EXPECT_FALSE(none->useB || none->useT || none->useLO || none->useHO);
}

TEST(EnergyRegions, UnknownSweepModeMatchesNoLevelAndTheSpinIsRefused)
{
    // TIRU's level numbers may run below zero (levels 9 .. -25 in the second case); the
    // numbers given to a sweep without a level step must match none of them.
    struct Case {
        int tiruLow, tiruHigh;
        int combination;
    } cases[] = {{1, 30, 2}, {-25, 10, 2}, {-25, 10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tiruLow) + ".." + std::to_string(c.tiruHigh));
        SensorSpec t = levelsSensor(c.tiruLow, c.tiruHigh);
        SensorSpec k = levelsSensor(20, 50);
        k.sweepMode = 5;  // no level step defined
        auto spin = makeSpin(&t, &k);
        // The stores hold non-zero values, so the -100 comes from the empty top region and not
        // from empty data.
        for (float& x : spin->dataStoreTIRU)
            x = 1e6f;
        for (float& x : spin->dataStoreKOVA)
            x = 1e6f;
        EXPECT_EQ(spin->integrate(c.combination, 0, 0), -100);  // the top region [0, 0) is empty
        EXPECT_EQ(spin->eBinLimits[0].high, 0);
        EXPECT_EQ(spin->eBinLimits[2].high, 0);  // no overlap found
        EXPECT_EQ(spin->eBinLimits[3].high, 0);
        // No KOVA level may equal a TIRU level, or a TIRU level shifted by 2 in either direction.
        // A shift of 2 is how summed levels pair, as the summed-levels test shows.
        for (int i = 0; i < k.size(); ++i)
            for (int j = 0; j < t.size(); ++j) {
                const int32_t kl = spin->energyUsedKOVA[static_cast<std::size_t>(i)];
                const int32_t tl = spin->energyUsedTIRU[static_cast<std::size_t>(j)];
                EXPECT_NE(kl, tl);
                EXPECT_NE(kl, tl - 2);
                EXPECT_NE(kl, tl + 2);
            }
    }
    SensorSpec t = levelsSensor(1, 30);
    SensorSpec k = levelsSensor(20, 50);
    // TIRU alone still integrates.
    k.sweepMode = 1;
    // energyLevels defines no step for mode 0, yet a TIRU-only record with combination 0 still
    // integrates: it returns 100 and a positive sm_n.
    t.sweepMode = 0;
    auto tiruOnly = makeSpin(&t, nullptr);
    tiruOnly->dataStoreTIRU.assign(tiruOnly->dataStoreTIRU.size(), 1e6f);
    EXPECT_EQ(tiruOnly->integrate(0, 0, 0), 100);
    EXPECT_GT(tiruOnly->sm_n, 0.0);
}

TEST(EnergyRegions, SummedTiruLevelsShiftTheOverlapBottom)
{
    // TIRU summing two levels (type 6: step 2), KOVA none: KOVA level k pairs with TIRU k + 2.
    SensorSpec t = levelsSensor(1, 41);
    // Origin 11 gives TIRU a summation of 2, while KOVA, left at origin 0, sums none.
    t.dataOrigin = 11;
    SensorSpec k = levelsSensor(20, 60);
    auto spin = makeSpin(&t, &k);
    spin->setEnergyRegionLimits(2);
    ASSERT_EQ(spin->iEnergySummationTIRU, 2);
    ASSERT_EQ(spin->iEnergySummationKOVA, 0);
    // el2 is the end of KOVA's overlap in slot 3 and el3 the end of TIRU's overlap in slot 2. The
    // last entries before them are the lowest paired levels.
    const int el2 = spin->eBinLimits[3].high, el3 = spin->eBinLimits[2].high;
    ASSERT_GT(el2, 0);
    ASSERT_GT(el3, 0);
    EXPECT_EQ(spin->energyUsedKOVA[static_cast<std::size_t>(el2 - 1)],
              spin->energyUsedTIRU[static_cast<std::size_t>(el3 - 1)] - 2);
    // KOVA's lowest level, 20, is the last overlap level, and it pairs with TIRU level 22.
    EXPECT_EQ(spin->energyUsedKOVA[static_cast<std::size_t>(el2 - 1)], 20);
}

TEST(Capacity, OversizedRecordsAreRefusedWithFillMoments)
{
    struct Case {
        const char* what;
        int numA, numP, numE, tableSize;
        int widthTableSize = -1;  // -1: as long as the energy table
    } cases[] = {
        {"65 azimuth bins", 65, 2, 10, 10},
        {"14 polar bins", 4, 14, 10, 10},
        {"more samples than the store", 64, 13, 60, 60},
        {"more energies than the tables", 4, 2, 12, 10},
        {"negative dimension", -4, 2, 10, 10},
        {"width table shorter than the energy table", 4, 2, 10, 10, 6},
    };
    // Each case breaks one limit: more than 64 azimuth bins, more than 13 polar bins, numA * numP
    // * numE above the 49152-float store (64 * 13 * 60 = 49920), numE beyond the energy tables, a
    // negative dimension, or a width table shorter than the centre table. A refused record must
    // return -100 from integrate and leave sm_n at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto spin = std::make_unique<OrlixData>(true, false, c.tableSize, -1, c.numA, c.numP,
                                                c.numE, c.numE, 1, 11, QString(), 0, 0, 0, 0,
                                                0, 0, QString());
        SensorSpec t = levelsSensor(1, 11);
        spin->energyTIRU = t.centre;
        spin->energyLowTIRU = t.lower;
        spin->energyHighTIRU = t.upper;
        // resize pads the 10-entry tables up to tableSize, or cuts them down to it, with plain
        // positive values.
        spin->energyTIRU.resize(static_cast<std::size_t>(c.tableSize), 1.0f);
        spin->energyLowTIRU.resize(static_cast<std::size_t>(c.tableSize), 0.5f);
        spin->energyHighTIRU.resize(
            static_cast<std::size_t>(c.widthTableSize < 0 ? c.tableSize : c.widthTableSize), 0.5f);
        spin->sweepModeTIRU = 1;
        spin->dataOriginTIRU = 0;
        // The data is non-zero, so a zero density can only come from the refusal.
        std::fill(spin->dataStoreTIRU.begin(), spin->dataStoreTIRU.end(), 1.0f);
        EXPECT_FALSE(spin->fitsCapacity());
        EXPECT_EQ(spin->integrate(0, 0, 0), -100);
        EXPECT_EQ(spin->sm_n, 0.0);
    }
    SensorSpec t = levelsSensor(1, 11);
    // 64 azimuth and 13 polar bins with a 10-entry table is within every limit.
    t.numA = 64;
    t.numP = 13;
    auto fits = makeSpin(&t, nullptr);
    EXPECT_TRUE(fits->fitsCapacity());
}

// The capacity check made before a spin record exists gives what the made record answers.
TEST(Capacity, CheckBeforeConstructionAgreesWithTheRecord)
{
    struct Case {
        const char* what;
        bool useT, useK;
        int tableT, tableK, aT, pT, eT, aK, pK, eK;
    } cases[] = {
        {"both sensors fit", true, true, 48, 48, 32, 12, 48, 32, 12, 48},
        {"largest record that fits", true, false, 58, -1, 64, 13, 58, 0, 0, 0},
        {"one sample too many", true, false, 60, -1, 64, 13, 60, 0, 0, 0},
        {"65 azimuth bins", false, true, -1, 10, 0, 0, 0, 65, 2, 10},
        {"14 polar bins", true, false, 10, -1, 4, 14, 10, 0, 0, 0},
        {"more energies than the table", true, false, 10, -1, 4, 2, 12, 0, 0, 0},
        {"negative table size", true, false, -3, -1, 4, 2, 0, 0, 0, 0},
        {"table beyond the store, no azimuth bins", true, false, 50000, -1, 0, 2, 10, 0, 0, 0},
        {"table beyond the store, no polar bins", false, true, -1, 49153, 0, 0, 0, 4, 0, 10},
        {"negative azimuth count", true, false, 10, -1, -1, 2, 10, 0, 0, 0},
        {"unused sensor with absurd sizes", true, false, 10, 70000, 4, 2, 10, -5, 99, 70000},
        {"no sensor", false, false, -1, -1, 0, 0, 0, 0, 0, 0},
    };
    // For each case, wouldFit, given only the sizes, must answer as fitsCapacity does on a record
    // built from the same numbers. The sizes of a sensor not in use count for nothing, as the
    // absurd KOVA sizes show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OrlixData made(c.useT, c.useK, c.tableT, c.tableK, c.aT, c.pT, c.eT, c.eT, 1, 11, QString(), c.aK,
                             c.pK, c.eK, c.eK, 1, 11, QString());
        EXPECT_EQ(OrlixData::wouldFit(c.useT, c.useK, c.tableT, c.tableK, c.aT, c.pT, c.eT, c.aK, c.pK, c.eK),
                  made.fitsCapacity());
        // potentialEntries must equal the length of the record's potential array, including 0 for
        // a sensor not in use.
        EXPECT_EQ(static_cast<std::size_t>(OrlixData::potentialEntries(c.useT, c.aT)), made.potentialTIRU.size());
        EXPECT_EQ(static_cast<std::size_t>(OrlixData::potentialEntries(c.useK, c.aK)), made.potentialKOVA.size());
    }
}
