/*
 * Declares the ImageWindow subclass for spectrograms, whose resize call passes the user's plot
 * width and height on to setWindowSize.
 */
#pragma once
// Image window of the latest spectrogram.
#include "imagewindow.h"

class PlotSpectrogram : public ImageWindow {
    Q_OBJECT

public:
    PlotSpectrogram(int userPlotWidth, int userPlotHeight, QWidget* parent = nullptr);
    ~PlotSpectrogram() override;

    void setSpectrogramWindowSize(int userPlotWidth, int userPlotHeight) { setWindowSize(userPlotWidth, userPlotHeight); }
};
