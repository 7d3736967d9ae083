#pragma once
// Writes a consistent set of input files in the archive's CEF syntax (and, when asked, the same
// set as CDF files) from physical parameters:
// instrument files of the two sensors (or one two-sensor pitch-angle file), spacecraft potential,
// magnetic field and spin-axis angles, plus a text file with the true moments.
//
// The plasma is a drifting bi-Maxwellian, stationary in GSE. Each spin's distribution is that
// plasma seen in the sensor frame, using the inverse of the rotations the moments engine applies
// (sensor to spacecraft, spacecraft to GSE with the spin's sun-pulse offset and spin-axis angles),
// so the truth is known in every frame.
#include <QString>
#include <QStringList>

#include <vector>

namespace vzgen {

struct SensorSetup {
    int numA = 32;
    int numP = 12;
    int numE = 48;          // real energy bins; one fly-back entry is added in front
    int levelHigh = 0;      // hardware level above the first real bin (bins step down by 2)
};

struct Config {
    QString start = QStringLiteral("2004-01-01T12:00:00.000Z");  // first TIRU record time
    int spins = 10;
    double spinSeconds = 4.0;
    int spacecraft = 1;

    // Plasma in GSE.
    double density = 5.0;                     // cm^-3
    double velocity[3] = {-300.0, 80.0, 40.0};  // km/s
    double tPara = 2.0e6;                     // K
    double tPerp = 1.5e6;                     // K
    double bField[3] = {5.0, -12.0, 20.0};    // nT
    double scPotential = 0.0;                 // V, spacecraft potential (file holds -phi)

    SensorSetup tiru{32, 12, 47, 94};
    SensorSetup kova{32, 12, 47, 134};
    // Energy of hardware level L: e0 * levelFactor^L (eV).
    double e0 = 0.5;
    double levelFactor = 1.09;
    int samplingOrder = 2;  // 1: centre value; 2..8: bin average

    // What to write.
    bool writeTiru = true;
    bool writeKova = true;
    bool writePitch = false;
    bool writePotential = true;
    bool writeField = true;
    bool writeAux = true;
    // CDF copies of the files written, beside the CEF ones: the same variables and values,
    // time tags as CDF_EPOCH or CDF_EPOCH16, multi-dimensional records row or column major.
    bool writeCdf = false;
    bool cdfEpoch16 = false;
    bool cdfRowMajor = true;
    int pitchModeSensor = 0;  // Mode_Sensor of the two-sensor records (2: KOVA times the spin)

    // Irregularities between the files.
    double kovaOffsetSeconds = 0.0;      // KOVA record times relative to TIRU
    std::vector<int> tiruGaps;           // spin indices missing from the TIRU file
    std::vector<int> kovaGaps;           // ... from the KOVA file
    double fieldOffsetSeconds = 0.0;     // field record times relative to the spins
    std::vector<int> fieldGaps;          // spins without a field record
    double potentialOffsetSeconds = 1.0; // potential samples relative to the spins
    double auxIntervalSeconds = 60.0;    // spin-axis records every this many seconds
    bool rotateSpinPhase = true;         // the sun-pulse phase changes from spin to spin
    bool varySpinAxis = true;            // the spin axis moves from one AUX record to the next
};

struct Output {
    QString tiru, kova, pitch, potential, field, aux, truth;
    QString tiruCdf, kovaCdf, pitchCdf, potentialCdf, fieldCdf, auxCdf;  // with writeCdf
};

// Writes the files into `dir` (which must exist). Returns an empty text or an error text.
QString generate(const Config& config, const QString& dir, Output* out);

// True moments of the configured plasma in GSE, the moments file's units.
struct Truth {
    double n = 0.0;
    double v[3] = {0.0, 0.0, 0.0};
    double T = 0.0, Tpara = 0.0, Tperp = 0.0;  // MK
};
Truth truthGse(const Config& config);

}  // namespace vzgen
