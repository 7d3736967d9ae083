#pragma once
// SpectroMaker: draws the energy-time spectrogram of one or two ORLIX instrument files, with
// the spacecraft potential of a potential file drawn over it, into an image.
//
// The owner sets every field, calls makePlot once and reads qPlot. Each cell is one azimuth
// slice of one spin record and one energy bin, coloured by the chosen quantity averaged over
// the polar bins. The x axis is seconds since midnight of the span's first day (a span across
// midnight continues past 86400 s); the y axis is energy in eV on a logarithmic scale.
#include <QImage>
#include <QString>

class SpectroMaker {
public:
    SpectroMaker();
    ~SpectroMaker();

    // Builds the spectrogram into qPlot and saves it when fileSave is set. Returns 100 on
    // success or a negative status whose text statusHandler gives; qPlot is left as it was
    // after a failure.
    int makePlot();

    // The potential for the time slice [azBegin, azEnd) from the first iMax samples of the
    // series pX (times, s) / pA (potential), searching forward from the cursor *iScpCount and
    // leaving there where the next search starts. A slice with no sample inside it and no
    // neighbours within 6 s of its edges gets kNoPotential and the cursor is put back.
    static void getSpacecraftPotential(double azBegin, double azEnd, int* iScpCount, int iMax,
                                       const double* pX, const double* pA, double* potential);

    // Marks a slice without a potential: such a slice hides and shifts nothing.
    static constexpr double kNoPotential = -3.4e38;

    QImage qPlot;         // the finished image (null for a new builder)
    int plotHeight = 0;   // image size in pixels
    int plotWidth = 0;
    double yMin = 0.0;    // energy axis range (eV)
    double yMax = 0.0;
    double cMin = 0.0;    // colour scale range, in the chosen units
    double cMax = 0.0;
    QString fileOrlix1;   // instrument files; empty means not given
    QString fileOrlix2;
    QString filePotential;  // spacecraft potential file; empty means none
    QString fileSave;     // image file to write; empty means the image is not saved
    int unitsSpectro = 1;   // 0 phase space density, 1 differential energy flux, 2 differential number flux
    int spectroEnergy = 0;  // 0 all energy bins, 1 bins above the potential only, 2 potential-corrected energies
    int spectroPolars = 0;  // 0 all anodes averaged (the only choice)
    int spectroSensors = 0; // 0 all sensors, 1 TIRU only, 2 KOVA only
    double scpOff1 = 0.0;   // potential offset (eV), added to the negated potential samples
    double scpOff2 = 0.0;   // low-energy cut-off of the moments calculation; not used here
    int scpOff2units = 0;   // unit of scpOff2 (0 bins, 1 eV); not used here
    // Read the instrument files on a second thread while the cells are drawn; the image is the
    // same either way.
    bool readAhead = true;
};
