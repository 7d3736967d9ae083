#pragma once
// Spacecraft potential per azimuth bin: the samples of the potential file around a spin are kept
// in a short list (newest first) and each azimuth bin gets the mean of its samples, or the straight
// line between the nearest valid samples on both sides of it.
#include <deque>

#include "vodozirizora_zud.h"

inline constexpr double kPotentialWindowMargin = 8.0 / 86400.0;  // 8 s in days
inline constexpr int kPotentialMaxBins = 64;  // azimuth bins one spin can have

// Forward-only access to the potential file's samples.
class PotentialCursor {
public:
    virtual ~PotentialCursor() = default;
    // False once the file has no current sample any more.
    virtual bool hasCurrent() const = 0;
    // Time (decimal days) and value of the current sample; -3.4E38 for a fill or unreadable value.
    virtual double currentTime() = 0;
    virtual double currentValue() = 0;
    // Moves to the next sample; false when there is none.
    virtual bool advance() = 0;
};

using PotentialList = std::deque<dtp>;

// Adds the samples with windowBegin <= t < windowEnd to the front of `list`; stops at the first
// sample later than windowEnd, which stays current for a later window.
void gatherPotentialSamples(PotentialCursor& cursor, double windowBegin, double windowEnd,
                            PotentialList& list);
// Drops the oldest samples earlier than windowBegin while more than two remain.
void prunePotentialSamples(PotentialList& list, double windowBegin);
// Value of one azimuth bin [b0, b1): the mean of its valid samples, else interpolated between the
// nearest valid samples before and after it, else -3.4E38.
float binPotential(const PotentialList& list, double b0, double b1);
// Fills out[0..aBins-1] for the bins of a spin (edge i = start + (end - start) * i / aBins) and
// returns the mean of the valid bin values (0 when none is valid). aBins above kPotentialMaxBins is taken as that.
float potentialPerBin(const PotentialList& list, double spinStart, double spinEnd, int aBins,
                      float* out);
