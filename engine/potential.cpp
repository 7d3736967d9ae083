/*
 * Turns the potential file's samples into one value per azimuth bin of a spin.
 * gatherPotentialSamples moves a forward cursor through the file and adds samples to the front of
 * a deque, so the newest sample is first. prunePotentialSamples trims old samples from the back.
 * For each bin, binPotential averages the valid samples inside it, or else draws a line between
 * the nearest valid samples on either side. potentialPerBin splits the spin into equal bins and
 * returns the mean of the bin values that are valid.
 */
#include "potential.h"

#include <cmath>

#include "interpolate_linear.h"

namespace {
constexpr double kValidBound = 3e38;
constexpr float kFill = -3.4e38f;

// The fill value -3.4E38 has a magnitude above 3e38, so it counts as invalid, the same as any
// other value of that size.
bool valid(double v) { return std::fabs(v) < kValidBound; }
}  // namespace

void gatherPotentialSamples(PotentialCursor& cursor, double windowBegin, double windowEnd,
                            PotentialList& list) {
    while (cursor.hasCurrent()) {
        const double t = cursor.currentTime();
        if (t > windowEnd) return;  // stays current for a later spin
        // Samples before windowBegin are moved past and dropped. They are never added to the list.
        if (t >= windowBegin && t < windowEnd) list.push_front(dtp{t, cursor.currentValue()});
        if (!cursor.advance()) return;
    }
}

// The back of the list holds the oldest sample. At least two samples are always kept, however old,
// so a bin after a gap still has neighbours to interpolate from.
void prunePotentialSamples(PotentialList& list, double windowBegin) {
    while (list.size() > 2 && list.back().datetime < windowBegin) list.pop_back();
}

float binPotential(const PotentialList& list, double b0, double b1) {
    double sum = 0.0;
    int count = 0;
    for (const dtp& s : list) {
        if (s.datetime >= b0 && s.datetime < b1 && valid(s.potential)) {
            sum += s.potential;
            ++count;
        }
    }
    if (count > 0) return static_cast<float>(sum / count);

    // The list is ordered newest first. Searching from the front finds the latest valid sample at
    // or before b0, and searching from the back finds the earliest valid sample at or after b1.
    const dtp* before = nullptr;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->datetime <= b0 && valid(it->potential)) { before = &*it; break; }
    const dtp* after = nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->datetime >= b1 && valid(it->potential)) { after = &*it; break; }
    if (!before || !after) return kFill;
    // The line between the two samples is evaluated at the middle of the bin.
    return static_cast<float>(interpolateLinear(before->datetime, after->datetime, before->potential,
                                                after->potential, (b0 + b1) / 2.0));
}

float potentialPerBin(const PotentialList& list, double spinStart, double spinEnd, int aBins,
                      float* out) {
    // With aBins of zero or less the loop does not run and 0 is returned.
    if (aBins > kPotentialMaxBins) aBins = kPotentialMaxBins;
    float sum = 0.0f;
    int count = 0;
    for (int ia = 0; ia < aBins; ++ia) {
        const double b0 = spinStart + (spinEnd - spinStart) * ia / aBins;
        // The last edge is set to spinEnd itself, so rounding leaves no gap at the end of the
        // spin. Example: start 0, end 1, aBins 4 gives bins [0,0.25), [0.25,0.5), [0.5,0.75),
        // [0.75,1).
        const double b1 = ia + 1 == aBins ? spinEnd : spinStart + (spinEnd - spinStart) * (ia + 1) / aBins;
        out[ia] = binPotential(list, b0, b1);
        if (valid(out[ia])) {
            sum += out[ia];
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}
