#pragma once
// GSE to GSM rotation at a given time (Hapgood 1992): a rotation about the common x axis by the
// angle between GSE z and the projection of the geomagnetic dipole axis on the GSE y-z plane.
// The dipole's geographic pole follows Hapgood's IGRF-based linear model:
//   latitude  78.8  + 4.283e-2 * (MJD - 46066) / 365.25 degrees,
//   longitude 289.1 - 1.413e-2 * (MJD - 46066) / 365.25 degrees.
// time: decimal days, 2000-01-01T00:00:00 is 1.0. TR is row-major: v_gsm = TR * v_gse.
// Returns 0, or -1 (TR set to fill) for a fill or non-finite time.
int gse2gsm(double time, double TR[3][3]);

// Dipole axis (unit vector, northern pole) in GSE at the given time; false for a bad time.
bool dipoleAxisGse(double time, double axis[3]);
