#include "imagewindow.h"

#include <QColor>
#include <QPainter>
#include <QPalette>

ImageWindow::ImageWindow(const QString& title, int userPlotWidth, int userPlotHeight, QWidget* parent)
    : QWidget(parent)
    , plotHeight(userPlotHeight)
    , plotWidth(userPlotWidth)
{
    setFixedSize(userPlotWidth, userPlotHeight);
    setPalette(QPalette(QColor(255, 255, 255, 255)));
    setAutoFillBackground(true);
    setWindowTitle(title);
}

void ImageWindow::setWindowSize(int userPlotWidth, int userPlotHeight)
{
    if (userPlotWidth == plotWidth && userPlotHeight == plotHeight)
        return;
    plotWidth = userPlotWidth;
    plotHeight = userPlotHeight;
    setFixedSize(userPlotWidth, userPlotHeight);
}

// The picture at its own size from the top-left corner; the white background fills the rest.
void ImageWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, plot);
}
