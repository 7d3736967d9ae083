/*
 * Straight-line interpolation through two points, extrapolating outside them.
 */
#include "interpolate_linear.h"

double interpolateLinear(double x1, double x2, double y1, double y2, double x) {
    if (x1 == x2) return (y1 + y2) / 2.0;
    return (y2 - y1) * (x - x1) / (x2 - x1) + y1;
}
