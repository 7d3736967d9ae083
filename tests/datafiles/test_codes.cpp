/*
 * Checks the status, file-type, sensor-combination and coordinate-system helpers against tables of
 * inputs and expected outputs. Each test walks a case table and compares every helper's return
 * value, plus the text written into the caller's buffers where a helper fills them. Status codes
 * with their own message return 100, while unknown codes fall back to "Unexpected error" with
 * -100. statusText must agree with the text statusHandler writes.
 */
#include "misc.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StatusHandler, EveryCodeWithTextAndTheOnesWithout)
{
    // The result column is 100 for codes with their own message and -100 for the rest; -7 to -10,
    // -33 to -35, -39, -43, 0 and positive values all take "Unexpected error".
    struct Case { int code; const char* text; int result; };
    const Case cases[] = {
        {-1, "Not a valid ORLIX data file", 100},
        {-2, "Not valid ORLIX units for moments calculation", 100},
        {-3, "Not a valid potential file", 100},
        {-4, "Not a valid magnetic field file", 100},
        {-5, "Not a valid AUX GSE spin-axis angle file", 100},
        {-6, "Invalid combination of ORLIX data files", 100},
        {-7, "Unexpected error", -100}, {-8, "Unexpected error", -100}, {-9, "Unexpected error", -100}, {-10, "Unexpected error", -100},
        {-11, "Failed to read a data record from ORLIX data file", 100},
        {-12, "Failed to read a data record from ORLIX data file", 100},
        {-13, "Failed to read a data record from spacecraft potential file", 100},
        {-14, "Failed to read a data record from magnetic field file", 100},
        {-15, "Failed to read a data record from AUX GSE spin-axis angle file", 100},
        {-16, "Failed to open moments output file", 100},
        {-17, "Failed to open ORLIX data file", 100},
        {-18, "Failed to open ORLIX data file", 100},
        {-19, "Failed to open spacecraft potential file", 100},
        {-20, "Failed to open magnetic field file", 100},
        {-21, "Failed to open AUX GSE spin-axis angle file", 100},
        {-22, "Unable to calculate any moments", 100},
        {-23, "The two ORLIX files are not for the same spacecraft", 100},
        {-24, "The spacecraft potential file is not for the correct spacecraft", 100},
        {-25, "The magetic field file is not for the correct spacecraft", 100},
        {-26, "The AUX GSE spin axis file is not for the correct spacecraft", 100},
        {-27, "No valid ORLIX data files specified", 100},
        {-28, "AUX GSE spin-axis angle data is required for the selected coordinate system", 100},
        {-29, "Magnetic field data is required for the selected coordinate system", 100},
        {-30, "Unable to open file", 100},
        {-31, "TIRU data is required for the requested sensor combination", 100},
        {-32, "KOVA data is required for the requested sensor combination", 100},
        {-33, "Unexpected error", -100}, {-34, "Unexpected error", -100}, {-35, "Unexpected error", -100},
        {-36, "A second ORLIX file is not needed since the first file contains both sensors", 100},
        {-37, "Failed to write moments output file", 100},
        {-38, "Unable to save the plot image", 100},
        {-41, "Out of memory: the process may not use the memory this needs", 100},
        {-42, "Stopped on an unexpected internal error", 100},
        {-43, "Unexpected error", -100},
        {-39, "Unexpected error", -100}, {0, "Unexpected error", -100}, {1, "Unexpected error", -100}, {100, "Unexpected error", -100}, {-100, "Unexpected error", -100},
    };
    for (const Case& c : cases) {
        char buf[100];
        // Prefilling with 'x' makes the string check depend on the handler writing a terminated
        // message, not on whatever bytes were already on the stack.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(statusHandler(c.code, buf), c.result) << c.code;
        EXPECT_STREQ(buf, c.text) << c.code;
        // statusText must yield the same message as the buffer, read as Latin-1.
        EXPECT_EQ(statusText(c.code), QString::fromLatin1(c.text));
    }
    // Every message fits the caller's 100-character buffer.
    for (int code = -40; code <= 0; ++code) {
        // Sweeps -40 to 0, including -40, which the table does not list, so every code in that
        // range is held to the 100-byte bound.
        char buf[100];
        statusHandler(code, buf);
        EXPECT_LT(std::strlen(buf), 100u);
    }
}

TEST(FileTypes, ClassifiesIdentifiersAndSpacecraft)
{
    // A type of -1 means the identifier is not recognised, and a spacecraft of -100 means no
    // number was found. The two are judged separately: "C1_CP_ORX_EFW_FGM" has no type yet still
    // gives spacecraft 1, and "CL_SP_AUX" has a type but no spacecraft.
    struct Case { const char* id; int type; int sc; };
    const Case cases[] = {
        {"C1_CP_ORX_CP3DRL_PSD", 0, 1},
        {"C3_CP_ORX_3DXPH_PSD", 1, 3},
        {"C2_CP_ORX_PITCH_FULL_PSD", 20, 2},
        {"C2_CP_ORX_PITCH_3D_PSD", 20, 2},
        {"C1_CP_ORX_EFW_FGM", -1, 1},  // ORX decides even when EFW or FGM follow
        {"c1_cp_orx_3drl_psd", -1, -100},
        {"C4_PP_EFW", 100, 4},
        {"C1_CP_EFW_L3_P", 100, 1},
        {"C1_CP_EFW_L2_P", 101, 1},
        {"C1_CP_EFW_L1_P12", -1, 1},
        {"C2_CP_FGM_SPIN", 102, 2},
        {"C2_CP_FGM_FULL_GSE", 103, 2},
        {"C2_CP_FGM_FULL", -1, 2},
        {"CL_SP_AUX", 104, -100},
        {"", -1, -100},
    };
    for (const Case& c : cases) {
        // The lowercase case gives -1 and -100, so both lookups are case-sensitive.
        EXPECT_EQ(checkForFileType(QString::fromLatin1(c.id)), c.type) << c.id;
        EXPECT_EQ(returnSpacecraftNumber(QString::fromLatin1(c.id)), c.sc) << c.id;
    }
}

TEST(SensorCombination, TextsBothWays)
{
    // Position in this array is the code, so TIRU is 0 and H1H2B is 11.
    const char* names[] = {"TIRU", "KOVA", "TL1L2B", "TH1H2B", "TL1H1B", "TL2H2B", "TL1L2",
                           "TH1H2", "L1L2", "H1H2", "L1L2B", "H1H2B"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(getSensorCombination(names[i]), i);
        EXPECT_EQ(sensorCombinationToStr(i), QString::fromLatin1(names[i]));
    }
    // "Overlap 2-sec" parses to 12, but 12 has no text going back, so this mapping runs one way
    // only.
    EXPECT_EQ(getSensorCombination("Overlap 2-sec"), 12);
    EXPECT_TRUE(sensorCombinationToStr(12).isEmpty());
    EXPECT_TRUE(sensorCombinationToStr(-1).isEmpty());
    // Matching is exact: lowercase, a trailing space and a null pointer all give -100.
    EXPECT_EQ(getSensorCombination("tiru"), -100);
    EXPECT_EQ(getSensorCombination("TIRU "), -100);
    EXPECT_EQ(getSensorCombination(nullptr), -100);
}

TEST(CoordinateSystem, AcceptedTextsAndFrameTexts)
{
    struct Case { const char* in; int code; };
    // Only the listed spellings are accepted; "Sensor" and "Spacecraft" work, but lowercase "gse"
    // and the empty string give -100.
    const Case cases[] = {{"SENSOR", 0}, {"Sensor", 0}, {"SPACECRAFT", 1}, {"Spacecraft", 1},
                          {"GSE", 2}, {"BFA", 3}, {"B-field aligned", 3}, {"GSM", 4},
                          {"SR2", 5}, {"ISR2", 6}, {"gse", -100}, {"", -100}};
    for (const Case& c : cases)
        EXPECT_EQ(getCoordinateSystem(c.in), c.code) << c.in;

    struct Texts { const char* cs; const char* frame; const char* shortName; };
    // Rows are indexed by code, 0 to 6.
    const Texts texts[] = {
        {"INSTRUMENT>Instrument frame", "vector>inst_xyz", "Instrument"},
        {"SC>SpaceCraft", "vector>sc_xyz", "Spacecraft"},
        {"GSE>Geocentric Solar Ecliptic", "vector>gse_xyz", "GSE"},
        {"BFA>B-field Aligned frame", "vector>bfa_xyz", "BFA"},
        {"GSM>Geocentric Solar Magnetic", "vector>gsm_xyz", "GSM"},
        {"SR2>Despun spacecraft (spin-reference) frame", "vector>sr2_xyz", "SR2"},
        {"ISR2>Inverted (about x-axis) SR2", "vector>isr2_xyz", "ISR2"},
    };
    // Each buffer holds 50 bytes; the longest expected text, the SR2 description, is 44 characters
    // plus its terminator.
    char cs[50], f[50], c[50];
    for (int code = 0; code < 7; ++code) {
        coordinateSystemToStr(code, cs, f, c);
        EXPECT_STREQ(cs, texts[code].cs) << code;
        EXPECT_STREQ(f, texts[code].frame) << code;
        EXPECT_STREQ(c, texts[code].shortName) << code;
    }
    // Writing code 5 first gives known SR2 contents, so the calls with 7 and -1 can be shown to
    // leave them unchanged.
    coordinateSystemToStr(5, cs, f, c);
    coordinateSystemToStr(7, cs, f, c);  // unknown code leaves the buffers as they were
    EXPECT_STREQ(cs, "SR2>Despun spacecraft (spin-reference) frame");
    EXPECT_STREQ(c, "SR2");
    // A negative code also leaves the buffers untouched, checked here through the frame text.
    coordinateSystemToStr(-1, cs, f, c);
    EXPECT_STREQ(f, "vector>sr2_xyz");
}
