#pragma once
// Image window of the latest spectrogram: paints the picture it holds at its top-left corner
// on a white background, at a fixed window size.
#include <QPixmap>
#include <QWidget>

class QPaintEvent;

class PlotSpectrogram : public QWidget {
    Q_OBJECT

public:
    PlotSpectrogram(int userPlotWidth, int userPlotHeight, QWidget* parent = nullptr);
    ~PlotSpectrogram() override;

    QPixmap plot;  // assigned directly by the main window
    int plotHeight = 0;
    int plotWidth = 0;

    void setSpectrogramWindowSize(int userPlotWidth, int userPlotHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
