#pragma once
// Rotation into the field-aligned frame: the third row of TR is the field direction.
// Returns 0; for a zero field, a field with a non-finite or fill component, or a field along x
// (no y-z part) the frame is undefined: TR is set to fill and -1 is returned.
int gse2bfa(double bx, double by, double bz, double TR[3][3]);
