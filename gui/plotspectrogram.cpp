/*
 * Spectrogram plot window: an ImageWindow titled "Spectrogram", sized from the user's plot width
 * and height.
 */
#include "plotspectrogram.h"

PlotSpectrogram::PlotSpectrogram(int userPlotWidth, int userPlotHeight, QWidget* parent)
    : ImageWindow(QStringLiteral("Spectrogram"), userPlotWidth, userPlotHeight, parent)
{
}

PlotSpectrogram::~PlotSpectrogram() = default;
