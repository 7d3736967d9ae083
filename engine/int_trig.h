#pragma once
// Closed-form integrals used by the velocity-space integration.

// Integral over an angular bin from theta1 to theta2 (degrees) of the integrand selected by n:
// 1: 1, 2: sin, 3: cos, 4: sin^2, 5: cos^2, 6: sin cos, 7: sin^3, 8: cos^3, 9: sin^2 cos,
// 10: cos^2 sin. Any other n gives 0.0 and an error line on standard error.
double T_PM(double theta2, double theta1, int n);

// Integral of v^n from v1 to v2: (v2^(n+1) - v1^(n+1)) / (n+1), powers with a real exponent.
double VN_PM(double v2, double v1, int n);

// Row and column of the k-th of the six pressure sums (xx, yy, zz, xy, yz, xz); any other
// value of `in` leaves both outputs untouched.
void vectorToTensorIndex(int in, int* i1, int* i2);
