#pragma once
// The value at x on the straight line through (x1, y1) and (x2, y2); no clamping, so an x outside
// [x1, x2] extrapolates. When x1 equals x2 the line is undefined and the mean of y1 and y2 is used.
double interpolateLinear(double x1, double x2, double y1, double y2, double x);
