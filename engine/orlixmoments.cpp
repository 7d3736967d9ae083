// Velocity-space integration of one spin and the conversion of its raw integrals into
// plasma-frame moments in the chosen frame and in the moments file's units.
#include "orlixmoments.h"

#include <cmath>
#include <cstddef>

#include "gse2bfa.h"
#include "gsm.h"
#include "int_trig.h"
#include "misc.h"
#include "orlixdata.h"
#include "sc2gse.h"

namespace {

constexpr double kM = orlix::kElectronMass;

// A value counts as valid only when its magnitude is below kFillLimit; a NaN fails the comparison,
// so it counts as fill too.
bool isValid(double x) { return std::fabs(x) < kFillLimit; }

// (v2^e - v1^e) / e from powers already taken: the same operations as VN_PM.
inline double vnFromPowers(double p2, double p1, double e) { return (p2 - p1) / e; }

// y = R x; a vector with a fill component stays all fill.
void rotateVector(const double R[3][3], double x[3])
{
    // Checked before rotating, since a fill component mixed into the sums would give large
    // finite-looking numbers instead of fill.
    if (!isValid(x[0]) || !isValid(x[1]) || !isValid(x[2])) {
        x[0] = x[1] = x[2] = kFillValue;
        return;
    }
    // The result goes to a temporary first because every output component needs all three original
    // inputs.
    double y[3];
    for (int i = 0; i < 3; ++i)
        y[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2];
    x[0] = y[0];
    x[1] = y[1];
    x[2] = y[2];
}

// (M P M^T)[i][j] = sum over k and l of M[i][k] M[j][l] P[k][l].
void rotateTensor(const double M[3][3], const double P[3][3], double out[3][3])
{
    // Writes to a separate out array: callers must not pass P as out, since P is read again for
    // every entry.
    for (int i = 0; i < 3; ++i)
        for (int jj = 0; jj < 3; ++jj) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    s += M[i][k] * M[jj][l] * P[k][l];
            out[i][jj] = s;
        }
}

// Speed integrals of one energy bin for the current potential correction.
struct EnergyTerm {
    double vn[4];     // VN_PM(vh, vl, n) for n = 2..5
    double fraction;  // share of the bin inside the restricted energy range
    bool include;
};

// Sums over the energies [en_st, en_sp) of VN_PM x weight, powers 2..5, for `Rows` consecutive
// polar bins starting at `row` (stride `size`); counts fill samples into fillCount.
template <int Rows>
inline void powerSums(const float* row, int size, int en_st, int en_sp, const EnergyTerm* table,
                      int& fillCount, double (*out)[4])
{
    // Sums are kept locally per row and copied out at the end, so out must have room for Rows
    // entries.
    double s[Rows][4] = {};
    for (int k = en_st; k < en_sp; ++k) {
        const EnergyTerm& t = table[k - en_st];
        for (int r = 0; r < Rows; ++r) {
            // Polar rows lie size floats apart, matching the azimuth-polar-energy layout of the
            // data store.
            const double f = static_cast<double>(row[r * size + k]);
            // Fill samples are counted even in excluded bins, so the all-fill test in
            // integratePartial sees every sample of the range.
            if (std::fabs(f) > kFillLimit)
                ++fillCount;
            if (!t.include)
                continue;
            const double weight = f * t.fraction / 1e18;
            // Only positive, non-fill samples contribute; zero or negative values add nothing.
            if (weight > 0.0 && std::fabs(f) < kFillLimit) {
                s[r][0] += t.vn[0] * weight;
                s[r][1] += t.vn[1] * weight;
                s[r][2] += t.vn[2] * weight;
                s[r][3] += t.vn[3] * weight;
            }
        }
    }
    for (int r = 0; r < Rows; ++r)
        for (int q = 0; q < 4; ++q)
            out[r][q] = s[r][q];
}

}  // namespace

// ------------------------------------------------------------------------------------------
// Integration
// ------------------------------------------------------------------------------------------

const OrlixData::AngleTables& OrlixData::anglesFor(int sensor, bool fullCircle)
{
    // There is one cached table per sensor slot (0 for TIRU, 1 for anything else), rebuilt only
    // when the dimensions or the full-circle mode differ from the cached ones.
    AngleTables& t = angleTables[sensor == 0 ? 0 : 1];
    const OrlixDataDim& dim = sensor == 0 ? dimTIRU : dimKOVA;
    if (t.numA == dim.numA && t.numP == dim.numP && t.fullCircle == fullCircle)
        return t;
    t.numA = dim.numA;
    t.numP = dim.numP;
    t.fullCircle = fullCircle;
    // Azimuth bin edges: the full circle in the 2-second mode; otherwise bins of 360/numA,
    // turned by 180 degrees for KOVA and brought back below 360.
    for (int a = 0; a < dim.numA; ++a) {
        double phi1, phi2;
        if (fullCircle) {
            phi1 = 0.0;
            phi2 = 360.0;
        } else {
            const double w = 360.0 / dim.numA;
            phi1 = a * w;
            phi2 = (a + 1) * w;
            if (sensor != 0) {
                phi1 += 180.0;
                phi2 += 180.0;
                // Example for KOVA with numA=8: bin 4 runs from 360 to 405 and becomes 0 to 45,
                // while bin 3 runs from 315 to 360 and keeps 360 as its upper edge.
                if (phi1 >= 360.0)
                    phi1 -= 360.0;
                if (phi2 > 360.0)
                    phi2 -= 360.0;
            }
        }
        // Each bin gets six azimuth integrals, from T_PM selectors 1 to 6; in full-circle mode
        // every bin gets the same whole-circle values.
        for (int q = 0; q < 6; ++q)
            t.azimuth[a][q] = T_PM(phi2, phi1, q + 1);
    }
    // There is one selector per polar column; columns 1 and 2 serve both the power-3 and the
    // power-5 sums below.
    static constexpr int polarSelectors[6] = {2, 4, 6, 7, 10, 9};
    for (int p = 0; p < dim.numP; ++p) {
        // Polar bins split 0 to 180 degrees evenly, e.g. numP=8 gives 22.5-degree bins, with p=1
        // spanning 22.5 to 45.
        const double th1 = p * 180.0 / dim.numP;
        const double th2 = (p + 1) * 180.0 / dim.numP;
        for (int q = 0; q < 6; ++q)
            t.polar[p][q] = T_PM(th2, th1, polarSelectors[q]);
    }
    return t;
}

int OrlixData::integrate(int sensorCombination, int usePotentialCorrection, int whichAzimuth)
{
    // The sums are cleared here and only added to by successful regions, so a failed region leaves
    // the other regions' contributions in place.
    sm_n = 0.0;
    for (int i = 0; i < 3; ++i)
        sm_nu[i] = sm_Q[i] = 0.0;
    for (double& p : sm_P)
        p = 0.0;

    // Sets eBinLimits and the use and sensor flags of the four regions, which are read just below.
    setEnergyRegionLimits(sensorCombination);

    // A record beyond the working tables' capacity is refused as a whole.
    const bool regionOn[4] = {useT, useB, useLO, useHO};
    const int regionSensor[4] = {senT, senB, senLO, senHO};
    for (int r = 0; r < 4; ++r)
        if (regionOn[r] && !sensorFits(regionSensor[r] == 0 ? 0 : 1))
            return kStatusFail;

    // Combination 12 is the two-second mode, which uses a single azimuth; its data must pass
    // checkData first.
    if (sensorCombination == 12 && checkData(whichAzimuth) != kStatusOk)
        return kStatusFail;

    int result = kStatusOk;
    // Every enabled region is tried even after a failure: the result is fail if any region failed,
    // while the other regions still add their sums.
    for (int r = 0; r < 4; ++r)
        if (regionOn[r]
            && integratePartial(r, regionSensor[r], usePotentialCorrection, whichAzimuth,
                                sensorCombination)
                != kStatusOk)
            result = kStatusFail;
    return result;
}

int OrlixData::checkData(int aziTry)
{
    if (!sensorFits(0) || !sensorFits(1))
        return kStatusFail;
    if (aziTry < 0 || aziTry >= dimTIRU.numA || aziTry >= dimKOVA.numA)
        return kStatusFail;
    // The energy ranges are clamped into the stored arrays; TIRU uses eBinLimits[1] and KOVA uses
    // eBinLimits[0].
    const int tLow = eBinLimits[1].low < 0 ? 0 : eBinLimits[1].low;
    const int tHigh = eBinLimits[1].high > actualArraySizeTIRU ? actualArraySizeTIRU
                                                               : eBinLimits[1].high;
    const int kLow = eBinLimits[0].low < 0 ? 0 : eBinLimits[0].low;
    const int kHigh = eBinLimits[0].high > actualArraySizeKOVA ? actualArraySizeKOVA
                                                               : eBinLimits[0].high;
    const auto at = [](const std::vector<float>& store, const OrlixDataDim& d, int size, int a,
                       int p, int k) {
        // The flat index is azimuth-major, then polar, then energy, e.g. numP=8, size=30, a=2,
        // p=3, k=5 gives 480+90+5=575.
        return store[static_cast<std::size_t>(d.numP * size * a + size * p + k)];
    };
    for (int jl = tLow; jl < tHigh; ++jl) {
        // Finds the KOVA bin with the same energy; with several matches the last one wins, and a
        // TIRU bin with no match is not checked.
        int jh = -1;
        for (int k = kLow; k < kHigh; ++k)
            if (energyUsedKOVA[static_cast<std::size_t>(k)]
                == energyUsedTIRU[static_cast<std::size_t>(jl)])
                jh = k;
        if (jh < 0)
            continue;
        // Counts the non-negative samples of both sensors at this energy over the polar bins, KOVA
        // only up to its own polar count; the total must equal numPaForMoms exactly.
        int count = 0;
        for (int p = 0; p < dimTIRU.numP; ++p) {
            if (at(dataStoreTIRU, dimTIRU, actualArraySizeTIRU, aziTry, p, jl) >= 0.0f)
                ++count;
            if (p < dimKOVA.numP
                && at(dataStoreKOVA, dimKOVA, actualArraySizeKOVA, aziTry, p, jh) >= 0.0f)
                ++count;
        }
        if (count != numPaForMoms)
            return kStatusFail;
    }
    return kStatusOk;
}

int OrlixData::integratePartial(int region, int sensor, int applyPotentialCorrection,
                                int whichAzimuth, int sensorCombination)
{
    const bool tiru = sensor == 0;
    if (region < 0 || region > 3 || !sensorFits(tiru ? 0 : 1))
        return kStatusFail;
    const OrlixDataDim& dim = tiru ? dimTIRU : dimKOVA;
    const int size = tiru ? actualArraySizeTIRU : actualArraySizeKOVA;
    const float* eC = tiru ? energyTIRU.data() : energyKOVA.data();
    const float* eLo = tiru ? energyLowTIRU.data() : energyLowKOVA.data();
    const float* eHi = tiru ? energyHighTIRU.data() : energyHighKOVA.data();
    const float* data = tiru ? dataStoreTIRU.data() : dataStoreKOVA.data();
    const float* potential = tiru ? potentialTIRU.data() : potentialKOVA.data();

    const int en_st = eBinLimits[region].low;
    const int en_sp = eBinLimits[region].high;
    // Ensures the range lies within the array; an inverted range with en_st above en_sp passes
    // here but yields no energy bins.
    if (en_st < 0 || en_sp < 0 || en_st > size || en_sp > size)
        return kStatusFail;

    int pStart = 0, pStop = dim.numP;
    // The restriction applies only when it is enabled and both ends fall within 0..numP with low
    // below high; otherwise all polar bins are used.
    if (polarRestrictStatus == 1 && polarRestrictLow >= 0 && polarRestrictLow <= dim.numP
        && polarRestrictHigh >= 0 && polarRestrictHigh <= dim.numP
        && polarRestrictLow < polarRestrictHigh) {
        pStart = static_cast<int>(polarRestrictLow);
        pStop = static_cast<int>(polarRestrictHigh);
    }

    const int numA = dim.numA;
    const int numP = dim.numP;
    const bool twoSecond = sensorCombination == 12;
    int aFirst = 0, aLast = numA - 1;
    // In two-second mode only the chosen azimuth bin is integrated, using the full-circle azimuth
    // tables.
    if (twoSecond) {
        if (whichAzimuth < 0 || whichAzimuth >= numA)
            return kStatusFail;
        aFirst = aLast = whichAzimuth;
    }

    const AngleTables& angles = anglesFor(tiru ? 0 : 1, twoSecond);
    const auto& tPol = angles.polar;

    // Per energy bin of the region, for the current potential correction: inclusion, the
    // restriction fraction and the four speed integrals. Rebuilt only when the correction
    // changes from one azimuth bin to the next.
    const int nE = en_sp > en_st ? en_sp - en_st : 0;
    // Indexed by k - en_st, as powerSums reads it.
    std::vector<EnergyTerm> table(static_cast<std::size_t>(nE));
    double tableCp = 0.0;
    bool tableValid = false;

    int fillCount[kMaxAzimuthBins] = {};
    bool rejected = false;

    double rn = 0.0, rnu[3] = {0.0, 0.0, 0.0}, rP[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double rQ[3] = {0.0, 0.0, 0.0};

    for (int a = aFirst; a <= aLast; ++a) {
        double cp = 0.0;
        if (applyPotentialCorrection == 1) {
            // The correction is computed per azimuth bin as the offset minus that bin's potential,
            // and it shifts each bin's energy edges down by cp.
            cp = potentialOffset1 - static_cast<double>(potential[a]);
            // Fill potential, or one that is not a number at all.
            if (!(std::fabs(cp) <= kFillLimit)) {
                rejected = true;  // nothing of this region will be added
                continue;
            }
        }

        // The table is rebuilt when cp differs, including a change between 0.0 and -0.0, which ==
        // alone treats as equal.
        if (!tableValid || !(cp == tableCp) || std::signbit(cp) != std::signbit(tableCp)) {
            // Potential bin: the last bin whose energy range holds the correction.
            int ebcp = en_sp;
            // The search runs only when cp reaches at least the lower edge of the last bin;
            // otherwise ebcp stays en_sp.
            if (en_sp > 0 && static_cast<double>(eC[en_sp - 1] - eLo[en_sp - 1]) <= cp) {
                for (int k = en_st; k < en_sp; ++k) {
                    const double lo = static_cast<double>(eC[k] - eLo[k]);
                    const double hi = static_cast<double>(eC[k] + eHi[k]);
                    // Keeps the last bin whose range [lo, hi) holds cp, e.g. edges 10-20 and 20-30
                    // with cp=20 select the second bin.
                    if (lo <= cp && cp < hi)
                        ebcp = k;
                }
            }
            double prevSpeed = -1.0;
            double prevPow[4] = {0.0, 0.0, 0.0, 0.0};
            for (int k = en_st; k < en_sp; ++k) {
                EnergyTerm& t = table[static_cast<std::size_t>(k - en_st)];
                const float elF = eC[k] - eLo[k];
                const float ehF = eC[k] + eHi[k];
                const double El = static_cast<double>(elF);
                const double Eh = static_cast<double>(ehF);
                const double en1 = El - cp;
                const double en2 = Eh - cp;
                bool excluded = false;
                // A non-zero potentialOffset2 removes bins near the potential. With units 1 this
                // is by energy (lower edge below the offset plus cp); otherwise it is by bin
                // count, e.g. ebcp=10 with offset 2 excludes every k from 8 up.
                if (potentialOffset2 != 0.0) {
                    if (potentialOffset2units == 1)
                        excluded = El < potentialOffset2 + cp;
                    else
                        excluded = static_cast<double>(k) >= ebcp - potentialOffset2;
                }
                double fraction = 1.0;
                // energyRestrictScpType 1 compares the corrected edges; any other value compares
                // the measured ones.
                const double L = energyRestrictScpType == 1 ? en1 : El;
                const double U = energyRestrictScpType == 1 ? en2 : Eh;
                const double lo = energyRestrictLow, hi = energyRestrictHigh;
                if (energyRestrictStatus == 1 && energyRestrictType == 0) {
                    // Type 0 keeps a bin only if it lies wholly within [lo, hi).
                    if (!(L >= lo && U < hi))
                        excluded = true;
                } else if (energyRestrictStatus == 1 && energyRestrictType == 1) {
                    // Type 1 keeps overlapping bins and weights an edge bin by its share, e.g.
                    // L=10, U=20, lo=15 gives fraction (20-15)/10 = 0.5.
                    if (U >= lo && L < hi) {
                        if (L <= lo && lo < U)
                            fraction = (U - lo) / (U - L);
                        else if (L <= hi && hi < U)
                            fraction = (hi - L) / (U - L);
                    } else {
                        excluded = true;
                    }
                } else if (energyRestrictStatus != 0) {
                    // Any other enabled restriction type excludes every bin.
                    excluded = true;
                }
                t.fraction = fraction;
                // A bin whose corrected lower edge is zero or below is dropped whole.
                t.include = en1 > 0.0 && !excluded;
                if (!t.include) {
                    t.vn[0] = t.vn[1] = t.vn[2] = t.vn[3] = 0.0;
                    continue;
                }
                // Speed comes from energy as sqrt(2 e E / m), with kTwoCharges holding 2e and E in
                // eV.
                const double vl = std::sqrt(en1 * orlix::kTwoCharges / kM);
                const double vh = std::sqrt(en2 * orlix::kTwoCharges / kM);
                // Adjacent bins usually share an edge: reuse the powers of the last lower edge.
                double ph[4];
                // Exact equality with the previous bin's lower speed lets that bin's powers serve
                // as this bin's upper powers, saving four pow calls.
                if (vh == prevSpeed) {
                    for (int q = 0; q < 4; ++q)
                        ph[q] = prevPow[q];
                } else {
                    for (int q = 0; q < 4; ++q)
                        ph[q] = std::pow(vh, static_cast<double>(q + 3));
                }
                double pl[4];
                for (int q = 0; q < 4; ++q)
                    pl[q] = std::pow(vl, static_cast<double>(q + 3));
                for (int q = 0; q < 4; ++q)
                    t.vn[q] = vnFromPowers(ph[q], pl[q], static_cast<double>(q + 3));
                prevSpeed = vl;
                for (int q = 0; q < 4; ++q)
                    prevPow[q] = pl[q];
            }
            tableCp = cp;
            tableValid = true;
        }

        // Power sums of each polar bin, four bins at a time: their sums are independent, so
        // the processor overlaps them; each sum still runs over the energies in order.
        double sums[kMaxPolarBins][4];
        int p = pStart;
        // Polar rows go in groups of four, then singly for the rest, e.g. pStart=0 and pStop=7
        // give one group (rows 0-3) and then rows 4, 5 and 6.
        for (; p + 4 <= pStop; p += 4)
            powerSums<4>(data + (numP * size * a + size * p), size, en_st, en_sp, table.data(),
                         fillCount[a], &sums[p]);
        for (; p < pStop; ++p)
            powerSums<1>(data + (numP * size * a + size * p), size, en_st, en_sp, table.data(),
                         fillCount[a], &sums[p]);

        // Combines each power sum with its polar integrals: pol[0] is density from power 2,
        // pol[1..2] flux from power 3, pol[3..5] pressure from power 4, and pol[6..7] heat flux
        // from power 5, reusing the flux's polar columns.
        double pol[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (p = pStart; p < pStop; ++p) {
            const double s2 = sums[p][0], s3 = sums[p][1], s4 = sums[p][2], s5 = sums[p][3];
            pol[0] += s2 * tPol[p][0];
            pol[1] += s3 * tPol[p][1];
            pol[2] += s3 * tPol[p][2];
            pol[3] += s4 * tPol[p][3];
            pol[4] += s4 * tPol[p][4];
            pol[5] += s4 * tPol[p][5];
            pol[6] += s5 * tPol[p][1];
            pol[7] += s5 * tPol[p][2];
        }

        const double* tAz = angles.azimuth[a];
        const double t1 = tAz[0], t2 = tAz[1], t3 = tAz[2];
        // Each component takes one of the bin's azimuth integrals; tAz[3], tAz[4] and tAz[5]
        // appear only in the pressure terms.
        rn += pol[0] * t1;
        rnu[0] += pol[1] * t3;
        rnu[1] += pol[1] * t2;
        rnu[2] += pol[2] * t1;
        rP[0] += pol[3] * tAz[4];
        rP[1] += pol[3] * tAz[3];
        rP[2] += pol[4] * t1;
        rP[3] += pol[3] * tAz[5];
        rP[4] += pol[5] * t2;
        rP[5] += pol[5] * t3;
        rQ[0] += pol[6] * t3;
        rQ[1] += pol[6] * t2;
        rQ[2] += pol[7] * t1;
    }

    // An azimuth whose every sample in the region was fill rejects the region. With an empty
    // energy range wholeRegion is 0, so any azimuth's count of 0 matches and the region fails.
    const int wholeRegion = numP * (en_sp - en_st);
    for (int a = 0; a < numA; ++a)
        if (fillCount[a] == wholeRegion)
            rejected = true;
    // A rejected region adds nothing to the running sums.
    if (rejected)
        return kStatusFail;

    sm_n += rn;
    for (int i = 0; i < 3; ++i)
        sm_nu[i] += rnu[i];
    // Mass enters only here: the pressure sums are multiplied by m and the heat-flux sums by m/2.
    for (int k = 0; k < 6; ++k)
        sm_P[k] += kM * rP[k];
    for (int i = 0; i < 3; ++i)
        sm_Q[i] += kM * rQ[i] / 2.0;
    return kStatusOk;
}

// ------------------------------------------------------------------------------------------
// Moments, frames and units
// ------------------------------------------------------------------------------------------

void OrlixData::convertToRelativeMoments()
{
    // The flags are reset on each call and set from the current sums; applyRotation,
    // generateParaPerp's callers and adjustUnits read them.
    densityIsFill = velocityIsFill = pressureIsFill = false;
    n = sm_n;
    if (std::fabs(n) > kFillLimit)
        densityIsFill = true;

    for (int i = 0; i < 3; ++i) {
        // Bulk velocity is flux divided by density; a zero or negative density, or a fill flux,
        // gives fill.
        v[i] = (n > 0.0 && isValid(sm_nu[i])) ? sm_nu[i] / n : kFillValue;
        if (std::fabs(v[i]) > kFillLimit)
            velocityIsFill = true;
    }

    const double xx = sm_P[0], yy = sm_P[1], zz = sm_P[2];
    const double xy = sm_P[3], yz = sm_P[4], xz = sm_P[5];
    if (!isValid(xx) || !isValid(yy) || !isValid(zz) || !isValid(xy))
        pressureIsFill = true;

    const double u2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const bool bad = n <= 0.0 || densityIsFill || velocityIsFill || pressureIsFill;

    // Temperature comes from the trace: (trace of sm_P / n minus m u^2) times kInvThreeBoltzmann,
    // which holds 1/(3k).
    T = bad ? kFillValue : ((xx + yy + zz) / n - u2 * kM) * orlix::kInvThreeBoltzmann;

    for (int k = 0; k < 6; ++k) {
        int r = 0, c = 0;
        // Maps each of the six stored components to a row and column; both symmetric entries are
        // written.
        vectorToTensorIndex(k, &r, &c);
        if (bad) {
            P[r][c] = P[c][r] = kFillValue;
        } else {
            // Pressure about the bulk flow is the raw second moment minus n m v_r v_c.
            P[r][c] = sm_P[k] - n * kM * v[r] * v[c];
            P[c][r] = P[r][c];
        }
    }

    if (bad) {
        H[0] = H[1] = H[2] = kFillValue;
    } else {
        // uP is the raw pressure tensor applied to v, built from the six sm_P components.
        const double uP[3] = {v[0] * xx + v[1] * xy + v[2] * xz,
                              v[0] * xy + v[1] * yy + v[2] * yz,
                              v[0] * xz + v[1] * yz + v[2] * zz};
        for (int i = 0; i < 3; ++i)
            H[i] = sm_Q[i] - (xx + yy + zz) * v[i] / 2 - uP[i] + n * kM * u2 * v[i];
    }

    // Q keeps the raw heat-flux sum and needs only a valid density and velocity, not a valid
    // pressure.
    const bool qBad = n <= 0.0 || densityIsFill || velocityIsFill;
    for (int i = 0; i < 3; ++i)
        Q[i] = (!qBad && isValid(sm_Q[i])) ? sm_Q[i] : kFillValue;
}

// Rotates every vector in place, and the pressure tensor as R P R^T; the field is rotated only
// when rotateField is set.
void OrlixData::rotateAll(const double R[3][3], bool rotateField)
{
    rotateVector(R, v);
    rotateVector(R, Q);
    rotateVector(R, H);
    if (rotateField)
        rotateVector(R, fgmB);
    double out[3][3];
    rotateTensor(R, P, out);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            P[i][k] = out[i][k];
}

int OrlixData::applyRotation(int coordinateSystem)
{
    // Two-sensor pitch-angle products are already field-aligned: nothing to rotate.
    const bool pitchAngleData =
        checkForFileType(dataSetIdTIRU) == 20 || checkForFileType(dataSetIdKOVA) == 20;
    // Returns 0 without rotating for frame 3 with pitch-angle data, meaning file type 20 on either
    // sensor.
    if (coordinateSystem == 3 && pitchAngleData)
        return 0;

    // Returns 1 for fill moments, which are left unrotated; -1 below marks a frame that could not
    // be reached.
    if (densityIsFill || velocityIsFill || pressureIsFill)
        return 1;

    // The vectors come from convertToRelativeMoments in the sensor frame; the field is the
    // spin's GSE field however often the chain has run on this record.
    currentCoordinateSystem = 0;
    // The frame 5 and 6 steps rotate fgmB, so later calls restore it from the GSE copy saved on
    // the first call.
    if (fieldKept) {
        for (int i = 0; i < 3; ++i)
            fgmB[i] = fgmBGse[i];
    } else {
        for (int i = 0; i < 3; ++i)
            fgmBGse[i] = fgmB[i];
        fieldKept = true;
    }

    int result = 0;
    const int cs = coordinateSystem;

    // The steps build on each other in order; currentCoordinateSystem records the last frame
    // reached, and each later step checks it.
    if (cs >= 1 && cs <= 6) {
        const double c30 = orlix::kCos30;
        // A fixed rotation applied first for every frame from 1 to 6.
        const double R[3][3] = {{0.0, 0.0, 1.0}, {c30, 0.5, 0.0}, {-0.5, c30, 0.0}};
        rotateAll(R, false);
        currentCoordinateSystem = 1;
    }

    if (cs >= 2 && cs <= 6) {
        double R[3][3];
        // Frames 2 to 6 need the spin phase and spin-axis direction; a fill value or a non-finite
        // matrix entry sets every vector to fill.
        bool ok = isValid(spos) && isValid(spinAxisLatitudeGSE) && isValid(spinAxisLongitudeGSE);
        if (ok) {
            // A spin axis along GSE x leaves the spin-plane axes undefined.
            sc2gse(spinAxisLatitudeGSE, spinAxisLongitudeGSE, R, spos);
            for (const auto& row : R)
                for (double x : row)
                    ok = ok && std::isfinite(x);
        }
        if (ok) {
            rotateAll(R, false);
            currentCoordinateSystem = 2;
        } else {
            setAllVectorsToFills();
            result = -1;
        }
    }

    if (cs == 5 || cs == 6) {
        const double theta = spinAxisLongitudeGSE * orlix::kDegToRad;
        // S is the spin axis as a unit vector in GSE, built from the longitude and the colatitude
        // (90 minus latitude).
        const double phi = (90.0 - spinAxisLatitudeGSE) * orlix::kDegToRad;
        const double S[3] = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                             std::cos(phi)};
        const double yz2 = S[1] * S[1] + S[2] * S[2];
        // The third row is S, and the second row is perpendicular to both S and x; with S along x
        // (yz2 = 0) no such row exists, so the step fails.
        if (currentCoordinateSystem == 2 && yz2 > 0.0) {
            const double alpha = 1.0 / std::sqrt(yz2);
            const double R[3][3] = {{alpha * yz2, -alpha * S[0] * S[1], -alpha * S[0] * S[2]},
                                    {0.0, alpha * S[2], -alpha * S[1]},
                                    {S[0], S[1], S[2]}};
            rotateAll(R, true);
            currentCoordinateSystem = 5;
        } else {
            setAllVectorsToFills();
            result = -1;
        }
    }

    if (cs == 6) {
        if (currentCoordinateSystem == 5) {
            // A turn of 180 degrees about x: y and z change sign, and so do the xy and xz pressure
            // entries.
            const double R[3][3] = {{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, -1.0}};
            rotateAll(R, true);
            currentCoordinateSystem = 6;
        } else {
            setAllVectorsToFills();
            result = -1;
        }
    }

    if (cs == 4 || cs == 3) {
        // GSM at the spin's time, or the frame aligned with the spin's field. fgmB stays in
        // GSE (the moments file's field column); its image in the new frame serves the
        // parallel/perpendicular split.
        double R[3][3];
        // Both rotations start from the GSE result of step 2; a non-zero return from gse2gsm or
        // gse2bfa fails the step.
        const bool ok = currentCoordinateSystem == 2
            && (cs == 4 ? gse2gsm(spinTime, R) : gse2bfa(fgmB[0], fgmB[1], fgmB[2], R)) == 0;
        if (ok) {
            rotateAll(R, false);
            // bInFrame holds the field in the new frame, while fgmB itself stays in GSE.
            for (int i = 0; i < 3; ++i)
                bInFrame[i] = fgmB[i];
            rotateVector(R, bInFrame);
            currentCoordinateSystem = cs;
        } else {
            setAllVectorsToFills();
            result = -1;
        }
    }

    // Parallel and perpendicular parts are made whatever the rotation result, as fill where the
    // frame is not supported.
    if (generateParaPerp() < 0)
        result = -1;
    return result;
}

int OrlixData::generateParaPerp()
{
    const int f = currentCoordinateSystem;
    // Frames 0 and 1 have no field to split against, so every parallel and perpendicular value is
    // set to fill and -1 is returned.
    if (f != 2 && f != 3 && f != 4 && f != 5 && f != 6) {
        setAllParaPerpToFills();
        return -1;
    }
    // Frames 3 and 4 use the field rotated into them. Frames 2, 5 and 6 use fgmB, which is in GSE
    // in frame 2 and was rotated along in frames 5 and 6.
    const double* B = (f == 3 || f == 4) ? bInFrame : fgmB;
    if (!isValid(B[0]) || !isValid(B[1]) || !isValid(B[2])) {
        setAllParaPerpToFills();
        magFieldIsFill = true;
        return -2;
    }

    // A vector with a fill component has no parts: with a weak field B.X need not reach the
    // fill magnitude, and the parts would pass off fill arithmetic as values.
    const auto split = [B](const double* X, double* para, double* perp) {
        // Projection onto B: para = B (B.X)/|B|^2 and perp = X - para, e.g. B=(0,0,2), X=(1,2,3)
        // gives d=6, b2=4, para=(0,0,3), perp=(1,2,0).
        const double d = B[0] * X[0] + B[1] * X[1] + B[2] * X[2];
        const double b2 = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
        if (!isValid(d) || !isValid(b2) || b2 <= 0.0 || !isValid(X[0]) || !isValid(X[1])
            || !isValid(X[2])) {
            for (int i = 0; i < 3; ++i)
                para[i] = perp[i] = kFillValue;
            return;
        }
        for (int i = 0; i < 3; ++i) {
            para[i] = B[i] * d / b2;
            perp[i] = X[i] - para[i];
        }
    };
    split(v, vpara, vperp);
    split(Q, Qpara, Qperp);
    split(H, Hpara, Hperp);

    bool pFill = false;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(P[i][k]) > kFillLimit)
                pFill = true;
    double R[3][3];
    if (gse2bfa(B[0], B[1], B[2], R) != 0)
        pFill = true;  // no field direction: no field-aligned pressure
    if (pFill) {
        Ppara = Pperp = kFillValue;
    } else {
        double Pb[3][3];
        // P is rotated into the frame gse2bfa builds from B; its [2][2] magnitude is taken as the
        // parallel pressure and the mean of the [0][0] and [1][1] magnitudes as the perpendicular
        // pressure.
        rotateTensor(R, P, Pb);
        Ppara = std::fabs(Pb[2][2]);
        Pperp = (std::fabs(Pb[0][0]) + std::fabs(Pb[1][1])) / 2.0;
    }

    if (n <= 0.0 || pFill) {
        Tpara = Tperp = kFillValue;
    } else {
        // Each temperature is T = P / (n k) for its direction.
        Tpara = Ppara / (n * orlix::kBoltzmann);
        Tperp = Pperp / (n * orlix::kBoltzmann);
    }
    return 0;
}

void OrlixData::calculateCurrents()
{
    // A fill density or velocity leaves every current component fill.
    if (densityIsFill || velocityIsFill) {
        for (int i = 0; i < 3; ++i)
            j[i] = jpara[i] = jperp[i] = kFillValue;
        return;
    }
    // The electron charge density is -e n; each current is that density times the matching
    // velocity, or fill where that velocity is fill.
    const double ne = n * (-orlix::kElementaryCharge);
    for (int i = 0; i < 3; ++i) {
        j[i] = isValid(v[i]) ? ne * v[i] : kFillValue;
        jpara[i] = isValid(vpara[i]) ? ne * vpara[i] : kFillValue;
        jperp[i] = isValid(vperp[i]) ? ne * vperp[i] : kFillValue;
    }
}

void OrlixData::adjustUnits()
{
    // Fill values pass through unchanged and any other value is divided, e.g. a density of 5e6
    // becomes 5.
    const auto scale = [](double& x, double divisor) {
        if (isValid(x))
            x = x / divisor;
    };
    if (!densityIsFill)
        scale(n, 1e6);
    for (int i = 0; i < 3; ++i) {
        if (!velocityIsFill)
            scale(v[i], 1000.0);
        if (!velocityIsFill && !magFieldIsFill) {
            scale(vpara[i], 1000.0);
            scale(vperp[i], 1000.0);
        }
        if (!velocityIsFill && !pressureIsFill) {
            // Dividing by 1e-6 multiplies the heat fluxes by a million.
            scale(Q[i], 1e-6);
            scale(H[i], 1e-6);
        }
        if (!velocityIsFill && !pressureIsFill && !magFieldIsFill) {
            scale(Qpara[i], 1e-6);
            scale(Qperp[i], 1e-6);
            scale(Hpara[i], 1e-6);
            scale(Hperp[i], 1e-6);
        }
        // Pressure and the temperatures are scaled regardless of the flags, though scale still
        // skips their fill entries.
        for (int k = 0; k < 3; ++k)
            scale(P[i][k], 1e-9);
    }
    scale(T, 1e6);
    scale(Tpara, 1e6);
    scale(Tperp, 1e6);
}

double OrlixData::toMagnitude(const double* x)
{
    // The magnitude is fill if any component is fill.
    if (!isValid(x[0]) || !isValid(x[1]) || !isValid(x[2]))
        return kFillValue;
    return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
}
