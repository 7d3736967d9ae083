#pragma once
// Image window of the latest moments plot: paints the picture it holds at its top-left corner
// on a white background, at a fixed window size.
#include <QPixmap>
#include <QWidget>

class QPaintEvent;

class PlotMoments : public QWidget {
    Q_OBJECT

public:
    PlotMoments(int userPlotWidth, int userPlotHeight, QWidget* parent = nullptr);
    ~PlotMoments() override;

    QPixmap plot;  // assigned directly by the main window
    int plotHeight = 0;
    int plotWidth = 0;

    void setMomentsWindowSize(int userPlotWidth, int userPlotHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
