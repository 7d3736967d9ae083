#pragma once
// Image window of the latest moments plot.
#include "imagewindow.h"

class PlotMoments : public ImageWindow {
    Q_OBJECT

public:
    PlotMoments(int userPlotWidth, int userPlotHeight, QWidget* parent = nullptr);
    ~PlotMoments() override;

    void setMomentsWindowSize(int userPlotWidth, int userPlotHeight) { setWindowSize(userPlotWidth, userPlotHeight); }
};
