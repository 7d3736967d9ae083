// Spacecraft potential per azimuth bin: gathering, pruning, bin means and interpolation.
#include <gtest/gtest.h>

#include <vector>

#include "interpolate_linear.h"
#include "potential.h"

namespace {

constexpr double kSec = 1.0 / 86400.0;
constexpr float kFill = -3.4e38f;

// Samples of a potential file as (seconds, value); fill samples carry -3.4E38.
class VectorCursor : public PotentialCursor {
public:
    explicit VectorCursor(std::vector<std::pair<double, double>> s) : samples_(std::move(s)) {}
    bool hasCurrent() const override { return pos_ < samples_.size(); }
    double currentTime() override { return samples_[pos_].first * kSec; }
    double currentValue() override { return samples_[pos_].second; }
    bool advance() override { return ++pos_ < samples_.size(); }
    std::size_t position() const { return pos_; }

private:
    std::vector<std::pair<double, double>> samples_;
    std::size_t pos_ = 0;
};

TEST(InterpolateLinear, TableOfCases) {
    struct C { double x1, x2, y1, y2, x, expected; };
    const C cases[] = {
        {1, 1, 2, 4, 7, 3},    // equal abscissae: the mean
        {0, 2, 0, 10, 3, 15},  // no clamping: extrapolates
        {0, 2, 0, 10, 1, 5},
        {10, 20, -4, -2, 10, -4},
    };
    for (const C& c : cases)
        EXPECT_DOUBLE_EQ(interpolateLinear(c.x1, c.x2, c.y1, c.y2, c.x), c.expected);
}

TEST(PotentialBins, SamplesInsideBinsAndStraightLineBetween) {
    // Spin 10 s to 14 s with 32 bins of 0.125 s; samples at 10.0, 10.5 and 11.0 s.
    PotentialList list;
    VectorCursor cursor({{10.0, 2.0}, {10.5, 4.0}, {11.0, 8.0}});
    gatherPotentialSamples(cursor, 2.0 * kSec, 22.0 * kSec, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_DOUBLE_EQ(list.front().potential, 8.0);  // newest first

    float bins[64];
    potentialPerBin(list, 10.0 * kSec, 14.0 * kSec, 32, bins);
    EXPECT_FLOAT_EQ(bins[0], 2.0f);  // sample exactly at a bin's start belongs to it
    EXPECT_FLOAT_EQ(bins[4], 4.0f);  // 10.5 s is the start of bin 4
    EXPECT_FLOAT_EQ(bins[8], 8.0f);
    // Bin 1 spans 10.125 to 10.25 s: its centre 10.1875 s lies on the line 2 -> 4 over 0.5 s.
    EXPECT_NEAR(bins[1], 2.0f + 2.0f * 0.1875f / 0.5f, 1e-4);
    // After the last sample there is no "after" neighbour.
    EXPECT_EQ(bins[9], kFill);
    EXPECT_EQ(bins[31], kFill);
}

TEST(PotentialBins, MeanOfSeveralSamplesAndSampleAtBinEnd) {
    PotentialList list;
    VectorCursor cursor({{0.0, 1.0}, {0.5, 3.0}, {1.0, 10.0}});
    gatherPotentialSamples(cursor, -8.0 * kSec, 10.0 * kSec, list);
    float bins[64];
    // Two bins of 1 s: [0, 1) holds 1 and 3; the sample at 1.0 s belongs to the second bin.
    const float avg = potentialPerBin(list, 0.0, 2.0 * kSec, 2, bins);
    EXPECT_FLOAT_EQ(bins[0], 2.0f);
    EXPECT_FLOAT_EQ(bins[1], 10.0f);
    EXPECT_FLOAT_EQ(avg, 6.0f);
}

TEST(PotentialBins, FillSamplesAreNeverUsedAndAllFillAveragesZero) {
    PotentialList list;
    VectorCursor cursor({{0.1, -3.4e38}, {0.6, -3.4e38}});
    gatherPotentialSamples(cursor, -8.0 * kSec, 10.0 * kSec, list);
    float bins[64];
    EXPECT_FLOAT_EQ(potentialPerBin(list, 0.0, 1.0 * kSec, 4, bins), 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bins[i], kFill);
}

TEST(PotentialGathering, SampleBeyondWindowStaysForTheNextSpin) {
    // Samples every 4 s, spins of 4 s: each sample reaches the list exactly once.
    std::vector<std::pair<double, double>> samples;
    for (int i = 0; i < 10; ++i) samples.push_back({4.0 * i + 0.5, static_cast<double>(i)});
    VectorCursor cursor(samples);
    PotentialList list;
    std::size_t total = 0;
    for (int spin = 0; spin < 5; ++spin) {
        const double start = 4.0 * spin * kSec, end = 4.0 * (spin + 1) * kSec;
        const std::size_t before = list.size();
        gatherPotentialSamples(cursor, start - kPotentialWindowMargin, end + kPotentialWindowMargin, list);
        total += list.size() - before;
        prunePotentialSamples(list, start - kPotentialWindowMargin);
        // Window end = end + 8 s: the first sample beyond it is current, not consumed.
        EXPECT_GT(cursor.currentTime(), end + kPotentialWindowMargin - 1e-12);
    }
    EXPECT_EQ(total, 7u);  // 0.5 s to 24.5 s: every sample before the last window end (28 s)
    EXPECT_EQ(cursor.position(), 7u);
}

TEST(PotentialGathering, SampleExactlyAtWindowEndIsPassedNotKept) {
    VectorCursor cursor({{5.0, 1.0}, {10.0, 2.0}, {11.0, 3.0}});
    PotentialList list;
    gatherPotentialSamples(cursor, 0.0, 10.0 * kSec, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(cursor.position(), 2u);  // moved past 10 s, stopped at 11 s
}

TEST(PotentialGathering, ExhaustedFileAddsNothingMore) {
    VectorCursor cursor({{1.0, 1.0}});
    PotentialList list;
    gatherPotentialSamples(cursor, 0.0, 10.0 * kSec, list);
    gatherPotentialSamples(cursor, 0.0, 10.0 * kSec, list);  // no duplicate of the last sample
    EXPECT_EQ(list.size(), 1u);
}

TEST(PotentialPruning, KeepsTwoSamplesHoweverOld) {
    PotentialList list = {{3.0 * kSec, 3.0}, {2.0 * kSec, 2.0}, {1.0 * kSec, 1.0}};
    prunePotentialSamples(list, 100.0 * kSec);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list.back().potential, 2.0);
    PotentialList recent = {{30.0 * kSec, 3.0}, {20.0 * kSec, 2.0}, {10.0 * kSec, 1.0}};
    prunePotentialSamples(recent, 5.0 * kSec);
    EXPECT_EQ(recent.size(), 3u);
}

TEST(PotentialBins, MoreThanSixtyFourBinsAreCapped) {
    PotentialList list = {{0.5 * kSec, 1.0}};
    std::vector<float> bins(100, 99.0f);
    potentialPerBin(list, 0.0, 1.0 * kSec, 100, bins.data());
    EXPECT_EQ(bins[64], 99.0f);  // nothing written past the 64 bins a spin can have
}

}  // namespace
