#include "plotmaker.h"

PlotMaker::PlotMaker() = default;
PlotMaker::~PlotMaker() = default;

int PlotMaker::makePlot(QString fileName, QString fileNamePotential)
{
    Q_UNUSED(fileName);
    Q_UNUSED(fileNamePotential);
    return -30;
}

bool PlotMaker::checkIfHave(int n, int* a, int type)
{
    bool have = false;
    for (int i = 0; i < n; ++i)
        if (a[i] == type) have = true;
    return have;
}
