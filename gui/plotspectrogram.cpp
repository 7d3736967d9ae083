#include "plotspectrogram.h"

#include <QColor>
#include <QPainter>
#include <QPalette>

PlotSpectrogram::PlotSpectrogram(int userPlotWidth, int userPlotHeight, QWidget* parent)
    : QWidget(parent)
    , plotHeight(userPlotHeight)
    , plotWidth(userPlotWidth)
{
    setFixedSize(userPlotWidth, userPlotHeight);
    setPalette(QPalette(QColor(255, 255, 255, 255)));
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("Spectrogram"));
}

PlotSpectrogram::~PlotSpectrogram() = default;

void PlotSpectrogram::setSpectrogramWindowSize(int userPlotWidth, int userPlotHeight)
{
    if (userPlotWidth == plotWidth && userPlotHeight == plotHeight)
        return;
    plotWidth = userPlotWidth;
    plotHeight = userPlotHeight;
    setFixedSize(userPlotWidth, userPlotHeight);
}

// The picture at its own size from the top-left corner; the white background fills the rest.
void PlotSpectrogram::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, plot);
}
