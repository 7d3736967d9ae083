/*
 * Moments plot window: an ImageWindow titled "Moments", sized to the requested plot width and
 * height.
 */
#include "plotmoments.h"

PlotMoments::PlotMoments(int userPlotWidth, int userPlotHeight, QWidget* parent)
    : ImageWindow(QStringLiteral("Moments"), userPlotWidth, userPlotHeight, parent)
{
}

PlotMoments::~PlotMoments() = default;
