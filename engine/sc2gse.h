#pragma once
// Rotation from the spacecraft frame (x along the spin axis) into GSE.
// lambda, phi: spin-axis latitude and longitude in GSE (degrees); spos: sun-pulse rephase
// offset in 1/16384 of a spin. TR is row-major: v_gse = TR * v_sc.
void sc2gse(double lambda, double phi, double TR[3][3], double spos);
