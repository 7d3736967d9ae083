#pragma once
// Settings records shared by the window, the batch run and the moments engine, and the
// engine's own small records. Plain values: copying copies every field.
#include <QString>

// How to calculate. Sensor-combination and coordinate-system codes are those of misc.h.
struct momCalcParams {
    bool potentialCorrectionOnOff = false;  // spacecraft-potential correction on/off
    double potentialOffset1 = 0.0;          // eV, combined with the measured potential
    double potentialOffset2 = 0.0;          // low-energy cut-off, bins or eV (next field)
    int potentialOffset2Units = 0;          // 0 bins, 1 eV
    int sensorCombination = 0;              // 0..12; -1: take the single instrument file's sensor
    int coordinateSystem = 0;               // 0..6
    double energyRestrictLow = 0.0;         // eV
    double energyRestrictHigh = 0.0;        // eV
    int energyRestrictType = 0;             // 0 NORMAL (whole bins), 1 INTERPOLATED
    int energyRestrictScpType = 0;          // 1: limits apply to potential-corrected energies
    int energyRestrictStatus = 0;           // 1 on, 0 off
    double polarRestrictLow = 0.0;          // first polar bin included
    double polarRestrictHigh = 0.0;         // last polar bin included
    int polarRestrictStatus = 0;            // 1 on, 0 off
    bool filterEFW = false;
    bool filterWHI = false;
    bool filterStats = false;
    bool filterDataStream = false;
    bool filterQuality = false;
};

// Which quantities go into the moments file. The twelve *_mag switches select nothing.
struct sWML {
    bool n = false, v = false, q = false, h = false, t = false, p = false;
    bool vpara = false, vperp = false, tpara = false, tperp = false;
    bool qpara = false, qperp = false, hpara = false, hperp = false;
    bool j = false, jpara = false, jperp = false;
    bool v_mag = false, q_mag = false, h_mag = false, vpara_mag = false, vperp_mag = false;
    bool qpara_mag = false, qperp_mag = false, hpara_mag = false, hperp_mag = false;
    bool j_mag = false, jpara_mag = false, jperp_mag = false;
    bool b = false, scp = false;
};

// Plot settings: the same 31 switches as sWML (what the moments plot shows) and the image settings.
struct sPML {
    bool on = false;
    bool n = false, v = false, q = false, h = false, t = false, p = false;
    bool vpara = false, vperp = false, tpara = false, tperp = false;
    bool qpara = false, qperp = false, hpara = false, hperp = false;
    bool j = false, jpara = false, jperp = false;
    bool v_mag = false, q_mag = false, h_mag = false, vpara_mag = false, vperp_mag = false;
    bool qpara_mag = false, qperp_mag = false, hpara_mag = false, hperp_mag = false;
    bool j_mag = false, jpara_mag = false, jperp_mag = false;
    bool b = false, scp = false;
    QString plotTitle;
    double plotHeight = 0.0;          // pixels
    double plotWidth = 0.0;           // pixels
    double plotHeightSpectro = 0.0;   // pixels
    double plotWidthSpectro = 0.0;    // pixels
    bool saveToFile = false;
    QString plotFileName;
    bool includeSpectrogram = false;
    double spectroEmin = 0.0;
    double spectroEmax = 0.0;
    double spectroCmin = 0.0;
    double spectroCmax = 0.0;
};

// One spacecraft-potential sample.
struct dtp {
    double datetime = 0.0;   // decimal days, 2000-01-01T00:00:00 is 1.0
    double potential = 0.0;  // as read from the potential file
};

// Array dimensions of one sensor in a spin record.
struct OrlixDataDim {
    int numA = 0;     // azimuth bins
    int numP = 0;     // polar bins
    int numE = 0;     // energy bins
    int numEfly = 0;  // fly-back energy bins at the start of the sweep
};

// Energy-bin index range [low, high) of one integration region.
struct energyBinLimits {
    int low = 0;
    int high = 0;
};
