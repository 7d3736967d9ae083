#include "spectromaker.h"

SpectroMaker::SpectroMaker() = default;
SpectroMaker::~SpectroMaker() = default;

int SpectroMaker::makePlot() { return -100; }

void SpectroMaker::getSpacecraftPotential(double, double, int*, int, const double*, const double*,
                                          double* potential)
{
    *potential = kNoPotential;
}
