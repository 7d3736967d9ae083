// Closed-form angular and speed integrals of the velocity-space integration.
#include "int_trig.h"

#include <cmath>
#include <cstdio>

double T_PM(double theta2, double theta1, int n)
{
    // 4 times 0.7853981633974483 is pi, so degrees become radians: 90 becomes pi/2.
    const double t2 = theta2 * 4.0 * 0.7853981633974483 / 180.0;
    const double t1 = theta1 * 4.0 * 0.7853981633974483 / 180.0;
    switch (n) {
    case 1: return t2 - t1;
    case 2: return std::cos(t1) - std::cos(t2);
    case 3: return std::sin(t2) - std::sin(t1);
    // The sin^2 antiderivative is t/2 - sin(2t)/4; case 5 differs only in the sign of the sine
    // term. From 0 to 90 degrees, both give pi/4.
    case 4: return ((t2 - t1) + (std::sin(2.0 * t1) - std::sin(2.0 * t2)) / 2.0) / 2.0;
    case 5: return ((t2 - t1) - (std::sin(2.0 * t1) - std::sin(2.0 * t2)) / 2.0) / 2.0;
    case 6: return (std::cos(2.0 * t1) - std::cos(2.0 * t2)) / 4.0;
    case 7: {
        const double c2 = std::cos(t2), c1 = std::cos(t1);
        // The sin^3 antiderivative is cos^3/3 - cos.
        return (c2 * c2 * c2 - c1 * c1 * c1) / 3.0 + (c1 - c2);
    }
    case 8: {
        const double s2 = std::sin(t2), s1 = std::sin(t1);
        return (s2 - s1) - (s2 * s2 * s2 - s1 * s1 * s1) / 3.0;
    }
    case 9: {
        const double s2 = std::sin(t2), s1 = std::sin(t1);
        return (s2 * s2 * s2 - s1 * s1 * s1) / 3.0;
    }
    case 10: {
        const double c2 = std::cos(t2), c1 = std::cos(t1);
        return (c1 * c1 * c1 - c2 * c2 * c2) / 3.0;
    }
    default:
        // An unknown n only prints a message and returns 0.0; the caller gets no other signal.
        std::fputs("\nERROR: Incorrect variable 'n' given to function 'T'.\n\n", stderr);
        return 0.0;
    }
}

double VN_PM(double v2, double v1, int n)
{
    const double e = static_cast<double>(n + 1);
    // Example: v1 = 1, v2 = 2, n = 2 gives (8 - 1) / 3 = 7/3.
    return (std::pow(v2, e) - std::pow(v1, e)) / e;
}

void vectorToTensorIndex(int in, int* i1, int* i2)
{
    // The pairs are (0,0), (1,1), (2,2), (0,1), (1,2) and (0,2).
    static constexpr int rows[6] = {0, 1, 2, 0, 1, 0};
    static constexpr int cols[6] = {0, 1, 2, 1, 2, 2};
    if (in < 0 || in > 5)
        return;
    *i1 = rows[in];
    *i2 = cols[in];
}
