#pragma once
// Image window: paints the picture it holds at its top-left corner on a white background, at a
// fixed window size. The moments plot and the spectrogram each have one, differing only in title.
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPaintEvent;

class ImageWindow : public QWidget {
    Q_OBJECT

public:
    QPixmap plot;  // assigned directly by the main window
    int plotHeight = 0;
    int plotWidth = 0;

protected:
    ImageWindow(const QString& title, int userPlotWidth, int userPlotHeight, QWidget* parent);
    void setWindowSize(int userPlotWidth, int userPlotHeight);
    void paintEvent(QPaintEvent* event) override;
};
