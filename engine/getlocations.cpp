/*
 * Finds, for each kind of input file, which variable index holds each quantity, by matching
 * variable names against a pattern table and writing the index into a slot of the caller's iWhat
 * array. Each of the four tables serves one file kind, and its slot numbers are its own, so the
 * same slot means different quantities in different tables. Names come either from a ReadFile
 * reader or from a plain name list; both paths share scanName, so they give the same slots for the
 * same names. clearLocations must run first, because Keep::First treats -1 as an empty slot.
 */
#include "getlocations.h"

#include "readfile.h"

namespace {

enum class Match { Contains, Prefix };
// When several names match one row, First keeps the earliest index and Last the latest: with
// "time_tags__" names at indexes 0 and 5, an ORLIX scan leaves slot 0 at 5, a potential scan at 0.
enum class Keep { First, Last };

struct LocatorRow {
    const char* pattern;
    const char* altPattern;  // a second pattern that matches as well, or nullptr
    Match match;
    Keep keep;
    int slot;
    // Only the AuxGSE half-interval row overrides this default.
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
};

// Rows are tried in order and a name goes to the first row that matches and can still take it; the
// double underscores keep, for instance, "Energy_DeltaLower__" from also matching "Energy__".
constexpr LocatorRow kOrlixRows[] = {
    {"time_tags__", nullptr, Match::Contains, Keep::Last, 0},
    {"time_tags_DeltaLower__", nullptr, Match::Contains, Keep::First, 1},
    {"time_tags_DeltaUpper__", nullptr, Match::Contains, Keep::First, 2},
    {"Angle_SR2phi__", nullptr, Match::Contains, Keep::First, 16},
    {"Mode_Sensor__", nullptr, Match::Contains, Keep::Last, 3},
    {"Mode_SweepMode__", nullptr, Match::Contains, Keep::Last, 4},
    {"Mode_RealSize__", nullptr, Match::Contains, Keep::First, 5},
    {"Mode_RealBinNum__", nullptr, Match::Contains, Keep::First, 6},
    {"Mode_EnergyLevelRange__", nullptr, Match::Contains, Keep::First, 8},
    {"Mode_DataOrigin__", nullptr, Match::Contains, Keep::Last, 7},
    {"Mode_SunpulseRephaseOffset", nullptr, Match::Contains, Keep::Last, 17},
    {"Energy__", nullptr, Match::Contains, Keep::Last, 9},
    {"Energy_DeltaLower__", nullptr, Match::Contains, Keep::Last, 10},
    {"Energy_DeltaUpper__", nullptr, Match::Contains, Keep::Last, 11},
    {"Data__", nullptr, Match::Prefix, Keep::Last, 12},
    {"Status_Quality__", nullptr, Match::Prefix, Keep::First, 25},
    {"Status_CountStats__", nullptr, Match::Prefix, Keep::First, 18},
    {"Status_InterferenceFromEFW__", nullptr, Match::Prefix, Keep::First, 19},
    {"Status_InterferenceFromWHI__", nullptr, Match::Prefix, Keep::First, 20},
    {"Status_DatastreamErrors__", nullptr, Match::Prefix, Keep::First, 21},
    {"Status_Eclipse__", nullptr, Match::Prefix, Keep::First, 48},
    {"Sweep_Azimuth__", nullptr, Match::Contains, Keep::First, 22},
    {"Sweep_Azimuth_DeltaLower__", nullptr, Match::Contains, Keep::First, 23},
    {"Sweep_Azimuth_DeltaUpper__", nullptr, Match::Contains, Keep::First, 24},
    {"Data_Overlap_TIRU", nullptr, Match::Contains, Keep::First, 26},
    {"Data_Overlap_KOVA", nullptr, Match::Contains, Keep::First, 27},
    {"Mode_SweepMode_KOVA", nullptr, Match::Contains, Keep::First, 29},
    {"Mode_SweepMode_TIRU", nullptr, Match::Contains, Keep::First, 28},
    {"Mode_RealSize_Overlap_TIRU", nullptr, Match::Contains, Keep::First, 30},
    {"Mode_RealSize_Overlap_KOVA", nullptr, Match::Contains, Keep::First, 31},
    {"Mode_RealBinNum_Overlap_TIRU", nullptr, Match::Contains, Keep::First, 32},
    {"Mode_RealBinNum_Overlap_KOVA", nullptr, Match::Contains, Keep::First, 33},
    {"Energy_Overlap_TIRU__", nullptr, Match::Contains, Keep::Last, 34},
    {"Energy_Overlap_TIRU_DeltaLower__", nullptr, Match::Contains, Keep::Last, 35},
    {"Energy_Overlap_TIRU_DeltaUpper__", nullptr, Match::Contains, Keep::Last, 36},
    {"Energy_Overlap_KOVA__", nullptr, Match::Contains, Keep::Last, 37},
    {"Energy_Overlap_KOVA_DeltaLower__", nullptr, Match::Contains, Keep::Last, 38},
    {"Energy_Overlap_KOVA_DeltaUpper__", nullptr, Match::Contains, Keep::Last, 39},
    {"Sweep_Azimuth_Overlap_TIRU__", nullptr, Match::Contains, Keep::First, 40},
    {"Sweep_Azimuth_Overlap_TIRU_DeltaLower__", nullptr, Match::Contains, Keep::First, 41},
    {"Sweep_Azimuth_Overlap_TIRU_DeltaUpper__", nullptr, Match::Contains, Keep::First, 42},
    {"Sweep_Azimuth_Overlap_KOVA__", nullptr, Match::Contains, Keep::First, 43},
    {"Sweep_Azimuth_Overlap_KOVA_DeltaLower__", nullptr, Match::Contains, Keep::First, 44},
    {"Sweep_Azimuth_Overlap_KOVA_DeltaUpper__", nullptr, Match::Contains, Keep::First, 45},
    {"Mode_EnergyLevelRange_TIRU__", nullptr, Match::Contains, Keep::First, 46},
    {"Mode_EnergyLevelRange_KOVA__", nullptr, Match::Contains, Keep::First, 47},
};

// Either pattern fills the slot, and with Keep::First the earlier of the two names in the file
// wins, so a file holding both a time_tags__ and an Epoch__ variable gets whichever comes first.
constexpr LocatorRow kPotentialRows[] = {
    {"time_tags__", "Epoch__", Match::Contains, Keep::First, 0},
    {"Spacecraft_potential__", "U_probe_sc__", Match::Contains, Keep::First, 13},
};

constexpr LocatorRow kMagFieldRows[] = {
    {"Epoch__", "time_tags__", Match::Contains, Keep::First, 0},
    {"B_xyz_gse__", "B_vec_xyz_gse__", Match::Contains, Keep::First, 15},
};

constexpr LocatorRow kAuxGSERows[] = {
    {"Epoch__", "time_tags__", Match::Contains, Keep::First, 0},
    {"Half_interval__", nullptr, Match::Contains, Keep::First, 14, Qt::CaseInsensitive},
    {"sc_at1_lat__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 1},
    {"sc_at1_long__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 2},
    {"sc_at2_lat__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 3},
    {"sc_at2_long__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 4},
    {"sc_at3_lat__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 5},
    {"sc_at3_long__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 6},
    {"sc_at4_lat__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 7},
    {"sc_at4_long__CL_SP_AUX", nullptr, Match::Contains, Keep::First, 8},
};

bool holds(const QString& name, const char* pattern, Match match, Qt::CaseSensitivity cs) {
    const QLatin1String p(pattern);
    return match == Match::Prefix ? name.startsWith(p, cs) : name.contains(p, cs);
}

template <std::size_t N>
void scanName(const QString& name, int index, const LocatorRow (&rows)[N], int* iWhat) {
    for (const LocatorRow& row : rows) {
        // altPattern is tried only when pattern misses, with the same mode and case rule.
        const bool found = holds(name, row.pattern, row.match, row.cs) ||
                           (row.altPattern && holds(name, row.altPattern, row.match, row.cs));
        if (!found) continue;
        // A First row whose slot is already set does not take the name, which then goes on to
        // later rows instead of being dropped.
        if (row.keep == Keep::First && iWhat[row.slot] != -1) continue;
        iWhat[row.slot] = index;
        // A name fills at most one slot.
        return;
    }
}

template <std::size_t N>
void scanList(const QStringList& names, const LocatorRow (&rows)[N], int* iWhat) {
    // The index written is the name's position in the list.
    for (int i = 0; i < names.size(); ++i) scanName(names[i], i, rows, iWhat);
}

template <std::size_t N>
void scanReader(ReadFile* inCef, const LocatorRow (&rows)[N], int* iWhat) {
    // A null reader or array leaves iWhat untouched.
    if (!inCef || !iWhat) return;
    // The count is asked for before every step, as a reader's count may be -1 before its header.
    for (int i = 0; i < inCef->getNumVariables(); ++i)
        scanName(inCef->getVariableName(i), i, rows, iWhat);
}

}  // namespace

void clearLocations(int* iWhat) {
    // -1 is the empty mark that scanName tests; a slot that no name fills stays -1 after any scan.
    for (int i = 0; i < kLocationSlots; ++i) iWhat[i] = -1;
}

void getOrlixLocations(ReadFile* inCef, int* iWhat) { scanReader(inCef, kOrlixRows, iWhat); }
void getPotentialLocations(ReadFile* inCef, int* iWhat) { scanReader(inCef, kPotentialRows, iWhat); }
void getMagFieldLocations(ReadFile* inCef, int* iWhat) { scanReader(inCef, kMagFieldRows, iWhat); }
void getAuxGSELocations(ReadFile* inCef, int* iWhat) { scanReader(inCef, kAuxGSERows, iWhat); }

// Each wrapper only picks the table, shared with the reader variant above for the same file kind.
void locateOrlixVariables(const QStringList& names, int* iWhat) { scanList(names, kOrlixRows, iWhat); }
void locatePotentialVariables(const QStringList& names, int* iWhat) {
    scanList(names, kPotentialRows, iWhat);
}
void locateMagFieldVariables(const QStringList& names, int* iWhat) {
    scanList(names, kMagFieldRows, iWhat);
}
void locateAuxGSEVariables(const QStringList& names, int* iWhat) { scanList(names, kAuxGSERows, iWhat); }
