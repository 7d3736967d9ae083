// Rotation into the field-aligned frame (third axis along the field).
#include "gse2bfa.h"

#include <cmath>

#include "orlixdata.h"

int gse2bfa(double bx, double by, double bz, double TR[3][3])
{
    const double b = std::sqrt(bx * bx + by * by + bz * bz);
    // The fill check on each component comes before normalising, so a fill value never reaches the
    // division.
    bool defined = std::isfinite(b) && b > 0.0 && std::fabs(bx) < kFillLimit
        && std::fabs(by) < kFillLimit && std::fabs(bz) < kFillLimit;
    double x = 0.0, y = 0.0, z = 0.0, s = 0.0;
    if (defined) {
        x = bx / b;
        y = by / b;
        z = bz / b;
        s = std::sqrt(y * y + z * z);
        // s is 0 when the field lies along x; row 1 would then divide by zero.
        defined = s > 0.0;
    }
    if (!defined) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                TR[i][k] = kFillValue;
        return -1;
    }
    // Row 0 is row 1 crossed with row 2, so the rows form a right-handed orthonormal set; b = (0,
    // 0, 5) gives x = y = 0, z = s = 1 and the identity matrix.
    TR[0][0] = s;
    TR[0][1] = -x * y / s;
    TR[0][2] = -x * z / s;
    TR[1][0] = 0.0;
    TR[1][1] = z / s;
    TR[1][2] = -y / s;
    TR[2][0] = x;
    TR[2][1] = y;
    TR[2][2] = z;
    return 0;
}
