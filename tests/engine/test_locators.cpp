// Variable locators: which variable of a file lands in which slot of its location table.
#include <gtest/gtest.h>

#include <QStringList>

#include <array>

#include "getlocations.h"

namespace {

using Table = std::array<int, kLocationSlots>;
using Locator = void (*)(const QStringList&, int*);

// Starts from a cleared table, where each slot reads -1, and lets the locator write variable
// positions from the names.
Table locate(Locator locator, const QStringList& names) {
    Table t;
    clearLocations(t.data());
    locator(names, t.data());
    return t;
}

// One expectation: the position the locator should write into one slot, or -1 for none.
struct SlotCase {
    const char* what;
    Locator locator;
    QStringList names;
    int slot;
    int expected;
};

class LocatorSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(LocatorSlots, SlotHoldsExpectedIndex) {
    const SlotCase& c = GetParam();
    EXPECT_EQ(locate(c.locator, c.names)[static_cast<std::size_t>(c.slot)], c.expected) << c.what;
}

// Rules shown by the cases: Orlix names match by case-sensitive prefix; for Energy__ the last
// match wins while Sweep_Azimuth__ and Status_Quality__ keep the first; a name starting
// time_tags__ goes to slot 0 even if it also contains Energy__; the spin-axis locator matches in
// either letter case.
const SlotCase kSlotCases[] = {
    {"last of two Energy__ wins", locateOrlixVariables,
     {"Energy__C1_CP_ORX_CP3DRL_PSD", "x", "Energy__again"}, 9, 2},
    {"first of two Sweep_Azimuth__ wins", locateOrlixVariables,
     {"Sweep_Azimuth__a", "Sweep_Azimuth__b"}, 22, 0},
    {"Data__ as prefix fills slot 12", locateOrlixVariables, {"time_tags__X", "Data__C1_CP"}, 12, 1},
    {"Data__ inside a name fills nothing", locateOrlixVariables, {"My_Data__C1"}, 12, -1},
    {"Data_Overlap_TIRU fills slot 26", locateOrlixVariables, {"Data_Overlap_TIRU__C1"}, 26, 0},
    {"Data_Overlap_TIRU does not fill slot 12", locateOrlixVariables, {"Data_Overlap_TIRU__C1"}, 12, -1},
    {"first Status_Quality__ kept", locateOrlixVariables,
     {"Status_Quality__a", "Status_Quality__b"}, 25, 0},
    {"time_tags__ and Energy__ in one name: slot 0", locateOrlixVariables,
     {"time_tags__Energy__x"}, 0, 0},
    {"time_tags__ and Energy__ in one name: not slot 9", locateOrlixVariables,
     {"time_tags__Energy__x"}, 9, -1},
    {"energy__ in small letters matches nothing", locateOrlixVariables, {"energy__c1"}, 9, -1},
    {"Epoch__ is no instrument time", locateOrlixVariables, {"Epoch__C1"}, 0, -1},
    {"Status_Eclipse__ prefix fills slot 48", locateOrlixVariables,
     {"a", "Status_Eclipse__C1", "Status_Eclipse__C2"}, 48, 1},
    {"DeltaLower goes to slot 1 not slot 0", locateOrlixVariables,
     {"time_tags__C1", "time_tags_DeltaLower__C1"}, 1, 1},
    {"Energy_Overlap_TIRU_DeltaUpper__ slot 36", locateOrlixVariables,
     {"Energy_Overlap_TIRU__C1", "Energy_Overlap_TIRU_DeltaUpper__C1"}, 36, 1},
    {"sun pulse offset slot 17", locateOrlixVariables, {"Mode_SunpulseRephaseOffset__C1"}, 17, 0},
    {"potential: lower of two potentials", locatePotentialVariables,
     {"time_tags__C1", "U_probe_sc__C1", "Spacecraft_potential__C1"}, 13, 1},
    {"potential: Epoch__ time", locatePotentialVariables, {"Epoch__C1_CP_EFW_L3_P"}, 0, 0},
    {"field: B_vec_xyz_gse__", locateMagFieldVariables, {"time_tags__C4", "B_vec_xyz_gse__C4"}, 15, 1},
    {"field: Epoch__ time", locateMagFieldVariables, {"x", "Epoch__C4"}, 0, 1},
    {"axis: Half_interval in capitals", locateAuxGSEVariables, {"HALF_INTERVAL__CL_SP_AUX"}, 14, 0},
    {"axis: half_interval in small letters", locateAuxGSEVariables, {"x", "half_interval__cl_sp_aux"}, 14, 1},
    {"axis: spacecraft 3 latitude slot 5", locateAuxGSEVariables,
     {"sc_at1_lat__CL_SP_AUX", "sc_at3_lat__CL_SP_AUX"}, 5, 1},
    {"axis: spacecraft 4 longitude slot 8", locateAuxGSEVariables, {"sc_at4_long__CL_SP_AUX"}, 8, 0},
};

// Each entry runs as its own test.
INSTANTIATE_TEST_SUITE_P(Patterns, LocatorSlots, ::testing::ValuesIn(kSlotCases));

TEST(Locators, SpinAxisFileWithOnlySpacecraftOneLeavesOtherPairsUnset) {
    const Table t = locate(locateAuxGSEVariables,
                           {"Epoch__CL_SP_AUX", "sc_at1_lat__CL_SP_AUX", "sc_at1_long__CL_SP_AUX"});
    // Spacecraft 1 latitude and longitude fill slots 1 and 2; slots 3 to 8 hold the pairs of
    // spacecraft 2 to 4, as slot 5 for spacecraft 3 latitude and slot 8 for spacecraft 4 longitude
    // show.
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], 2);
    for (int s = 3; s <= 8; ++s) EXPECT_EQ(t[static_cast<std::size_t>(s)], -1) << s;
}

TEST(Locators, EmptyFileLeavesEverySlotUnset) {
    for (Locator l : {locateOrlixVariables, locatePotentialVariables, locateMagFieldVariables,
                      locateAuxGSEVariables}) {
        const Table t = locate(l, {});
        // An empty name list leaves every slot at -1 for each locator.
        for (int v : t) EXPECT_EQ(v, -1);
    }
}

TEST(Locators, LocatorWritesOnlyItsOwnSlots) {
    // A full one-sensor instrument file fills the instrument slots and never 13 to 15.
    const QStringList names = {"time_tags__C1_CP_ORX_CP3DRL_PSD",
                               "time_tags_DeltaLower__C1_CP_ORX_CP3DRL_PSD",
                               "time_tags_DeltaUpper__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_Sensor__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_SweepMode__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_RealSize__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_RealBinNum__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_DataOrigin__C1_CP_ORX_CP3DRL_PSD",
                               "Mode_EnergyLevelRange__C1_CP_ORX_CP3DRL_PSD",
                               "Energy__C1_CP_ORX_CP3DRL_PSD",
                               "Energy_DeltaLower__C1_CP_ORX_CP3DRL_PSD",
                               "Energy_DeltaUpper__C1_CP_ORX_CP3DRL_PSD",
                               "Data__C1_CP_ORX_CP3DRL_PSD"};
    const Table t = locate(locateOrlixVariables, names);
    // Names are listed in slot order, so each of slots 0 to 12 holds the position equal to its own
    // number.
    for (int s = 0; s <= 12; ++s) EXPECT_EQ(t[static_cast<std::size_t>(s)], s) << s;
    // Slots from 13 upward belong to other locators, such as 13 for potential, 14 for half
    // interval and 15 for field.
    for (int s = 13; s < kLocationSlots; ++s) EXPECT_EQ(t[static_cast<std::size_t>(s)], -1) << s;
}

}  // namespace

// ---- locators on files, and the record loaders ---------------------------------------------

#include <QFile>
#include <QTemporaryDir>

#include "loaders.h"
#include "orlixdata.h"
#include "readfile.h"
#include "real_data.h"

namespace {

TEST(LocatorsOnFiles, RealPotentialAndFieldFiles) {
    VZ_REQUIRE_REAL_DATA();
    struct C { const char* file; void (*locator)(ReadFile*, int*); int slot; const char* name; };
    const C cases[] = {
        {"cef/C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef", getPotentialLocations, 13,
         "Spacecraft_potential__C1_CP_EFW_L3_P"},
        {"cef/C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef", getPotentialLocations, 0,
         "time_tags__C1_CP_EFW_L3_P"},
        {"cef/C4_CP_FGM_SPIN__20010706_211607_20010709_062406_V01.cef", getMagFieldLocations, 15,
         "B_vec_xyz_gse__C4_CP_FGM_SPIN"},
    };
    for (const C& c : cases) {
        ReadFile f;
        // open reports success as 100.
        ASSERT_EQ(f.open(QStringLiteral(VZ_SHARED_DATA_DIR "/real/") + c.file), 100) << c.file;
        // The header is read first, since the locators work from the variable names it holds.
        f.readHeader();
        int t[kLocationSlots];
        clearLocations(t);
        c.locator(&f, t);
        // Asserted before the slot is used as a variable index.
        ASSERT_GE(t[c.slot], 0) << c.file;
        EXPECT_EQ(f.getVariableName(t[c.slot]), QString::fromLatin1(c.name));
        f.close();
    }
}

TEST(LocatorsOnFiles, ReaderWithoutHeaderLeavesTheTable) {
    ReadFile f;  // never opened: no variables
    int t[kLocationSlots];
    clearLocations(t);
    // A reader that was never opened has no variable names, so the locator leaves every slot at
    // -1.
    getOrlixLocations(&f, t);
    for (int v : t) EXPECT_EQ(v, -1);
}

// A one-sensor record of 2 azimuths x 1 polar bin x 3 energies; `energies` values in the
// energy variable and no Energy_DeltaUpper variable.
QString oneSensorFile(const QString& dir, int energies) {
    // The single record holds time, sweep mode 2, the energies, three lower deltas 1 to 3, six
    // data values 1 to 6 in a 2 x 1 x 3 layout, and data origin 7.
    QByteArray text =
        "FILE_FORMAT_VERSION = \"CEF-2.0\"\nEND_OF_RECORD_MARKER = \"$\"\n"
        "START_META = DATASET_ID\n ENTRY = \"C1_CP_ORX_CP3DRL_PSD\"\nEND_META = DATASET_ID\n"
        "START_VARIABLE = time_tags__X\n VALUE_TYPE = ISO_TIME\nEND_VARIABLE = time_tags__X\n"
        "START_VARIABLE = Mode_SweepMode__X\n VALUE_TYPE = INT\nEND_VARIABLE = Mode_SweepMode__X\n"
        "START_VARIABLE = Energy__X\n SIZES = " + QByteArray::number(energies) +
        "\n VALUE_TYPE = FLOAT\nEND_VARIABLE = Energy__X\n"
        "START_VARIABLE = Energy_DeltaLower__X\n SIZES = 3\n VALUE_TYPE = FLOAT\nEND_VARIABLE = Energy_DeltaLower__X\n"
        "START_VARIABLE = Data__X\n SIZES = 2,1,3\n VALUE_TYPE = FLOAT\n UNITS = \"s^3/km^6\"\nEND_VARIABLE = Data__X\n"
        "START_VARIABLE = Mode_DataOrigin__X\n VALUE_TYPE = INT\nEND_VARIABLE = Mode_DataOrigin__X\n"
        "DATA_UNTIL = \"END_OF_DATA\"\n2004-01-01T00:00:00.000Z, 2";
    // Energy values are 10 times their one-based position: 10, 20, 30 for three.
    for (int i = 0; i < energies; ++i) text += ", " + QByteArray::number(10 * (i + 1));
    text += ", 1, 2, 3, 1, 2, 3, 4, 5, 6, 7 $\nEND_OF_DATA\n";
    // The file name carries the energy count.
    const QString path = dir + QStringLiteral("/one%1.cef").arg(energies);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

TEST(RecordLoaders, MissingVariableLeavesItsFieldAndReportsIt) {
    QTemporaryDir dir;
    ReadFile f;
    ASSERT_EQ(f.open(oneSensorFile(dir.path(), 3)), 100);
    f.readHeader();
    int t[kLocationSlots];
    clearLocations(t);
    getOrlixLocations(&f, t);
    // Slot 11 is Energy_DeltaUpper, absent from this file.
    ASSERT_EQ(t[11], -1);
    ASSERT_EQ(f.readRecord(true), 100);
    OrlixData s(true, false, 3, -1, 2, 1, 3, 3, 1, 10, "C1_CP_ORX_CP3DRL_PSD", 0, 0, 0, 0, 0, 0, "");
    // Preset to 99 so an untouched field shows.
    s.energyHighTIRU.assign(3, 99.0f);
    // 1 rather than 100 reports the missing variable, while the present ones are still copied.
    EXPECT_EQ(putOrlixDataIntoTIRU(&f, &s, t), 1);
    EXPECT_EQ(s.sweepModeTIRU, 2);
    EXPECT_EQ(s.energyTIRU, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(s.energyLowTIRU, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(s.energyHighTIRU, (std::vector<float>{99, 99, 99}));
    // Last of the six data values.
    EXPECT_EQ(s.dataStoreTIRU[5], 6.0f);
    EXPECT_EQ(s.dataOriginTIRU, 7);
    f.close();
}

TEST(RecordLoaders, VariableLargerThanItsDestinationIsNotCopied) {
    QTemporaryDir dir;
    ReadFile f;
    ASSERT_EQ(f.open(oneSensorFile(dir.path(), 5)), 100);  // 5 energies, record sized for 3
    f.readHeader();
    int t[kLocationSlots];
    clearLocations(t);
    getOrlixLocations(&f, t);
    ASSERT_EQ(f.readRecord(true), 100);
    OrlixData s(true, false, 3, -1, 2, 1, 3, 3, 1, 10, "C1_CP_ORX_CP3DRL_PSD", 0, 0, 0, 0, 0, 0, "");
    // Preset -5 shows the five-value energy variable is not copied into the three-value field.
    s.energyTIRU.assign(3, -5.0f);
    EXPECT_EQ(putOrlixDataIntoTIRU(&f, &s, t), 1);
    EXPECT_EQ(s.energyTIRU, (std::vector<float>{-5, -5, -5}));
    EXPECT_EQ(s.dataOriginTIRU, 7);  // the other reads still happen
    f.close();
}

TEST(RecordLoaders, TwoSensorLoadersReadNoDataOrigin) {
    QTemporaryDir dir;
    ReadFile f;
    ASSERT_EQ(f.open(oneSensorFile(dir.path(), 3)), 100);
    f.readHeader();
    int t[kLocationSlots];
    clearLocations(t);
    getOrlixLocations(&f, t);
    ASSERT_EQ(f.readRecord(true), 100);
    // A two-sensor record, sized for both TIRU and KOVA.
    OrlixData s(true, true, 3, 3, 2, 1, 3, 3, 1, 10, "", 2, 1, 3, 3, 1, 10, "");
    EXPECT_EQ(putOrlixDataIntoTIRUo(&f, &s, t), 1);  // no overlap variables in this file
    EXPECT_EQ(putOrlixDataIntoKOVAo(&f, &s, t), 1);
    // Data origin stays at -1 since neither two-sensor loader reads it.
    EXPECT_EQ(s.dataOriginTIRU, -1);
    EXPECT_EQ(s.dataOriginKOVA, -1);
    f.close();
}

}  // namespace
