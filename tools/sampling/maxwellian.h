#pragma once
// Synthetic electron distributions for tests and sample data: a drifting bi-Maxwellian, its
// phase-space density sampled on the instrument's grid in the units and the sensor frame that
// the spin record expects, and its true moments in the moments file's units.
//
// Conventions of the spin record that the grid follows:
//  - data index numP*size*a + size*p + k (a azimuth, p polar, k energy; size = the energy
//    table's length, fly-back entries included), phase-space density in s^3/km^6;
//  - velocity direction of a bin (sin th cos ph, sin th sin ph, cos th); polar bin p spans
//    [p*180/numP, (p+1)*180/numP] degrees; azimuth bin a spans [a*360/numA, (a+1)*360/numA]
//    for TIRU (sensor 0) and the same turned by 180 degrees for KOVA (sensor 1);
//  - energy bin k spans [centre - deltaLower, centre + deltaUpper] eV as measured; a fly-back
//    entry has centre -1.0;
//  - spacecraft potential phi (V, positive for a sunlit spacecraft): an ambient electron of
//    energy E at infinity is measured at E + phi. The spin record's per-azimuth potential
//    arrays hold the potential file's value, which is -phi (probe-to-spacecraft), with
//    potentialOffset1 = 0.
#include <cstddef>
#include <vector>

namespace vzsample {

inline constexpr double kElectronMass = 9.1095e-31;        // kg
inline constexpr double kBoltzmann = 1.3807e-23;           // J/K
inline constexpr double kElementaryCharge = 1.602177e-19;  // C

// Drifting bi-Maxwellian; every vector in one Cartesian frame.
struct Plasma {
    double density = 1.0;                   // cm^-3
    double velocity[3] = {0.0, 0.0, 0.0};   // bulk velocity, km/s
    double tPara = 1e6;                     // K, along the field
    double tPerp = 1e6;                     // K, across the field
    double bDir[3] = {0.0, 0.0, 1.0};       // field direction, any non-zero length
};

// (a) Phase-space density (s^3/km^6) at a velocity (km/s) of the plasma's frame.
double phaseSpaceDensity(const Plasma& plasma, const double velocityKms[3]);

// The same plasma described in another frame: x' = R x (R row-major, orthogonal).
Plasma rotated(const Plasma& plasma, const double R[3][3]);

// Energy table of one sensor as the archive gives it: numFly fly-back entries (centre -1.0,
// deltas 0) followed by numE bins from the highest to the lowest energy, logarithmically spaced
// between eMin and eMax (eV, the outer bin edges), each bin's edges at the geometric means of
// neighbouring centres so that bins touch.
struct EnergyTable {
    std::vector<float> centre, deltaLower, deltaUpper;
};
EnergyTable logEnergyTable(double eMin, double eMax, int numE, int numFly);

struct SensorGrid {
    int sensor = 0;  // 0 TIRU, 1 KOVA
    int numA = 32;
    int numP = 12;
    EnergyTable energies;
    std::size_t samples() const
    {
        return static_cast<std::size_t>(numA) * static_cast<std::size_t>(numP)
            * energies.centre.size();
    }
};

enum class Sampling {
    Centre,      // the density at the bin's centre energy and centre angles
    BinAverage,  // the density averaged over the bin's velocity-space volume (Gauss-Legendre)
};

struct FillOptions {
    Sampling sampling = Sampling::BinAverage;
    int order = 4;                   // Gauss-Legendre points per dimension for BinAverage (1..8)
    double scPotential = 0.0;        // V; applied to every azimuth bin
    float belowPotential = 0.0f;     // value of bins wholly below the potential (no ambient
                                     // electrons reach them); fly-back bins get 0
};

// (b) Writes grid.samples() values into out (out.size() must be at least that), in the
// plasma's frame taken as the sensor frame. Returns false (writing nothing) for a grid that
// does not fit out or has non-positive dimensions.
bool fillSensor(const Plasma& plasmaSensorFrame, const SensorGrid& grid,
                const FillOptions& options, std::vector<float>& out);

// (c) True moments in the moments file's units, in the plasma's frame.
struct Moments {
    double n = 0.0;                 // cm^-3
    double v[3] = {0.0, 0.0, 0.0};  // km/s
    double T = 0.0;                 // MK, (Tpara + 2 Tperp) / 3
    double Tpara = 0.0, Tperp = 0.0;  // MK
    double P[3][3] = {};            // nPa
    double Ppara = 0.0, Pperp = 0.0;  // nPa
    double Q[3] = {0.0, 0.0, 0.0};  // energy flux, microW m^-2
    double H[3] = {0.0, 0.0, 0.0};  // heat flux, microW m^-2 (zero for a bi-Maxwellian)
    double j[3] = {0.0, 0.0, 0.0};  // current density, A m^-2
};
Moments trueMoments(const Plasma& plasma);

// Thermal speed sqrt(k T / m) in km/s.
double thermalSpeedKms(double temperatureK);

}  // namespace vzsample
