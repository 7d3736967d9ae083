#pragma once
// Physical constants of the moments engine, exactly as used.
namespace orlix {
inline constexpr double kElectronMass = 9.1095e-31;        // kg
inline constexpr double kElementaryCharge = 1.602177e-19;  // C
inline constexpr double kTwoCharges = 3.204354e-19;        // C, energy (eV) to 2E/m
inline constexpr double kBoltzmann = 1.3807e-23;           // J/K
inline constexpr double kInvThreeBoltzmann = 2.414234325583641e22;  // K/J
inline constexpr double kCos30 = 0.8660254037844386;
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kSunPulseScale = 360.0 / 16384.0;  // degrees per unit of spos
inline constexpr double kSunAzimuthRef = 26.2;             // degrees
}  // namespace orlix
