#pragma once
// PlotMaker: draws a finished moments file as a stack of time-series panels, one per plotted
// quantity or vector component, labelled from the file's own metadata, and keeps the image.
#include <QImage>
#include <QString>

#include "vodozirizora_zud.h"

// One panel of the stack: the series it draws and how to read them.
class PlotPanel {
public:
    static constexpr int kMaxSeries = 10;

    int numTimeSeries = 0;
    int numSpectrograms = 0;         // always 0: the moments plot draws no spectrogram
    int tsVar[kMaxSeries] = {};      // variable number in the moments file of each series
    int spVar[kMaxSeries] = {};      // never filled
    double tsFill[kMaxSeries] = {};  // fill value of each series (its variable's FILLVAL)
    double spFill[kMaxSeries] = {};  // never filled
    int tsVarComp[kMaxSeries] = {};  // value position in the variable: 0, 1, 2, or -1
    QString tsLegend[kMaxSeries];    // legend text of each series
    float multFactor[kMaxSeries] = {};  // 1.0, or 1e6 for the current variables
};

class PlotMaker {
public:
    PlotMaker();
    ~PlotMaker();
    PlotMaker(const PlotMaker&) = delete;
    PlotMaker& operator=(const PlotMaker&) = delete;

    // Draws the moments file `fileName` into qPlot and saves it when the settings ask for it.
    // Returns 100 when the file was opened and the image drawn (and, when asked, saved);
    // -30 when the file cannot be opened (nothing drawn, qPlot unchanged); kStatusPlotSaveFailed when
    // the image could not be saved (qPlot holds it). `fileNamePotential` is not used.
    int makePlot(QString fileName, QString fileNamePotential);

    // True when one of the first n entries of `a` equals `type`.
    bool checkIfHave(int n, int* a, int type);

    sPML* mySettings = nullptr;  // set by the caller before makePlot; not owned
    QImage qPlot;                // the finished plot; null until a makePlot returns 100
};
