// Pure functions of the plot engine: logarithm, tick steps, automatic scales,
// time texts, label formats, rich-text rewriting and the colour maps.
#include "Vuqplot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN stands for a missing value or an undefined range end; several cases below feed it in to
// check that each function still returns something usable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every input at or below 1e-33 maps to -33, including zero, negatives and minus infinity.
// Positive values above that give their base-10 logarithm, so 1000 gives 3 and 0.01 gives -2.
TEST(PlotScales, SafeLogFloorsAtMinus33)
{
    struct Case { double x, expected; };
    const Case cases[] = {{1e-40, -33}, {0, -33}, {-5, -33}, {1e-33, -33}, {1000, 3},
                          {1, 0}, {0.01, -2}, {-kInf, -33}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VuqPlot::SafeLog(c.x), c.expected) << c.x;
}

// Each case gives the data range, the axis type (1 is logarithmic), the expected step and the
// expected axis limits. A linear axis rounds its ends outward to multiples of the step: 0..7 takes
// step 2 and becomes 0..8, and -0.3..1.1 takes step 0.5 and becomes -0.5..1.5.
TEST(PlotScales, YAxisStepAndLimits)
{
    struct Case { double lo, hi; int type; double step, axLo, axHi; };
    const Case cases[] = {
        {0, 7, 0, 2, 0, 8},
        {-0.3, 1.1, 0, 0.5, -0.5, 1.5},
        {0, 1e9, 0, 5e7, 0, 1e9},
        {3, 2000, 1, 500, 3, 2000},          // logarithmic: limits kept
        {-0.3, 0.9, 0, 0.2, -0.4, 1.0},      // rounded down toward minus infinity
        {0, 0.3, 0, 0.05, 0, 0.3},
        {0, kNaN, 0, 5e7, 0, kNaN},          // no ladder value fits NaN
        // Limits that are whole multiples of the step stay, although their
        // quotients carry binary rounding (1.1 / 0.1, 0.3 / 0.05, 0.45 / 0.05).
        {0.6, 1.1, 0, 0.1, 0.6, 1.1},
        {0.3, 0.6, 0, 0.05, 0.3, 0.6},
        {0.2, 0.45, 0, 0.05, 0.2, 0.45},
        {-1.1, -0.6, 0, 0.1, -1.1, -0.6},
        {0.33, 0.58, 0, 0.05, 0.3, 0.6},
        // Ranges finer than the table continue its 1-2-5 steps downward: a near-constant
        // series fills its axis instead of lying on one edge of 4.95 to 5.
        {4.99842, 4.99847, 0, 1e-5, 4.99842, 4.99847},
        {-5.00005, -5, 0, 1e-5, -5.00005, -5},
        {0.001, 0.00100001, 0, 2e-9, 0.001, 0.00100001},
        {1000, 1000.01, 0, 2e-3, 1000, 1000.01},
        {0.1, 0.2, 0, 0.02, 0.1, 0.2},
        // ... but not below a millionth of the values (rounding of single-precision values).
        {5, 5 + 4e-15, 0, 5e-6, 5, 5},
        {30000, 30000.01, 0, 0.05, 30000, 30000.05},
    };
    for (const Case& c : cases) {
        // The outputs start at zero, so the data range, not leftover values, decides the result.
        double lo = 0, hi = 0, step = 0;
        VuqPlot::determineYaxisTicks(c.lo, c.hi, &lo, &hi, &step, c.type);
        EXPECT_DOUBLE_EQ(step, c.step) << c.lo << ".." << c.hi;
        // Limits are compared within a thousandth of the step rather than exactly, because a limit
        // such as 1.1 rebuilt from steps of 0.1 carries binary rounding. For step 1e-5 the
        // tolerance is 1e-8.
        EXPECT_NEAR(lo, c.axLo, 1e-3 * c.step) << c.lo << ".." << c.hi;
        // NaN never compares equal to anything, itself included, so an expected NaN end is checked
        // with isnan instead of EXPECT_NEAR.
        if (std::isnan(c.axHi))
            EXPECT_TRUE(std::isnan(hi));
        else
            EXPECT_NEAR(hi, c.axHi, 1e-3 * c.step) << c.lo << ".." << c.hi;
        // Only linear axes with a numeric upper end are checked here, since every ordering
        // comparison against NaN is false.
        if (c.type == 0 && !std::isnan(c.hi)) {  // the axis covers the data
            EXPECT_LE(lo, c.lo);
            EXPECT_GE(hi, c.hi);
        }
    }
}

TEST(PlotScales, AutoScaleYCountsTicks)
{
    struct Case { double lo, hi; int type; double axLo, axHi; int major, minor; };
    const Case cases[] = {
        {0, 7, 0, 0, 8, 4, 2},
        {0, 0.55, 0, 0, 0.6, 6, 5},
        {0, 25, 0, 0, 25, 5, 5},
        {0, 5.5, 0, 0, 6, 6, 1},
        {0, 1e9, 0, 0, 1e9, 20, 2},     // step 5e7, 20 intervals: two minor
        {0, 50, 0, 0, 50, 5, 5},        // step 10, fewer than 10 intervals: five minor
        {0, 200, 0, 0, 200, 4, 5},      // step 50
        {0.6, 1.1, 0, 0.6, 1.1, 5, 5},  // no empty interval from rounding
        {4.99842, 4.99847, 0, 4.99842, 4.99847, 5, 5},  // step 1e-5
        {-1000.01, -1000, 0, -1000.01, -1000, 5, 5},    // step 0.002
    };
    for (const Case& c : cases) {
        // The counts start at -1, so a count the function never writes cannot match an expected
        // value.
        int major = -1, minor = -1;
        double lo = 0, hi = 0;
        VuqPlot::getAutoScaleY(c.lo, c.hi, &major, &minor, &lo, &hi, c.type);
        EXPECT_NEAR(lo, c.axLo, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(hi, c.axHi, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_EQ(major, c.major) << c.lo << ".." << c.hi;
        EXPECT_EQ(minor, c.minor) << c.lo << ".." << c.hi;
    }
}

// A constant series, a single value, or non-finite ends never give an axis
// that spans nothing (which would divide by zero when the axis is drawn).
TEST(PlotScales, AutoScaleYWidensEmptyRanges)
{
    // The cases include a reversed range (7, 2), spans below double resolution (5 to 5+4e-15) and
    // logarithmic axes with zero or negative ends, which SafeLog floors at -33.
    struct Case { double lo, hi; int type; };
    const Case cases[] = {{0, 0, 0},    {3, 3, 0},       {-2.5, -2.5, 0}, {1e-300, 1e-300, 0},
                          {1e300, 1e300, 0}, {kNaN, kNaN, 0}, {kNaN, 4, 0}, {-kInf, kInf, 0},
                          {5, 5, 1},    {0, 0, 1},       {-1, 0, 1},      {1e-40, 1e-35, 1},
                          {7, 2, 0},    {5, 5 + 4e-15, 0}, {1e-3, 1e-3 + 1e-17, 0}};
    for (const Case& c : cases) {
        int major = 0, minor = 0;
        double lo = 0, hi = 0;
        VuqPlot::getAutoScaleY(c.lo, c.hi, &major, &minor, &lo, &hi, c.type);
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " type " << c.type);
        // ASSERT ends the case here, so the ordering checks below never compare infinities or NaN.
        ASSERT_TRUE(std::isfinite(lo) && std::isfinite(hi));
        EXPECT_LT(lo, hi);
        if (c.type == 1) {
            // After the logarithm the span must still be positive. Because SafeLog never returns
            // less than -33, a 0..0 logarithmic axis must get an upper limit above 1e-33.
            EXPECT_LT(VuqPlot::SafeLog(lo), VuqPlot::SafeLog(hi));
        } else {
            // A linear axis must have at least one major interval for ticks to be drawn.
            EXPECT_GE(major, 1);
            // The axis covers every finite end it was given.
            for (double end : {c.lo, c.hi}) {
                if (std::isfinite(end)) {
                    EXPECT_LE(lo, end);
                    EXPECT_GE(hi, end);
                }
            }
        }
    }
}

// The labels of a linear y axis, top to bottom, as setNumTicksY writes them: the usual digits
// where they show every tick's value, more where a narrow axis far from zero needs them.
TEST(PlotScales, ValueLabelsTellTheTicksApart)
{
    struct Case { double lo, hi; int major; std::vector<const char*> labels; };
    const Case cases[] = {
        {0, 8, 4, {"8", "6", "4", "2", "0"}},
        {1e4, 1e5, 9, {"1e+05", "9e+04", "8e+04", "7e+04", "6e+04", "5e+04", "4e+04", "3e+04", "2e+04", "1e+04"}},
        {4.95, 5, 1, {"5", "4.95"}},
        {4.99841, 4.99848, 7, {"4.99848", "4.99847", "4.99846", "4.99845", "4.99844", "4.99843", "4.99842", "4.99841"}},
        {-5.00006, -4.99999, 7, {"-4.99999", "-5", "-5.00001", "-5.00002", "-5.00003", "-5.00004", "-5.00005", "-5.00006"}},
        // Exponent form would need "3.000035e+04": the plain form is shorter.
        {29999.95, 30000.35, 8,
         {"30000.35", "30000.3", "30000.25", "30000.2", "30000.15", "30000.1", "30000.05", "30000", "29999.95"}},
        {1e4, 6e4, 4, {"60000", "47500", "35000", "22500", "10000"}},  // "5e+04" would stand for 47500
        {0.000999998, 0.001000012, 7,
         {"0.001000012", "0.00100001", "0.001000008", "0.001000006", "0.001000004", "0.001000002", "0.001",
          "0.000999998"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        // useExponentForm proposes a form from the range. tickLabelPrecision may turn it off
        // through the pointer, as in the 30000 case, and returns the digit count used for every
        // label of the axis.
        bool expo = VuqPlot::useExponentForm(c.lo, c.hi);
        const int precision = VuqPlot::tickLabelPrecision(c.lo, c.hi, c.major, &expo);
        ASSERT_EQ(c.labels.size(), static_cast<size_t>(c.major + 1));
        for (int i = 0; i <= c.major; ++i) {
            // Tick values run from hi downward, in the order of the expected labels. For 1e4..6e4
            // with 4 intervals the second value is 6e4 - 12500 = 47500.
            const double value = c.hi - i * (c.hi - c.lo) / c.major;
            EXPECT_EQ(VuqPlot::formatTickLabel(value, expo, false, precision),
                      QString::fromLatin1(c.labels[static_cast<size_t>(i)]));
        }
    }
    // No axis to label: the usual digits.
    bool plain = false, expo = true;
    // A zero-width range yields 6 digits and a zero interval count yields 0. Neither case changes
    // the form flag passed in.
    EXPECT_EQ(VuqPlot::tickLabelPrecision(1, 1, 4, &plain), 6);
    EXPECT_EQ(VuqPlot::tickLabelPrecision(0, 1, 0, &expo), 0);
    EXPECT_FALSE(plain);
    EXPECT_TRUE(expo);
}

// Only the span in seconds decides the step and the minor count. A span of 29 s uses 5 s steps
// while 30 s uses 10 s. From 39600 s (eleven hours) upward, and for a NaN span, the step is 14400
// s with 8 minor.
TEST(PlotScales, TimeAxisSteps)
{
    struct Case { double span, major; int minor; };
    const Case cases[] = {{9, 1, 2},        {10, 5, 5},      {29, 5, 5},     {30, 10, 2},
                          {59, 10, 2},      {60, 30, 6},     {119, 30, 6},   {120, 60, 2},
                          {600, 120, 2},    {900, 300, 10},  {1800, 600, 10}, {3600, 1800, 6},
                          {18000, 3600, 6}, {39599, 3600, 6}, {39600, 14400, 8}, {40000, 14400, 8},
                          {kNaN, 14400, 8}};
    for (const Case& c : cases) {
        double major = 0;
        int minor = 0;
        // The start is fixed at 1000 so that only the span varies between cases.
        VuqPlot::determineXaxisTicks(1000, 1000 + c.span, &major, &minor);
        EXPECT_DOUBLE_EQ(major, c.major) << c.span;
        EXPECT_EQ(minor, c.minor) << c.span;
    }
}

// getAutoScaleX takes either samples (data and size) or requested start and stop times, where -1
// means not given. Requested times are cut down to whole minutes, so 36030.5 becomes 36000 and
// 39630.5 becomes 39600, unless the span is only one minute.
TEST(PlotScales, AutoScaleXRangeFromTimesOrSamples)
{
    const double samples[] = {36030.5, 37000, 38000, 39630.5};
    const double withGaps[] = {kNaN, 36030.5, 39630.5, kNaN};
    const double single[] = {43200.25};
    struct Case {
        const char* what;
        const double* data;
        int size;
        double start, stop;
        double min, max, major;
        int minor;
    };
    const Case cases[] = {
        {"requested times cut to whole minutes", nullptr, -1, 36030.5, 39630.5, 36000, 39600, 1800, 6},
        {"samples used as they are", samples, 4, -1, -1, 36030.5, 39630.5, 1800, 6},
        {"requested span of one minute is not cut", nullptr, -1, 36030.5, 36090.5, 36030.5, 36090.5, 30, 6},
        {"samples without a time are passed over", withGaps, 4, -1, -1, 36030.5, 39630.5, 1800, 6},
        {"a single sample is widened", single, 1, -1, -1, 43199.25, 43201.25, 1, 2},
        {"neither times nor samples: the whole day", nullptr, 0, -1, -1, 0, 86400, 14400, 8},
    };
    for (const Case& c : cases) {
        double major = 0, lo = 0, hi = 0;
        int minor = 0;
        VuqPlot::getAutoScaleX(c.data, c.size, c.start, c.stop, &major, &minor, &lo, &hi);
        EXPECT_DOUBLE_EQ(lo, c.min) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.max) << c.what;
        EXPECT_DOUBLE_EQ(major, c.major) << c.what;
        EXPECT_EQ(minor, c.minor) << c.what;
    }
}

TEST(PlotScales, TimeOfDayTexts)
{
    int h = -1, m = -1, s = -1, ms = -1;
    // 3723004 ms splits as 3600000 (1 h) + 120000 (2 min) + 3000 (3 s) + 4 ms.
    VuqPlot::toTime(3723004, &h, &m, &s, &ms);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(ms, 4);

    struct Case { int ms; const char* text; };
    // Hours do not wrap at 24: 90000000 ms shows as 25:00:00 and 86800000 as 24:06:40.
    // Milliseconds are dropped rather than rounded, so 86399999 shows 23:59:59.
    const Case cases[] = {{3723004, "01:02:03"}, {90000000, "25:00:00"}, {86399999, "23:59:59"},
                          {0, "00:00:00"}, {86800000, "24:06:40"}};
    for (const Case& c : cases)
        EXPECT_EQ(VuqPlot::toTimeString(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(PlotScales, ValueLabelFormats)
{
    struct Expo { double lo, hi; bool expected; };
    // The cases mark the switch points. An upper end of 1e4 turns exponent form on while 9999 does
    // not. Lower ends of 1e-4 and 1e-8 turn it on, while 1.1e-4 and 0.9e-8 do not.
    const Expo expo[] = {{0, 8, false}, {1e4, 1e5, true}, {0, 1e4, true}, {0, 9999, false},
                         {1e-8, 1, true}, {1e-4, 1, true}, {1.1e-4, 1, false}, {0.9e-8, 1, false}};
    for (const Expo& e : expo)
        EXPECT_EQ(VuqPlot::useExponentForm(e.lo, e.hi), e.expected) << e.lo << ".." << e.hi;

    struct Label { double v; bool expo, minor; const char* text; };
    // Minor labels in exponent form carry three decimals, as in "2.000e+04", while a plain minor
    // label such as 0.3 stays short.
    const Label labels[] = {
        {100000, true, false, "1e+05"}, {0.25, false, false, "0.25"}, {1000, false, false, "1000"},
        {20000, true, true, "2.000e+04"}, {0.3, false, true, "0.3"},
        {0.1 + 0.2, false, false, "0.3"},   // rounding noise of a tick position stays out
        {8, false, false, "8"}, {-0.4, false, false, "-0.4"}, {1e-12, true, false, "1e-12"}};
    for (const Label& l : labels)
        EXPECT_EQ(VuqPlot::formatTickLabel(l.v, l.expo, l.minor), QString::fromLatin1(l.text)) << l.v;

    // An explicit precision replaces the usual digits of either form.
    EXPECT_EQ(VuqPlot::formatTickLabel(30000.25, true, false, 6), QStringLiteral("3.000025e+04"));
    EXPECT_EQ(VuqPlot::formatTickLabel(0.0010000025, false, false, 8), QStringLiteral("0.0010000025"));

    // Colour-bar labels use exponent form with no decimals, even for a small whole number such as
    // 6.
    EXPECT_EQ(VuqPlot::formatColourBarLabel(1000), QStringLiteral("1e+03"));
    EXPECT_EQ(VuqPlot::formatColourBarLabel(6), QStringLiteral("6e+00"));
    EXPECT_EQ(VuqPlot::formatColourBarLabel(0.01), QStringLiteral("1e-02"));
}

TEST(PlotScales, RichTextRewriting)
{
    // Flag 1 rewrites only a whole text of the form 1e±NN into a power of ten. One-digit
    // exponents, other mantissas and leading characters are left unchanged. Flag 2 rewrites caret
    // superscripts. Flag 0 changes nothing, and each flag ignores the other's pattern.
    struct Case { const char* in; int process; const char* out; };
    const Case cases[] = {
        {"1e+05", 1, "10<sup>5</sup>"},
        {"1e-05", 1, "10<sup>-5</sup>"},
        {"1e+15", 1, "10<sup>15</sup>"},
        {"1e-12", 1, "10<sup>-12</sup>"},
        {"1e+5", 1, "1e+5"},
        {"2e+05", 1, "2e+05"},
        {"x1e+05", 1, "x1e+05"},
        {"x^2", 2, "x<sup>2</sup>"},
        {"m^-10", 2, "m<sup>-1</sup>0"},
        {"cm^{-2}", 2, "cm<sup>-2</sup>"},
        {"s^3/km^6", 2, "s<sup>3</sup>/km<sup>6</sup>"},
        {"plain", 2, "plain"},
        {"end^", 2, "end<sup></sup>"},
        {"^", 2, "<sup></sup>"},
        {"a^{b^2}", 2, "a<sup>b<sup>2</sup></sup>"},
        {"cm^{-3", 2, "cm^{-3"},                  // no closing brace: left as it is
        {"x^2 cm^{-3", 2, "x<sup>2</sup> cm^{-3"},
        {"x^2", 0, "x^2"},
        {"1e+05", 2, "1e+05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VuqPlot::richTextMarkup(QString::fromLatin1(c.in), c.process), QString::fromLatin1(c.out))
            << c.in << " flag " << c.process;
    }
}

TEST(PlotScales, ColourMaps)
{
    // setColourBarDefinition stores the selected map in this engine, so each call to
    // colourBarDefinition reads whichever map was chosen last.
    VuqPlot engine(100, 100, QString(), -1, false);
    struct Case { int map; double pos, hue, sat, val; };
    // Position 0 is the top and 1 the bottom. Map 0's hue is 0.85 times the position: 0.5 gives
    // 0.425 and 0.999 gives 0.84915. Map 1 holds hue 0.1 up to 0.18, then rises 0.08 per 0.06 of
    // position, and darkens near the bottom (value 0.2 at 0.965).
    const Case cases[] = {
        {0, 0, 0, 1, 1},        {0, 0.5, 0.425, 1, 1},  {0, 0.999, 0.84915, 1, 1},
        {0, 1, -1, 0, 1},       // white: no hue
        {1, 0, 0, 1, 1},        {1, 0.2, 0.1 + 0.08 * (0.02 / 0.06), 1, 1},
        {1, 0.965, 0.815, 1, 0.2}, {1, 0.18, 0.1, 1, 1}, {1, 0.99, 0.85, 1, 0.05},
        {1, 1, -1, 0, 1},
        {0, 1.5, -1, 0, 1},     // beyond the bottom: white
        {0, -0.5, 0, 1, 1},     // beyond the top: the top colour
        {1, -0.5, 0, 1, 1},
        {0, kNaN, -1, 0, 1},
    };
    for (const Case& c : cases) {
        engine.setColourBarDefinition(c.map);
        const QColor col = engine.colourBarDefinition(c.pos);
        SCOPED_TRACE(testing::Message() << "map " << c.map << " position " << c.pos);
        ASSERT_TRUE(col.isValid());
        // A hue of -1 marks an expected colour with no hue. QColor reports -1 for such colours, so
        // only saturation and value are checked.
        if (c.hue >= 0) {
            EXPECT_NEAR(col.hsvHueF(), c.hue, 2e-4);
        }
        EXPECT_NEAR(col.hsvSaturationF(), c.sat, 1e-3);
        EXPECT_NEAR(col.valueF(), c.val, 1e-3);
        EXPECT_NEAR(col.alphaF(), 1.0, 1e-6);
    }
    // Selector 7 gives hue 0.425 at position 0.5, the same as map 0.
    engine.setColourBarDefinition(7);  // any other selector is map 0
    EXPECT_NEAR(engine.colourBarDefinition(0.5).hsvHueF(), 0.425, 2e-4);
}

}  // namespace
