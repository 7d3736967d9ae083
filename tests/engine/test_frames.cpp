// Plasma-frame moments, rotations into the output frames, the parallel/perpendicular split,
// currents and units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "gse2bfa.h"
#include "gsm.h"
#include "orlixdata.h"
#include "sc2gse.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kM = 9.1095e-31;
constexpr double kK = 1.3807e-23;

std::unique_ptr<OrlixData> emptySpin(const QString& id = QString())
{
    return std::make_unique<OrlixData>(false, false, -1, -1, 0, 0, 0, 0, 0, 0, id, 0, 0, 0, 0,
                                       0, 0, id);
}

// A record holding finished plasma-frame moments in the sensor frame.
std::unique_ptr<OrlixData> withMoments(const double v[3], const double P[3][3],
                                       const QString& id = QString())
{
    auto s = emptySpin(id);
    s->n = 5e6;
    s->T = 1e6;
    for (int i = 0; i < 3; ++i) {
        s->v[i] = v[i];
        s->Q[i] = 2.0 * v[i] + 1.0;
        s->H[i] = -v[i];
        for (int k = 0; k < 3; ++k)
            s->P[i][k] = P[i][k];
    }
    s->densityIsFill = s->velocityIsFill = s->pressureIsFill = false;
    return s;
}

const double kIsoP[3][3] = {{1e-9, 0, 0}, {0, 1e-9, 0}, {0, 0, 1e-9}};

void mul(const double R[3][3], const double x[3], double y[3])
{
    for (int i = 0; i < 3; ++i)
        y[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2];
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void expectOrthonormal(const double R[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(dot(R[i], R[k]), i == k ? 1.0 : 0.0, 1e-14);
    const double det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1])
        - R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0])
        + R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-14);
}

void expectAllFill(const double* x, int count)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(x[i], kFillValue) << "component " << i;
}

// Decimal day (2000-01-01T00:00:00 is 1.0) of a day of 2001 and an hour.
double day2001(int dayOfYear, double hours) { return 1.0 + 366.0 + (dayOfYear - 1) + hours / 24.0; }

}  // namespace

TEST(PlasmaFrame, MaxwellianRawSumsGiveTemperatureAndNoHeatFlux)
{
    // Raw sums of a drifting isotropic Maxwellian: m<vv> = n m V V + p I,
    // m/2 <v^2 v> = n m u^2 V / 2 + 5/2 p V.
    const double n = 3e6, p = 4e-11, V[3] = {2e5, -1e5, 5e4};
    const double u2 = dot(V, V);
    auto s = emptySpin();
    s->sm_n = n;
    for (int i = 0; i < 3; ++i) {
        s->sm_nu[i] = n * V[i];
        s->sm_Q[i] = 0.5 * n * kM * u2 * V[i] + 2.5 * p * V[i];
    }
    const int rc[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 6; ++k)
        s->sm_P[k] = n * kM * V[rc[k][0]] * V[rc[k][1]] + (rc[k][0] == rc[k][1] ? p : 0.0);
    s->convertToRelativeMoments();
    EXPECT_FALSE(s->densityIsFill || s->velocityIsFill || s->pressureIsFill);
    EXPECT_EQ(s->n, n);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(s->v[i], V[i], 1e-9);
        EXPECT_NEAR(s->H[i], 0.0, 1e-12 * s->sm_Q[0]);
        EXPECT_EQ(s->Q[i], s->sm_Q[i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(s->P[i][k], i == k ? p : 0.0, 1e-12 * p);
    }
    EXPECT_NEAR(s->T, p / (n * kK), 1e-9 * p / (n * kK));
}

TEST(PlasmaFrame, FillRules)
{
    struct Case {
        const char* what;
        double n;
        double nu0, xx, q1;
        bool vFill, pFill, tFill, qFill, q1Fill;
    } cases[] = {
        {"zero density", 0.0, 1.0, 1e-10, 1.0, true, true, true, true, true},
        {"negative density", -2.0, 1.0, 1e-10, 1.0, true, true, true, true, true},
        {"fill particle flux", 1e6, kFillValue, 1e-10, 1.0, true, true, true, true, true},
        {"fill pressure sum", 1e6, 1.0, 3e38, 1.0, false, true, true, false, false},
        {"fill energy-flux component alone", 1e6, 1.0, 1e-10, 3e38, false, false, false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = emptySpin();
        s->sm_n = c.n;
        s->sm_nu[0] = c.nu0;
        s->sm_P[0] = s->sm_P[1] = s->sm_P[2] = c.xx;
        s->sm_Q[0] = s->sm_Q[2] = 1.0;
        s->sm_Q[1] = c.q1;
        s->convertToRelativeMoments();
        EXPECT_EQ(s->v[0] == kFillValue, c.vFill);
        EXPECT_EQ(s->P[1][1] == kFillValue, c.pFill);
        EXPECT_EQ(s->H[2] == kFillValue, c.pFill);
        EXPECT_EQ(s->T == kFillValue, c.tFill);
        EXPECT_EQ(s->Q[0] == kFillValue, c.qFill);
        EXPECT_EQ(s->Q[1] == kFillValue, c.q1Fill);
    }
}

TEST(Frames, SensorToSpacecraft)
{
    const double c30 = 0.8660254037844386;
    struct Case {
        double in[3], out[3];
    } cases[] = {{{1, 0, 0}, {0, c30, -0.5}}, {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 0.5, c30}}};
    for (const Case& c : cases) {
        auto s = withMoments(c.in, kIsoP);
        EXPECT_EQ(s->applyRotation(1), -1);  // no split in the spacecraft frame
        EXPECT_EQ(s->currentCoordSystem(), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(s->v[i], c.out[i]);
        expectAllFill(s->vpara, 3);
        EXPECT_EQ(s->Tpara, kFillValue);
    }
    const double v[3] = {1, 2, 3};
    auto s = withMoments(v, kIsoP);
    EXPECT_EQ(s->applyRotation(0), -1);
    EXPECT_EQ(s->currentCoordSystem(), 0);
    EXPECT_EQ(s->v[1], 2.0);
    expectAllFill(s->Hperp, 3);
}

TEST(Frames, SpacecraftToGseGeometry)
{
    // Columns of the matrix: spin axis first; the sun's projection on the spin plane lies at
    // the sun azimuth 26.2 - spos * 360/16384 degrees from the spacecraft y axis towards z.
    const double cases[][3] = {{90, 0, 26.2 * 16384 / 360}, {-63.5, 271.0, 0.0},
                               {-88.0, 10.0, 5000.0},       {30.0, 150.0, -1234.0},
                               {0.0, 20.0, 16000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + "/" + std::to_string(c[1]));
        double R[3][3];
        sc2gse(c[0], c[1], R, c[2]);
        expectOrthonormal(R);
        const double axis[3] = {std::cos(c[0] * kDeg) * std::cos(c[1] * kDeg),
                                std::cos(c[0] * kDeg) * std::sin(c[1] * kDeg),
                                std::sin(c[0] * kDeg)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(R[i][0], axis[i], 1e-14);
        if (std::fabs(std::fabs(c[0]) - 90.0) > 1e-9) {
            const double sunSc[3] = {R[0][0], R[0][1], R[0][2]};  // R^T x
            double sigma = std::atan2(sunSc[2], sunSc[1]) / kDeg;
            double expected = std::fmod(26.2 - c[2] * 360.0 / 16384.0, 360.0);
            double diff = std::remainder(sigma - expected, 360.0);
            EXPECT_NEAR(diff, 0.0, 1e-9);
        }
    }
    double R[3][3];
    sc2gse(90.0, 0.0, R, 26.2 * 16384 / 360);
    const double x[3] = {1, 0, 0};
    double y[3];
    mul(R, x, y);
    EXPECT_NEAR(y[0], 0.0, 1e-15);
    EXPECT_NEAR(y[1], 0.0, 1e-15);
    EXPECT_NEAR(y[2], 1.0, 1e-15);
}

TEST(Frames, MissingSpinAxisGivesFillVectors)
{
    const double v[3] = {1, 2, 3};
    const double axes[][2] = {{-60.0, kFillValue}, {kFillValue, 10.0}, {0.0, 0.0}};
    for (int code : {2, 3, 4, 5, 6}) {
        for (const auto& axis : axes) {
            auto s = withMoments(v, kIsoP);
            s->spinAxisLatitudeGSE = axis[0];
            s->spinAxisLongitudeGSE = axis[1];
            s->spos = 100.0;
            s->fgmB[0] = 1.0;
            s->fgmB[1] = s->fgmB[2] = 2.0;
            s->spinTime = 400.5;
            EXPECT_EQ(s->applyRotation(code), -1) << code;
            expectAllFill(s->v, 3);
            expectAllFill(&s->P[0][0], 9);
            expectAllFill(s->vpara, 3);
            EXPECT_EQ(s->n, 5e6);
            EXPECT_EQ(s->T, 1e6);
        }
    }
}

// The same moments taken to GSE, SR2, ISR2, GSM and the field-aligned frame agree with
// frames built here from their definitions.
TEST(Frames, OutputFramesFromTheirDefinitions)
{
    const double v[3] = {120.0, -40.0, 75.0};
    const double P[3][3] = {{3e-10, 2e-11, -1e-11}, {2e-11, 2e-10, 4e-11}, {-1e-11, 4e-11, 1e-10}};
    const double lat = -61.3, lon = 273.4, spos = 2345.0, time = day2001(100, 7.5);
    const double B[3] = {12.0, -7.0, 20.0};
    const auto run = [&](int code) {
        auto s = withMoments(v, P);
        s->spinAxisLatitudeGSE = lat;
        s->spinAxisLongitudeGSE = lon;
        s->spos = spos;
        s->spinTime = time;
        for (int i = 0; i < 3; ++i)
            s->fgmB[i] = B[i];
        EXPECT_EQ(s->applyRotation(code), 0) << code;
        EXPECT_EQ(s->currentCoordSystem(), code);
        return s;
    };
    auto gse = run(2);
    const double S[3] = {std::cos(lat * kDeg) * std::cos(lon * kDeg),
                         std::cos(lat * kDeg) * std::sin(lon * kDeg), std::sin(lat * kDeg)};
    // SR2: z along the spin axis, x in the plane of GSE x and the spin axis.
    double sr2[3][3];
    const double xs = S[0];
    const double norm = std::sqrt(1.0 - xs * xs);
    const double ex[3] = {(1.0 - xs * S[0]) / norm, -xs * S[1] / norm, -xs * S[2] / norm};
    const double ey[3] = {S[1] * ex[2] - S[2] * ex[1], S[2] * ex[0] - S[0] * ex[2],
                          S[0] * ex[1] - S[1] * ex[0]};
    for (int i = 0; i < 3; ++i) {
        sr2[0][i] = ex[i];
        sr2[1][i] = ey[i];
        sr2[2][i] = S[i];
    }
    double isr2[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            isr2[i][k] = (i == 0 ? 1.0 : -1.0) * sr2[i][k];
    // Field-aligned: z along B, x in the plane of GSE x and B.
    const double bl = std::sqrt(dot(B, B));
    const double b[3] = {B[0] / bl, B[1] / bl, B[2] / bl};
    const double bn = std::sqrt(1.0 - b[0] * b[0]);
    const double fx[3] = {(1.0 - b[0] * b[0]) / bn, -b[0] * b[1] / bn, -b[0] * b[2] / bn};
    const double fy[3] = {b[1] * fx[2] - b[2] * fx[1], b[2] * fx[0] - b[0] * fx[2],
                          b[0] * fx[1] - b[1] * fx[0]};
    double bfa[3][3];
    for (int i = 0; i < 3; ++i) {
        bfa[0][i] = fx[i];
        bfa[1][i] = fy[i];
        bfa[2][i] = b[i];
    }
    double gsm[3][3];
    ASSERT_EQ(gse2gsm(time, gsm), 0);

    struct Frame {
        int code;
        const double (*R)[3];
        bool fieldRotated;
    } frames[] = {{5, sr2, true}, {6, isr2, true}, {4, gsm, false}, {3, bfa, false}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.code);
        auto s = run(f.code);
        double ev[3], eq[3];
        mul(f.R, gse->v, ev);
        mul(f.R, gse->Q, eq);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s->v[i], ev[i], 1e-12 * 150.0);
            EXPECT_NEAR(s->Q[i], eq[i], 1e-12 * 300.0);
            for (int k = 0; k < 3; ++k) {
                double e = 0.0;
                for (int a = 0; a < 3; ++a)
                    for (int c = 0; c < 3; ++c)
                        e += f.R[i][a] * f.R[k][c] * gse->P[a][c];
                EXPECT_NEAR(s->P[i][k], e, 1e-12 * 3e-10);
            }
        }
        // The split is the same physics in every frame.
        EXPECT_NEAR(s->Tpara, gse->Tpara, 1e-9 * gse->Tpara);
        EXPECT_NEAR(s->Tperp, gse->Tperp, 1e-9 * gse->Tperp);
        EXPECT_NEAR(std::sqrt(dot(s->vpara, s->vpara)), std::sqrt(dot(gse->vpara, gse->vpara)),
                    1e-9);
        double fieldOut[3];
        if (f.fieldRotated)
            mul(f.R, B, fieldOut);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s->fgmB[i], f.fieldRotated ? fieldOut[i] : B[i], 1e-12);
    }
    // Field-aligned frame: the parallel velocity is the z component alone.
    auto s = run(3);
    EXPECT_NEAR(s->vpara[0], 0.0, 1e-9);
    EXPECT_NEAR(s->vpara[1], 0.0, 1e-9);
    EXPECT_NEAR(s->vpara[2], s->v[2], 1e-9);
    EXPECT_NEAR(s->v[2], dot(gse->v, b), 1e-9);
}

TEST(Frames, SpinAxisAlongGseZMakesSr2TheIdentityAndIsr2FlipsYZ)
{
    const double v[3] = {3.0, -1.0, 2.0};
    const double P[3][3] = {{3e-10, 2e-11, -1e-11}, {2e-11, 2e-10, 4e-11}, {-1e-11, 4e-11, 1e-10}};
    std::unique_ptr<OrlixData> out[3];
    const int codes[3] = {2, 5, 6};
    for (int c = 0; c < 3; ++c) {
        out[c] = withMoments(v, P);
        out[c]->spinAxisLatitudeGSE = 90.0;
        out[c]->spinAxisLongitudeGSE = 0.0;
        out[c]->spos = 77.0;
        out[c]->fgmB[0] = 1.0;
        out[c]->fgmB[1] = 2.0;
        out[c]->fgmB[2] = 3.0;
        out[c]->applyRotation(codes[c]);
    }
    const double sign[3] = {1.0, -1.0, -1.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[1]->v[i], out[0]->v[i], 1e-14);
        EXPECT_NEAR(out[2]->v[i], sign[i] * out[0]->v[i], 1e-14);
        EXPECT_NEAR(out[2]->H[i], sign[i] * out[0]->H[i], 1e-14);
        EXPECT_NEAR(out[2]->fgmB[i], sign[i] * (i + 1.0), 1e-14);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[2]->P[i][k], sign[i] * sign[k] * out[0]->P[i][k], 1e-24);
    }
    EXPECT_LT(out[2]->P[0][1] * out[0]->P[0][1], 0.0);
    EXPECT_GT(out[2]->P[1][2] * out[0]->P[1][2], 0.0);
}

// The 2-second mode runs the chain once per azimuth bin on one record: every run must see
// the spin's GSE field, not the field left rotated by the run before.
TEST(Frames, RepeatedChainsOnOneRecordRotateTheFieldOnce)
{
    const double v[3] = {100.0, -20.0, 30.0};
    for (int code : {5, 6}) {
        auto s = withMoments(v, kIsoP);
        s->spinAxisLatitudeGSE = -55.0;
        s->spinAxisLongitudeGSE = 260.0;
        s->spos = 321.0;
        s->fgmB[0] = 5.0;
        s->fgmB[1] = -3.0;
        s->fgmB[2] = 8.0;
        ASSERT_EQ(s->applyRotation(code), 0);
        double first[3], vparaFirst[3];
        for (int i = 0; i < 3; ++i) {
            first[i] = s->fgmB[i];
            vparaFirst[i] = s->vpara[i];
            s->v[i] = v[i];  // what the next run's convertToRelativeMoments gives again
            s->Q[i] = 2.0 * v[i] + 1.0;
            s->H[i] = -v[i];
            for (int k = 0; k < 3; ++k)
                s->P[i][k] = kIsoP[i][k];
        }
        ASSERT_EQ(s->applyRotation(code), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s->fgmB[i], first[i]) << code;
            EXPECT_EQ(s->vpara[i], vparaFirst[i]) << code;
        }
    }
}

TEST(Frames, PitchAngleProductsStayAsIntegratedInTheFieldAlignedCode)
{
    const double v[3] = {1, 2, 3};
    auto s = withMoments(v, kIsoP, QStringLiteral("C2_CP_ORX_PITCH_FULL_PSD"));
    s->spinAxisLatitudeGSE = 10.0;
    s->spinAxisLongitudeGSE = 10.0;
    s->spos = 1.0;
    s->fgmB[0] = s->fgmB[1] = s->fgmB[2] = 1.0;
    EXPECT_EQ(s->applyRotation(3), 0);
    EXPECT_EQ(s->currentCoordSystem(), 0);
    EXPECT_EQ(s->v[2], 3.0);
    expectAllFill(s->vpara, 3);
}

TEST(ParallelPerpendicular, SplitAndFieldCases)
{
    struct Case {
        const char* what;
        double B[3];
        bool vSplit, pSplit;
        int result;
    } cases[] = {
        {"field along z", {0, 0, 2}, true, true, 0},
        {"zero field", {0, 0, 0}, false, false, 0},
        {"field along x", {5, 0, 0}, true, false, 0},
        {"fill component", {1, kFillValue, 1}, false, false, -2},
    };
    const double v[3] = {1, 2, 3};
    const double P[3][3] = {{1e-10, 0, 0}, {0, 3e-10, 0}, {0, 0, -2e-10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = withMoments(v, P);
        s->currentCoordinateSystem = 2;
        for (int i = 0; i < 3; ++i)
            s->fgmB[i] = c.B[i];
        EXPECT_EQ(s->generateParaPerp(), c.result);
        EXPECT_EQ(s->magFieldIsFill, c.result == -2);
        EXPECT_EQ(s->vpara[0] != kFillValue, c.vSplit);
        EXPECT_EQ(s->Hperp[1] != kFillValue, c.vSplit);
        EXPECT_EQ(s->Ppara != kFillValue, c.pSplit);
        EXPECT_EQ(s->Tperp != kFillValue, c.pSplit);
        if (c.vSplit) {
            double b2 = dot(c.B, c.B), d = dot(c.B, v);
            for (int i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(s->vpara[i], c.B[i] * d / b2);
                EXPECT_DOUBLE_EQ(s->vperp[i] + s->vpara[i], v[i]);
            }
        }
    }
    // A negative field-aligned diagonal counts by its magnitude.
    auto s = withMoments(v, P);
    s->currentCoordinateSystem = 2;
    s->fgmB[0] = 0.0;
    s->fgmB[1] = 0.0;
    s->fgmB[2] = 1.0;
    s->generateParaPerp();
    EXPECT_DOUBLE_EQ(s->Ppara, 2e-10);
    EXPECT_DOUBLE_EQ(s->Pperp, 2e-10);
    EXPECT_DOUBLE_EQ(s->Tpara, 2e-10 / (5e6 * kK));
}

// An energy flux with a fill component (kept in the sensor frame) has no parallel or
// perpendicular part, however weak the field; the velocity beside it still splits.
TEST(ParallelPerpendicular, VectorWithAFillComponentHasNoParts)
{
    const double fields[][3] = {{5.0, 3.0, 1.0}, {0.5, -0.45, 0.1}, {1e-3, 2e-3, -2.5e-3}};
    const double v[3] = {1, 2, 3};
    for (const auto& B : fields) {
        SCOPED_TRACE(B[0]);
        auto s = withMoments(v, kIsoP);
        s->Q[0] = kFillValue;
        s->currentCoordinateSystem = 2;
        for (int i = 0; i < 3; ++i)
            s->fgmB[i] = B[i];
        EXPECT_EQ(s->generateParaPerp(), 0);
        expectAllFill(s->Qpara, 3);
        expectAllFill(s->Qperp, 3);
        EXPECT_NE(s->vpara[0], kFillValue);
        EXPECT_NE(s->Hperp[2], kFillValue);
    }
}

// A rotated component mixes every input component: one fill component makes the whole
// rotated vector fill instead of a finite mixture of fill and values.
TEST(Frames, FillComponentFillsTheRotatedVector)
{
    const double v[3] = {100.0, -20.0, 30.0};
    for (int code : {1, 2, 5, 6}) {
        SCOPED_TRACE(code);
        auto s = withMoments(v, kIsoP);
        s->spinAxisLatitudeGSE = -55.0;
        s->spinAxisLongitudeGSE = 260.0;
        s->spos = 321.0;
        s->fgmB[0] = 5.0;
        s->fgmB[1] = -3.0;
        s->fgmB[2] = 8.0;
        s->Q[1] = kFillValue;
        s->applyRotation(code);
        EXPECT_EQ(s->currentCoordSystem(), code);
        expectAllFill(s->Q, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(s->v[i], kFillValue);
            EXPECT_NE(s->H[i], kFillValue);
        }
    }
}

TEST(ParallelPerpendicular, FillFieldComponentStaysFillThroughSr2)
{
    const double v[3] = {1, 2, 3};
    auto s = withMoments(v, kIsoP);
    s->spinAxisLatitudeGSE = -50.0;
    s->spinAxisLongitudeGSE = 200.0;
    s->spos = 10.0;
    s->fgmB[0] = 3.0;
    s->fgmB[1] = kFillValue;
    s->fgmB[2] = 4.0;
    EXPECT_EQ(s->applyRotation(5), -1);
    EXPECT_TRUE(s->magFieldIsFill);
    expectAllFill(s->fgmB, 3);
    expectAllFill(s->vpara, 3);
    EXPECT_NE(s->v[0], kFillValue);
}

TEST(Currents, FromDensityAndVelocities)
{
    auto s = emptySpin();
    s->n = 2e6;
    s->densityIsFill = s->velocityIsFill = false;
    const double v[3] = {1e5, -2e5, 3e5};
    for (int i = 0; i < 3; ++i) {
        s->v[i] = v[i];
        s->vpara[i] = i == 2 ? v[i] : 0.0;
        s->vperp[i] = i == 2 ? kFillValue : v[i];
    }
    s->calculateCurrents();
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(s->j[i], 2e6 * -1.602177e-19 * v[i]);
    EXPECT_EQ(s->jperp[2], kFillValue);
    EXPECT_DOUBLE_EQ(s->jpara[2], 2e6 * -1.602177e-19 * v[2]);
    s->velocityIsFill = true;
    s->calculateCurrents();
    expectAllFill(s->j, 3);
    expectAllFill(s->jpara, 3);
}

TEST(Units, ConversionsToTheMomentsFile)
{
    auto s = emptySpin();
    s->densityIsFill = s->velocityIsFill = s->pressureIsFill = s->magFieldIsFill = false;
    s->n = 1e6;
    s->T = s->Tpara = s->Tperp = 1e6;
    for (int i = 0; i < 3; ++i) {
        s->v[i] = s->vpara[i] = s->vperp[i] = 1000.0;
        s->Q[i] = s->H[i] = s->Qpara[i] = s->Hperp[i] = 1e-6;
        s->j[i] = 1e-7;
        for (int k = 0; k < 3; ++k)
            s->P[i][k] = 1e-9;
    }
    s->Q[1] = kFillValue;
    s->adjustUnits();
    EXPECT_DOUBLE_EQ(s->n, 1.0);
    EXPECT_DOUBLE_EQ(s->T, 1.0);
    EXPECT_DOUBLE_EQ(s->Tperp, 1.0);
    EXPECT_DOUBLE_EQ(s->v[2], 1.0);
    EXPECT_DOUBLE_EQ(s->vperp[0], 1.0);
    EXPECT_DOUBLE_EQ(s->P[1][2], 1.0);
    EXPECT_DOUBLE_EQ(s->H[0], 1.0);
    EXPECT_DOUBLE_EQ(s->Qpara[0], 1.0);
    EXPECT_EQ(s->Q[1], kFillValue);
    EXPECT_EQ(s->j[0], 1e-7);

    // A fill magnetic field leaves the parallel velocities unconverted.
    auto f = emptySpin();
    f->densityIsFill = f->velocityIsFill = f->pressureIsFill = false;
    f->magFieldIsFill = true;
    f->vpara[0] = 1000.0;
    f->adjustUnits();
    EXPECT_EQ(f->vpara[0], 1000.0);
    EXPECT_EQ(f->n, kFillValue);
    EXPECT_EQ(OrlixData::toMagnitude(f->v), kFillValue);
    const double three[3] = {3.0, 4.0, 12.0};
    EXPECT_DOUBLE_EQ(OrlixData::toMagnitude(three), 13.0);
}

TEST(Gsm, RotationAboutXWithTheDipoleInTheXZPlane)
{
    for (double t : {day2001(80, 0.0), day2001(172, 16.75), day2001(355, 4.75), 3000.25}) {
        SCOPED_TRACE(t);
        double R[3][3], q[3], qg[3];
        ASSERT_EQ(gse2gsm(t, R), 0);
        expectOrthonormal(R);
        EXPECT_EQ(R[0][0], 1.0);
        EXPECT_EQ(R[0][1], 0.0);
        EXPECT_EQ(R[1][0], 0.0);
        ASSERT_TRUE(dipoleAxisGse(t, q));
        EXPECT_NEAR(dot(q, q), 1.0, 1e-14);
        mul(R, q, qg);
        EXPECT_NEAR(qg[1], 0.0, 1e-14);
        EXPECT_GT(qg[2], 0.0);
    }
}

TEST(Gsm, DipoleTiltFollowsSeasonAndTimeOfDay)
{
    // The northern dipole pole (near 71 W) faces the sun around 16:45 UT: largest tilt
    // towards the sun at the June solstice, away from it at the December solstice.
    struct Case {
        double time, low, high;
    } cases[] = {{day2001(172, 16.75), 30.0, 36.0},
                 {day2001(355, 4.75), -36.0, -30.0},
                 {day2001(172, 4.75), 9.0, 16.0},
                 {day2001(80, 10.75), -12.0, 12.0}};
    for (const Case& c : cases) {
        double q[3];
        ASSERT_TRUE(dipoleAxisGse(c.time, q));
        const double tilt = std::asin(q[0]) / kDeg;
        EXPECT_GT(tilt, c.low) << c.time;
        EXPECT_LT(tilt, c.high) << c.time;
    }
    double R[3][3];
    EXPECT_EQ(gse2gsm(kFillValue, R), -1);
    EXPECT_EQ(R[1][1], kFillValue);
}

// The GSE to GSM rotation against values worked out by hand from the published formulas
// (Hapgood 1992, with its IGRF-based dipole pole), along an independent route: the pole in
// GEI from its geographic longitude plus the Greenwich sidereal angle, and the GSE axes in GEI
// as the sun's direction (X) and the ecliptic pole (Z). psi = atan2(Q.Y, Q.Z).
//
// 2004-01-01T12:00:00Z: MJD 53005.5, T0 = (53005 - 51544.5) / 36525 = 0.0399863107, H = 12.
//   GMST theta = 100.461 + 36000.770 T0 + 15.04107 H = 1720.491816 = 280.491816 deg.
//   Years since MJD 46066: 18.99932; pole latitude 78.8 + 0.04283 * 18.99932 = 79.613741,
//   longitude 289.1 - 0.01413 * 18.99932 = 288.831540; right ascension 288.831540 + 280.491816
//   = 209.323356 deg, so Q_GEI = (-0.157183513, -0.088291545, 0.983614735).
//   epsilon = 23.439 - 0.013 T0 = 23.438480; M = 357.490040; L = 280.490896;
//   lambda_sun = L + (1.915 - 0.0048 T0) sin M + 0.020 sin 2M = 280.405291 deg.
//   X_GSE = (cos l, cos e sin l, sin e sin l), Z_GSE = (0, -sin e, cos e), Y_GSE = Z x X give
//   Q_GSE = (-0.333527238, -0.098566108, 0.937573626): psi = -6.001399 deg, tilt -19.483 deg.
// 2001-06-21T16:45:00Z: MJD 52081.697917, T0 = 0.0146885695, H = 16.75; theta = 161.198734;
//   pole 79.505414 N, 288.867278 E, right ascension 90.066011 deg; epsilon = 23.438809,
//   lambda_sun = 90.370065; Q_GSE = (0.558218395, -0.003395651, 0.829687105),
//   psi = -0.234492 deg, tilt 33.933 deg.
// An hour off in universal time moves the pole 15 degrees in right ascension, a degree off in
// the pole's longitude moves Q by about 3e-3: both far outside the tolerance.
TEST(Gsm, MatchesHandComputedDipoleAndRotation)
{
    struct Case {
        double time;     // decimal days, 2000-01-01T00:00 is 1.0
        double q[3];     // dipole axis in GSE
        double c, s;     // cos psi, sin psi
    } cases[] = {
        {1462.5, {-0.333527238, -0.098566108, 0.937573626}, 0.994519342, -0.104552750},
        {538.0 + 16.75 / 24.0, {0.558218395, -0.003395651, 0.829687105}, 0.999991625, -0.004092655},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        double q[3], R[3][3];
        ASSERT_TRUE(dipoleAxisGse(c.time, q));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(q[i], c.q[i], 2e-6) << "axis component " << i;
        ASSERT_EQ(gse2gsm(c.time, R), 0);
        EXPECT_NEAR(R[1][1], c.c, 2e-6);
        EXPECT_NEAR(R[2][2], c.c, 2e-6);
        EXPECT_NEAR(R[2][1], c.s, 2e-6);
        EXPECT_NEAR(R[1][2], -c.s, 2e-6);
    }
}

TEST(Bfa, UndefinedFieldsGiveFillMatrices)
{
    const double fields[][3] = {{0, 0, 0}, {4, 0, 0}, {-4, 0, 0}, {1, kFillValue, 0}};
    for (const auto& f : fields) {
        double R[3][3];
        EXPECT_EQ(gse2bfa(f[0], f[1], f[2], R), -1);
        EXPECT_EQ(R[2][2], kFillValue);
    }
    double R[3][3];
    ASSERT_EQ(gse2bfa(1.0, -2.0, 2.0, R), 0);
    expectOrthonormal(R);
    EXPECT_DOUBLE_EQ(R[2][0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(R[1][0], 0.0);
}
