/*
 * Maps the system's integer codes to text and back through constant tables. Status codes have
 * messages; dataset identifiers are classified into file-type and spacecraft codes by substring;
 * sensor-combination and coordinate-system names are matched to table indices. The table index is
 * the code itself, so reordering kSensorCombinations or kCoordinateSystems changes every stored
 * code. Results that go into C buffers are copied in full with no length limit, so each buffer
 * must hold the longest text.
 */
#include "misc.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

// The named constants share this switch with plain literals, so any collision between their values
// fails to compile rather than silently shadowing a message. Returns nullptr for a code without a
// message.
const char* messageFor(int status)
{
    switch (status) {
    case -1: return "Not a valid ORLIX data file";
    case -2: return "Not valid ORLIX units for moments calculation";
    case -3: return "Not a valid potential file";
    case -4: return "Not a valid magnetic field file";
    case -5: return "Not a valid AUX GSE spin-axis angle file";
    case -6: return "Invalid combination of ORLIX data files";
    // -11 and -12 share one message, as do -17 and -18.
    case -11:
    case -12: return "Failed to read a data record from ORLIX data file";
    case -13: return "Failed to read a data record from spacecraft potential file";
    case -14: return "Failed to read a data record from magnetic field file";
    case -15: return "Failed to read a data record from AUX GSE spin-axis angle file";
    case -16: return "Failed to open moments output file";
    case -17:
    case -18: return "Failed to open ORLIX data file";
    case -19: return "Failed to open spacecraft potential file";
    case -20: return "Failed to open magnetic field file";
    case -21: return "Failed to open AUX GSE spin-axis angle file";
    case -22: return "Unable to calculate any moments";
    case -23: return "The two ORLIX files are not for the same spacecraft";
    case -24: return "The spacecraft potential file is not for the correct spacecraft";
    case -25: return "The magetic field file is not for the correct spacecraft";
    case -26: return "The AUX GSE spin axis file is not for the correct spacecraft";
    case -27: return "No valid ORLIX data files specified";
    case -28: return "AUX GSE spin-axis angle data is required for the selected coordinate system";
    case -29: return "Magnetic field data is required for the selected coordinate system";
    case -30: return "Unable to open file";
    case kStatusSpectroLimits: return "Spectrogram energy and colour limits must be positive, lower below upper";
    case -31: return "TIRU data is required for the requested sensor combination";
    case -32: return "KOVA data is required for the requested sensor combination";
    case -36: return "A second ORLIX file is not needed since the first file contains both sensors";
    case kStatusOutputWriteFailed: return "Failed to write moments output file";
    case kStatusPlotSaveFailed: return "Unable to save the plot image";
    case kStatusOutOfMemory: return "Out of memory: the process may not use the memory this needs";
    case kStatusInternalError: return "Stopped on an unexpected internal error";
    default: return nullptr;
    }
}

// Plain substring tests, case-sensitive; true on the first key found.
bool containsAny(const QString& s, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (s.contains(QLatin1String(k), Qt::CaseSensitive))
            return true;
    return false;
}

const char* const kSensorCombinations[] = {"TIRU",  "KOVA",  "TL1L2B", "TH1H2B", "TL1H1B",
                                           "TL2H2B", "TL1L2", "TH1H2",  "L1L2",   "H1H2",
                                           "L1L2B", "H1H2B", "Overlap 2-sec"};

struct CoordinateSystem {
    const char* accepted[2];
    const char* coordinateSystem;
    const char* frame;
    const char* shortName;
};

// Each entry accepts up to two spellings; a nullptr second spelling is skipped by
// getCoordinateSystem.
const CoordinateSystem kCoordinateSystems[] = {
    {{"SENSOR", "Sensor"}, "INSTRUMENT>Instrument frame", "vector>inst_xyz", "Instrument"},
    {{"SPACECRAFT", "Spacecraft"}, "SC>SpaceCraft", "vector>sc_xyz", "Spacecraft"},
    {{"GSE", nullptr}, "GSE>Geocentric Solar Ecliptic", "vector>gse_xyz", "GSE"},
    {{"BFA", "B-field aligned"}, "BFA>B-field Aligned frame", "vector>bfa_xyz", "BFA"},
    {{"GSM", nullptr}, "GSM>Geocentric Solar Magnetic", "vector>gsm_xyz", "GSM"},
    {{"SR2", nullptr}, "SR2>Despun spacecraft (spin-reference) frame", "vector>sr2_xyz", "SR2"},
    {{"ISR2", nullptr}, "ISR2>Inverted (about x-axis) SR2", "vector>isr2_xyz", "ISR2"},
};

void copyText(char* dst, const char* src)
{
    // Copies the text and its terminating NUL with no bound, so dst must hold strlen(src) + 1
    // bytes.
    std::memcpy(dst, src, std::strlen(src) + 1);
}

} // namespace

// An unknown code still writes a message, so the buffer is always filled; only the return value
// tells the two cases apart.
int statusHandler(int status, char* message)
{
    const char* text = messageFor(status);
    if (!text) {
        copyText(message, "Unexpected error");
        return kStatusFail;
    }
    copyText(message, text);
    return kStatusOk;
}

QString statusText(int status)
{
    const char* text = messageFor(status);
    return QString::fromLatin1(text ? text : "Unexpected error");
}

// Rethrows the active exception in order to classify it. Called outside a handler, throw; with no
// active exception calls std::terminate.
int statusOfCaughtException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    } catch (...) {
        return kStatusInternalError;
    }
}

// The instrument tests are tried in order and each returns inside its branch. An identifier
// containing "ORX" but no ORX product key gives -1 even if it also contains "EFW". For example
// "C3_CP_ORX_3DXPH_..." gives 1.
int checkForFileType(const QString& id)
{
    if (id.contains(QLatin1String("ORX"))) {
        if (containsAny(id, {"_3DRL_", "_3DXL_", "_3DXPL_", "_3DXLARL_", "_3DXPLARL_", "_CP3DRL_"}))
            return 0;
        if (containsAny(id, {"_3DRH_", "_3DXH_", "_3DXPH_", "_3DXLARH_", "_3DXPLARH_", "_CP3DRH_"}))
            return 1;
        if (containsAny(id, {"_PITCH_FULL_", "_PITCH_3D_"}))
            return 20;
        return -1;
    }
    if (id.contains(QLatin1String("EFW"))) {
        if (containsAny(id, {"_EFW_L3_P", "_PP_EFW"}))
            return 100;
        if (containsAny(id, {"_EFW_L2_P"}))
            return 101;
        return -1;
    }
    if (id.contains(QLatin1String("FGM"))) {
        if (containsAny(id, {"_SPIN", "_PP_FGM"}))
            return 102;
        if (containsAny(id, {"_FULL_"}))
            return 103;
        return -1;
    }
    if (id.contains(QLatin1String("CL_SP_AUX")))
        return 104;
    return -1;
}

int returnSpacecraftNumber(const QString& id)
{
    static const char* const keys[4][2] = {
        {"C1_CP", "C1_PP"}, {"C2_CP", "C2_PP"}, {"C3_CP", "C3_PP"}, {"C4_CP", "C4_PP"}};
    // The lowest matching spacecraft wins, so an identifier naming two spacecraft gives the
    // smaller number.
    for (int sc = 0; sc < 4; ++sc)
        if (containsAny(id, {keys[sc][0], keys[sc][1]}))
            return sc + 1;
    return -100;
}

int getSensorCombination(const char* in)
{
    if (!in)
        return -100;
    // Exact, case-sensitive match; the index found is the code.
    for (int i = 0; i < int(std::size(kSensorCombinations)); ++i)
        if (std::strcmp(in, kSensorCombinations[i]) == 0)
            return i;
    return -100;
}

QString sensorCombinationToStr(int in)
{
    // Only codes 0 to 11 give text; any other code gives an empty string.
    if (in < 0 || in > 11)
        return QString();
    return QString::fromLatin1(kSensorCombinations[in]);
}

// Either spelling maps to the same code; for example "B-field aligned" and "BFA" both give 3.
int getCoordinateSystem(const char* in)
{
    if (!in)
        return -100;
    for (int i = 0; i < int(std::size(kCoordinateSystems)); ++i)
        for (const char* a : kCoordinateSystems[i].accepted)
            if (a && std::strcmp(in, a) == 0)
                return i;
    return -100;
}

void coordinateSystemToStr(int in, char* C_S, char* F, char* C)
{
    // 0..6 covers all seven table rows.
    if (in < 0 || in > 6)
        return;
    const CoordinateSystem& cs = kCoordinateSystems[in];
    copyText(C_S, cs.coordinateSystem);
    copyText(F, cs.frame);
    copyText(C, cs.shortName);
}
