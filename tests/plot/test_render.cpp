// Rendered pages: the pixels that matter (background, frames, ticks, curves and
// their gaps, symbols, legends, colour bar and cells), text mostly by the region
// it covers (the labels and dates under time axes pixel for pixel), and saving
// the image.
#include "Vuqplot.h"
#include "plot_test_support.h"

#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace plottest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A white 800 x 600 page with thin lines, as both plots draw it.
std::unique_ptr<VuqPlot> page(int rows = 1, int cols = 1, int width = 800, int height = 600, bool gui = false,
                              int fontSize = -1)
{
    // The pen widths are set to 1 so that probes a few pixels from an edge or a line can treat
    // everything else as white. The white background is what isWhite and inkIn measure against.
    // The -1 font size is passed as the base font size, as DatesUnderTimeAxes does for its default
    // cases.
    auto e = std::make_unique<VuqPlot>(width, height, QString(), fontSize, gui);
    e->setPlotLineWidth(1);
    e->setCurveLineWidth(1);
    e->setBackgroundColor(Qt::white);
    e->setLayout(rows, cols, QString(), QString());
    return e;
}

// One panel's plot rectangle in page pixels: the left and top edges, then the width and height.
// Fields are doubles because the layout does not round them to whole pixels.
struct Area { double x0, y0, w, h; };
Area area(const VuqPlot& e, int idx)
{
    // The index selects the panel's entries in the four parallel layout vectors. With more than
    // one panel it counts down each column first: in a 2 x 2 layout, 2 and 3 are the second
    // column's top and bottom.
    const size_t i = static_cast<size_t>(idx);
    return {e.plotStartsX[i], e.plotStartsY[i], e.plotWidths[i], e.plotHeights[i]};
}

// Pixel of a data point in a linear panel.
QPointF at(const VuqPlot& e, int idx, double x, double y)
{
    const Area a = area(e, idx);
    const auto& l = e.axisLimits[static_cast<size_t>(idx)];
    // Linear map from data to pixels, with y flipped because pixel rows grow downward. For
    // example, on the default panel (80, 6, 620, 553) with limits 0..10 on both axes, (5, 5) lands
    // at x 80 + 310 = 390 and y 6 + 553 - 276.5 = 282.5.
    return {a.x0 + (x - l[0][0]) * a.w / (l[0][1] - l[0][0]), a.y0 + a.h - (y - l[1][0]) * a.h / (l[1][1] - l[1][0])};
}

// Predicate handed to anyNear: any non-white pixel counts, whatever its hue.
bool coloured(QRgb c) { return !isWhite(c); }

TEST(PlotRender, BackgroundAndFrame)
{
    // Every combination of frame on or off and pen width 1 or 2 is checked, so a wider pen must
    // neither add ink where no frame was asked for nor miss the edges when one was.
    for (bool draw : {true, false}) {
        for (int width : {1, 2}) {
            auto e = page();
            e->setPlotLineWidth(width);
            e->drawFrame(0, 0, draw);
            const QImage& img = *e->plot;
            const Area a = area(*e, 0);  // 80, 6, 620, 553
            SCOPED_TRACE(testing::Message() << "draw " << draw << " width " << width);
            // These are the midpoints of the top, bottom, left and right edges; each must be dark
            // exactly when the frame was drawn.
            for (QPointF p : {QPointF(a.x0 + a.w / 2, a.y0), QPointF(a.x0 + a.w / 2, a.y0 + a.h),
                              QPointF(a.x0, a.y0 + a.h / 2), QPointF(a.x0 + a.w, a.y0 + a.h / 2)})
                EXPECT_EQ(darkNear(img, p.x(), p.y()), draw) << p.x() << "," << p.y();
            // The panel centre, the left and right margins and two page corners stay white within
            // 3 pixels either way.
            for (QPointF p : {QPointF(a.x0 + a.w / 2, a.y0 + a.h / 2), QPointF(40, 300), QPointF(750, 300),
                              QPointF(2, 2), QPointF(797, 597)})
                EXPECT_TRUE(whiteAround(img, p.x(), p.y(), 3)) << p.x() << "," << p.y();
        }
    }
}

TEST(PlotRender, TitleWrittenInItsRegion)
{
    VuqPlot e(800, 600, QString(), -1, false);
    e.setBackgroundColor(Qt::white);
    ASSERT_TRUE(e.setLayout(1, 1, QStringLiteral("Cluster moments"), QString()));
    const QImage& img = *e.plot;
    // Only the top 40 rows are searched. The title must start near x 80, the panel's left edge,
    // and sit within the first 20 rows.
    const QRect box = inkBox(img, QRect(0, 0, 800, 40));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.left(), 80, 2);
    EXPECT_LT(box.top(), 13);
    EXPECT_GT(box.bottom(), 8);
    EXPECT_LT(box.bottom(), 20);
}

TEST(PlotRender, TitleAndSubtitleInTheirRows)
{
    VuqPlot e(800, 600, QString(), -1, false);
    e.setBackgroundColor(Qt::white);
    ASSERT_TRUE(e.setLayout(1, 1, QStringLiteral("HHHH"), QStringLiteral("HHHHHHHH")));
    const QImage& img = *e.plot;
    // Anchors at 46/3 and 92/3: each text straddles its anchor row.
    const QRect title = inkBox(img, QRect(0, 0, 800, 23));
    // Row 23 splits the two anchors, so the title's and the subtitle's ink are measured apart.
    const QRect sub = inkBox(img, QRect(0, 23, 800, 20));
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(sub.isEmpty());
    EXPECT_NEAR(title.left(), 80, 2);
    EXPECT_NEAR(sub.left(), 80, 2);
    EXPECT_LT(title.top(), 15);
    EXPECT_GT(title.bottom(), 15);
    EXPECT_LT(sub.top(), 31);
    EXPECT_GT(sub.bottom(), 30);
    // The same glyph repeated eight times against four: a wider subtitle shows each row holds its
    // own text, whatever the font.
    EXPECT_GT(sub.width(), title.width());
}

TEST(PlotRender, PlainTextAlignment)
{
    struct Case { int alignment; const char* what; };
    // Alignment codes 0 to 3, each paired with where its ink should start relative to the anchor.
    const Case cases[] = {{0, "starts at the anchor"}, {1, "ends at the anchor"}, {2, "centred"}, {3, "one width right"}};
    for (const Case& c : cases) {
        auto e = page();
        const QString text = QStringLiteral("HHHH");
        QSizeF size;
        {
            // The painter lives in its own block so that it is destroyed, and painting on the
            // image ended, before the image is read.
            QPainter painter(e->plot.get());
            // Translating the painter puts the anchor at the page centre (400, 300), so
            // drawRichText receives a zero anchor.
            painter.translate(400, 300);
            size = e->drawRichText(text, e->fontLabels, c.alignment, &painter, 2);
        }
        // The metrics come from the same font and the same paint device as the drawing, so the
        // expected size uses the image's resolution.
        const QRect bound = QFontMetrics(e->fontLabels, e->plot.get()).boundingRect(text);
        // The returned size is 1.1 times the metric box in both directions, exact to rounding.
        EXPECT_NEAR(size.width(), 1.1 * bound.width(), 1e-9) << c.what;
        EXPECT_NEAR(size.height(), 1.1 * bound.height(), 1e-9) << c.what;
        const QRect ink = inkBox(*e->plot, QRect(200, 250, 400, 100));
        ASSERT_FALSE(ink.isEmpty()) << c.what;
        const double tw = bound.width();
        // For example, with a 40-pixel text the ink starts at 400, 360, 380 and 440 for codes 0,
        // 1, 2 and 3. The 3-pixel tolerance below covers the gap between the metric box and the
        // glyphs' ink.
        const double expectedLeft = c.alignment == 0 ? 400 : c.alignment == 1 ? 400 - tw : c.alignment == 2 ? 400 - tw / 2 : 400 + tw;
        EXPECT_NEAR(ink.left(), expectedLeft, 3) << c.what;
        // The anchor lies inside the text's height: the baseline is 0.3 text heights below it.
        EXPECT_LT(ink.top(), 300) << c.what;
        EXPECT_GT(ink.bottom(), 300) << c.what;
    }
}

// Rich text, including a caret with an unclosed brace, is laid out and
// vertically centred on its anchor.
TEST(PlotRender, RichTextIsCentredOnItsAnchor)
{
    // The texts are a closed superscript, one whose brace is never closed, an exponent without
    // braces, and a caret without a brace. None of them may make the layout fail or lose its
    // centring.
    for (const char* text : {"cm^{-3}", "cm^{-3", "1e+05", "A/m^2"}) {
        auto e = page(1, 1, 800, 600, true);
        QSizeF size;
        {
            QPainter painter(e->plot.get());
            painter.translate(400, 300);
            size = e->drawRichText(QString::fromLatin1(text), e->fontLabels, 2, &painter, 2);
        }
        const QRect ink = inkBox(*e->plot, QRect(200, 200, 400, 200));
        ASSERT_FALSE(ink.isEmpty()) << text;
        // The returned size, scaled by 1.1, must be wider than the ink the text actually left.
        EXPECT_GT(size.width(), ink.width()) << text;
        EXPECT_NEAR(ink.center().x(), 400, 4) << text;
        EXPECT_NEAR(ink.center().y(), 300, 6) << text;
    }
}

// A one-panel time-axis page together with that panel's rectangle, built once and probed by
// several tests.
struct TimeAxis {
    std::unique_ptr<VuqPlot> e;
    Area a;
};

// Values flag, plot type and initial date are all set before setNumTicksX, the call that draws the
// ticks and labels in these tests. The x limits run from and to in seconds, the y limits 0..8, and
// majors fall every 1800 seconds with 6 minor steps.
TimeAxis timeAxis(double from, double to, int showValues)
{
    TimeAxis t{page(), {}};
    t.e->showValuesX(0, 0, showValues);
    t.e->setPlotType(0, 0, 1);
    t.e->initialDate = QDate(2026, 12, 14);
    t.e->setPlotAxisLimits(0, 0, from, to, 0, 8);
    t.e->drawFrame(0, 0, true);
    t.e->setNumTicksX(0, 0, 1800, 6);
    // The rectangle is read after the layout so that it matches the panel just drawn.
    t.a = area(*t.e, 0);
    return t;
}

TEST(PlotRender, TimeAxisTicksLabelsAndDate)
{
    // The one-hour span holds majors at 36000, 37800 and 39600. Over 620 pixels, 1800 seconds is
    // 310 pixels, so the majors fall at x0, x0 + 310 and x0 + 620.
    TimeAxis t = timeAxis(36000, 39600, 1);
    const QImage& img = *t.e->plot;
    const Area& a = t.a;
    const double bottom = a.y0 + a.h;
    for (double x : {a.x0, a.x0 + 310, a.x0 + 620}) {
        EXPECT_TRUE(darkNear(img, x, bottom - 5)) << x;      // major tick on the bottom axis
        EXPECT_TRUE(darkNear(img, x, a.y0 + 5)) << x;        // and on the top axis
        EXPECT_GT(inkIn(img, QRect(int(x) - 20, int(bottom) + 5, 40, 16)), 0) << x;  // its label
    }
    // Twelve pixels above the bottom edge is past the end of a major tick.
    EXPECT_TRUE(whiteAround(img, a.x0 + 310, bottom - 12));  // no longer than 8 pixels
    // A minor step is 300 seconds, a sixth of 310 pixels (about 51.7). Its tick is dark 2 pixels
    // from the edge but not 7, so it is shorter than a major.
    const double minor = a.x0 + 310.0 / 6;
    EXPECT_TRUE(darkNear(img, minor, bottom - 2));
    EXPECT_TRUE(whiteAround(img, minor, bottom - 7, 0));
    // The date under the first label only.
    EXPECT_GT(inkIn(img, QRect(int(a.x0) - 30, int(bottom) + 26, 60, 12)), 0);
    // No tick in this span reaches 86400 seconds, so only the first label carries a date.
    EXPECT_EQ(inkIn(img, QRect(int(a.x0) + 280, int(bottom) + 26, 60, 12)), 0);
    EXPECT_EQ(inkIn(img, QRect(int(a.x0) + 590, int(bottom) + 26, 60, 12)), 0);
}

TEST(PlotRender, TimeAxisAcrossMidnightDatesTheNextDay)
{
    // Majors fall at 85000, 86800 and 88600. The middle one is the first at or past 86400, so it
    // carries the next day's date.
    TimeAxis t = timeAxis(85000, 88600, 1);
    const QImage& img = *t.e->plot;
    const double bottom = t.a.y0 + t.a.h;
    EXPECT_GT(inkIn(img, QRect(int(t.a.x0) - 30, int(bottom) + 26, 60, 12)), 0);
    EXPECT_GT(inkIn(img, QRect(int(t.a.x0) + 280, int(bottom) + 26, 60, 12)), 0);  // 24:06:40
    // The last tick is also past midnight, but only the first such tick gets a date.
    EXPECT_EQ(inkIn(img, QRect(int(t.a.x0) + 590, int(bottom) + 26, 60, 12)), 0);
}

// Value labels and dates under linear x axes, pixel for pixel: each label and date is written
// again where the axis rules put it (labels centred 15 pixels under the axis; the date centred
// under the first label, 11 pixels plus a label's height under the axis, the next day's date
// under the first label at or past midnight), on a white page of the same size. The two pages
// must agree everywhere but in the bands along the panel edges where the ticks go.
TEST(PlotRender, DatesUnderTimeAxes)
{
    // One rendering scenario, compared against a page drawn by hand from the axis rules.
    struct Case {
        const char* what;
        QDate day;
        int rows, cols;
        // Indices are linear panel indices counted down each column first, so {1, 3} in a 2 x 2
        // layout are the two lower panels.
        std::vector<int> withValues;  // panels that show values; the others show none
        int type;                     // plot type: 0 numeric, 1 or 2 time
        double from, to, step;
        int fontSize = -1;            // the engine's base font size
    };
    // Cases with a from of 84600 or 86400 put a tick exactly on 86400 and expect it to count as
    // past midnight. Across 79200..86340 the tick at 86400 lies beyond the right edge, so no
    // next-day date appears. A step of 14400 from 85000 gives ticks past two days, yet only one
    // next-day date.
    const Case cases[] = {
        {"one hour", QDate(2026, 1, 5), 1, 1, {0}, 1, 36000, 39600, 1800},
        {"plot type 2", QDate(2026, 1, 5), 1, 1, {0}, 2, 36000, 39600, 1800},
        {"across midnight into the new year", QDate(2026, 12, 31), 1, 1, {0}, 1, 85000, 88600, 1800},
        {"a tick on midnight, leap day next", QDate(2024, 2, 28), 1, 1, {0}, 2, 84600, 88200, 1800},
        {"from midnight of the next day", QDate(2026, 3, 9), 1, 1, {0}, 1, 86400, 90000, 1800},
        {"midnight's tick beyond the right edge", QDate(2026, 3, 9), 1, 1, {0}, 1, 79200, 86340, 1800},
        {"two days on: one next day only", QDate(2026, 3, 9), 1, 1, {0}, 1, 85000, 260000, 14400},
        {"five rows, values under the last", QDate(2026, 7, 1), 5, 1, {4}, 1, 85000, 88600, 1800},
        {"two columns, values under the lower row", QDate(2026, 7, 1), 2, 2, {1, 3}, 1, 85000, 88600, 1800},
        {"numeric axis: values, no date", QDate(2026, 7, 1), 1, 1, {0}, 0, 0, 100, 50},
        {"no values, no date", QDate(2026, 7, 1), 1, 1, {}, 1, 85000, 88600, 1800},
        {"larger font: the date moves down with the labels' height", QDate(2026, 7, 1), 1, 1, {0}, 1, 85000, 88600, 1800, 13},
    };
    // Hours are not wrapped at 24, so 86800 seconds prints as 24:06:40 and 99400 as 27:36:40.
    auto clock = [](double v) {
        const int s = static_cast<int>(v);
        return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    };
    // Zero-padded year, month and day separated by hyphens, the form the engine is expected to
    // write.
    auto date = [](QDate d) { return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = page(c.rows, c.cols, 800, 600, false, c.fontSize);
        const int n = c.rows * c.cols;
        auto showsValues = [&](int i) { return std::find(c.withValues.begin(), c.withValues.end(), i) != c.withValues.end(); };
        // Every panel gets its values flag and plot type before any limits or ticks are set.
        for (int i = 0; i < n; ++i) {
            e->showValuesX(i, -1, showsValues(i) ? 1 : 0);
            e->setPlotType(i, -1, c.type);
        }
        e->initialDate = c.day;
        // With a column of -1 the first argument is the linear panel index. The frame is left off
        // so that only ticks and text leave ink.
        for (int i = 0; i < n; ++i) {
            e->setPlotAxisLimits(i, -1, c.from, c.to, 0, 1);
            e->drawFrame(i, -1, false);
        }
        // Ticks come last, after every panel has its limits, since this call draws the labels and
        // dates being compared.
        for (int i = 0; i < n; ++i)
            e->setNumTicksX(i, -1, c.step, 2);
        const QImage& got = *e->plot;

        QImage want = blankLike(got);
        const QFont font(QStringLiteral("Arial"), c.fontSize > 0 ? c.fontSize : 11);  // the x axis' font, however many rows
        for (int i = 0; i < n; ++i) {
            if (!showsValues(i))
                continue;
            const Area a = area(*e, i);
            const double bottom = a.y0 + a.h;
            QString last;
            // NaN marks "not found yet" for the first tick's x and for the first later tick at or
            // past midnight.
            double dateX = kNaN, nextDayX = kNaN;
            // Ticks run from from in whole steps while they stay at or below to. For 0..100 by 50
            // that gives 0, 50 and 100.
            for (int k = 0; c.from + k * c.step <= c.to; ++k) {
                const double v = c.from + k * c.step;
                const double x = a.x0 + (v - c.from) * a.w / (c.to - c.from);
                // Time axes use the unwrapped clock text and numeric axes use QString::number, so
                // 50 is written as "50".
                last = c.type != 0 ? clock(v) : QString::number(v);
                writeText(&want, last, font, 2, QPointF(x, bottom + 15));
                if (std::isnan(dateX))
                    dateX = x;
                else if (std::isnan(nextDayX) && v >= 86400)
                    nextDayX = x;
            }
            // Numeric axes get labels but never a date.
            if (c.type == 0)
                continue;
            // The date row is measured from the last label's box, every label on a time axis
            // having the same form. For example, a 14-pixel label box puts the date's anchor at
            // bottom + 11 + 15.4.
            const double y = bottom + 11 + 1.1 * QFontMetrics(font, &want).boundingRect(last).height();
            writeText(&want, date(c.day), font, 2, QPointF(dateX, y));
            if (!std::isnan(nextDayX))
                writeText(&want, date(c.day.addDays(1)), font, 2, QPointF(nextDayX, y));
        }
        // The tick bands along the top and bottom edges of every panel are taken as drawn.
        {
            QPainter painter(&want);
            for (int i = 0; i < n; ++i) {
                const Area a = area(*e, i);
                for (double edge : {a.y0, a.y0 + a.h}) {
                    // The band runs from 9 rows above each edge to 10 below it. Copying it from
                    // the engine's page takes the ticks as drawn, so only the text is compared.
                    const QRect band(0, int(edge) - 9, got.width(), 20);
                    painter.drawImage(band.topLeft(), got.copy(band));
                }
            }
        }
        // The case's position in the array names its artefact images, which are saved before the
        // comparison so a failure can be looked at.
        const int index = int(&c - cases);
        got.save(artefactPath(QStringLiteral("dates_%1.png").arg(index)));
        want.save(artefactPath(QStringLiteral("dates_%1_expected.png").arg(index)));
        // The whole page is compared. The message gives the bounding box of all differing pixels.
        const Difference d = difference(got, want, got.rect());
        EXPECT_EQ(d.pixels, 0) << "differences within x " << d.box.left() << ".." << d.box.right() << ", y "
                               << d.box.top() << ".." << d.box.bottom() << " (dates_" << index << ".png)";
    }
}

TEST(PlotRender, AxisWithoutValuesHasTicksOnly)
{
    TimeAxis t = timeAxis(36000, 39600, 0);
    const QImage& img = *t.e->plot;
    const double bottom = t.a.y0 + t.a.h;
    EXPECT_TRUE(darkNear(img, t.a.x0 + 310, bottom - 5));
    // With values switched off the ticks remain, but nothing at all is inked from 3 rows below the
    // axis to the foot of the page.
    EXPECT_EQ(inkIn(img, QRect(0, int(bottom) + 3, 800, 600 - int(bottom) - 3)), 0);
}

TEST(PlotRender, LinearYAxis)
{
    for (bool grid : {false, true}) {
        auto e = page();
        e->setGrid(false, grid);
        // Y runs 0..8 with 4 majors of 2 minors each, so majors fall every h/4 at 8, 6, 4, 2 and 0
        // from the top, and a minor at 7 lies h/8 down.
        e->setPlotAxisLimits(0, 0, 0, 1, 0, 8);
        e->drawFrame(0, 0, true);
        e->setNumTicksY(0, 0, 4, 2);
        const QImage& img = *e->plot;
        const Area a = area(*e, 0);
        for (int i = 0; i <= 4; ++i) {
            const double row = a.y0 + i * a.h / 4;
            SCOPED_TRACE(testing::Message() << "grid " << grid << " row " << row);
            // Major ticks appear on both the left and the right edge, 6 pixels in.
            EXPECT_TRUE(darkNear(img, a.x0 + 6, row));
            EXPECT_TRUE(darkNear(img, a.x0 + a.w - 6, row));
            EXPECT_GT(inkIn(img, QRect(int(a.x0) - 30, int(row) - 6, 27, 12)), 0);  // label left of the axis
            // Grid lines are looked for only at the three inner majors, in a 400-pixel strip well
            // away from the edges and their ticks.
            if (i > 0 && i < 4) {
                EXPECT_EQ(inkIn(img, QRect(int(a.x0 + 100), int(row), 400, 1)) > 0, grid);
            }
        }
        const double minorRow = a.y0 + a.h / 8;
        // The minor tick is inked 2 pixels in but not 7, and it has no label to the left of the
        // axis.
        EXPECT_TRUE(darkNear(img, a.x0 + 2, minorRow));
        EXPECT_TRUE(whiteAround(img, a.x0 + 7, minorRow, 0));
        EXPECT_EQ(inkIn(img, QRect(int(a.x0) - 40, int(minorRow) - 2, 37, 4)), 0);
    }
}

TEST(PlotRender, SecondColumnGetsNoYNumbers)
{
    // With two columns the y numbers go only left of the first column. The gap between the panels
    // stays empty while the second panel still gets its ticks.
    auto e = page(1, 2);
    for (int col : {0, 1}) {
        e->setPlotAxisLimits(0, col, 0, 1, 0, 8);
        e->drawFrame(0, col, true);
        e->setNumTicksY(0, col, 4, 2);
    }
    const QImage& img = *e->plot;
    const Area a0 = area(*e, 0), a1 = area(*e, 1);
    const int row = int(a0.y0 + a0.h / 2);
    EXPECT_GT(inkIn(img, QRect(int(a0.x0) - 20, row - 6, 17, 12)), 0);
    // The strip covers the whole gap between the panels, less 2 pixels at each end to keep off the
    // frames.
    EXPECT_EQ(inkIn(img, QRect(int(a0.x0 + a0.w) + 2, row - 6, int(a1.x0 - a0.x0 - a0.w) - 4, 12)), 0);
    EXPECT_TRUE(darkNear(img, a1.x0 + 6, row));  // ticks all the same
}

TEST(PlotRender, LogarithmicYAxis)
{
    struct Case {
        const char* what;
        double lo, hi;
        std::vector<double> majorTicks, noMajorTicks, labelled, unlabelled;
    };
    // For example, "five decades" runs log 1..5 with majors at 100, 1000 and 1e4. Its limits 10
    // and 1e5 are decades, so they are labelled but not ticked, while 20, 300 and 5000 stay
    // unlabelled. Without a decade inside, the minor values 2, 3, 5 and 9 carry the labels.
    const Case cases[] = {
        {"five decades", 10, 1e5, {100, 1000, 1e4}, {10, 1e5}, {10, 100, 1e4, 1e5}, {20, 300, 5000}},
        {"one decade inside", 1.5, 50, {10}, {}, {2, 10, 20}, {3, 5, 9, 30, 40}},
        {"no decade inside", 1.5, 9.5, {}, {}, {2, 3, 5, 9}, {}},
        {"minor ticks on the limits", 2, 50, {10}, {}, {3, 10, 20}, {4, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = page();
        e->setScaleTypeY(0, 0, 1);
        e->setPlotAxisLimits(0, 0, 0, 1, c.lo, c.hi);
        e->drawFrame(0, 0, false);
        e->setNumTicksY(0, 0, 4, 2);
        const QImage& img = *e->plot;
        const Area a = area(*e, 0);
        const double la = std::log10(c.lo), lb = std::log10(c.hi);
        // Rows are linear in the logarithm. Over 10..1e5, 1000 lies (3 - 1) / 4 of the way up, at
        // y0 + h/2.
        auto row = [&](double v) { return a.y0 + a.h - (std::log10(v) - la) * a.h / (lb - la); };
        for (double v : c.majorTicks)
            EXPECT_TRUE(darkNear(img, a.x0 + 6, row(v))) << v;
        for (double v : c.noMajorTicks)
            EXPECT_TRUE(whiteAround(img, a.x0 + 6, row(v), 0)) << v;
        for (double v : c.labelled)
            EXPECT_GT(inkIn(img, QRect(int(a.x0) - 20, int(row(v)) - 2, 17, 4)), 0) << v;
        for (double v : c.unlabelled)
            EXPECT_EQ(inkIn(img, QRect(int(a.x0) - 60, int(row(v)) - 1, 57, 3)), 0) << v;
        // No tick on either limit, and no label at a limit that is no decade.
        for (double v : {c.lo, c.hi}) {
            EXPECT_TRUE(whiteAround(img, a.x0 + 2, row(v), 0)) << v;
            // A limit whose logarithm is not a whole number, such as 1.5, 9.5 or 50, must carry no
            // label.
            if (std::log10(v) != std::round(std::log10(v))) {
                EXPECT_EQ(inkIn(img, QRect(int(a.x0) - 60, int(row(v)), 57, 1)), 0) << v;
            }
        }
        // Minor ticks between the decades, 4 pixels long.
        for (double m : {3.0, 7.0}) {
            // This gives 3 and 7 times the decade at or below the lower limit: 30 and 70 for
            // 10..1e5, 3 and 7 for 1.5..50. They are checked only when strictly inside the axis.
            const double v = m * std::pow(10.0, std::floor(la));
            if (std::log10(v) > la && std::log10(v) < lb) {
                EXPECT_TRUE(darkNear(img, a.x0 + 2, row(v))) << v;
                EXPECT_TRUE(whiteAround(img, a.x0 + 6, row(v), 0)) << v;
            }
        }
    }
}

TEST(PlotRender, LogarithmicXAxisLabelsUnderThePanel)
{
    auto e = page();
    e->setScaleTypeX(0, 0, 1);
    e->showValuesX(0, 0, 0);  // a logarithmic x axis is labelled whatever this says
    // Limits 1..1000 span three decades, so 10 and 100 fall at one and two thirds of the width,
    // with a tick and a label under the panel.
    e->setPlotAxisLimits(0, 0, 1, 1000, 0, 1);
    e->drawFrame(0, 0, true);
    e->setNumTicksX(0, 0, 1, 1);
    const QImage& img = *e->plot;
    const Area a = area(*e, 0);
    const double bottom = a.y0 + a.h;
    for (double L : {1.0, 2.0}) {
        const double x = a.x0 + L * a.w / 3;
        EXPECT_TRUE(darkNear(img, x, bottom - 6)) << L;
        EXPECT_GT(inkIn(img, QRect(int(x) - 10, int(bottom) + 5, 20, 16)), 0) << L;
    }
}

// Missing values break a curve: nothing joins across them.
TEST(PlotRender, CurveGapAtMissingValues)
{
    // Each marker is a fill or out-of-range value at x = 5 among points otherwise at y = 5. The
    // segments from 4 to 5 and from 5 to 6 must be missing, while the rest of the line stays.
    for (double marker : {-3.4e38, 1e30, -1e30, kNaN, kInf, -kInf}) {
        auto e = page();
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, false);
        std::vector<double> x, y;
        for (int i = 0; i <= 10; ++i) {
            x.push_back(i);
            y.push_back(i == 5 ? marker : 5);
        }
        e->drawCurve(0, 0, Qt::red, 11, x.data(), y.data(), QStringLiteral("n"), 0);
        const QImage& img = *e->plot;
        SCOPED_TRACE(marker);
        for (double xv : {0.5, 2.0, 3.5, 6.5, 9.5}) {
            const QPointF p = at(*e, 0, xv, 5);
            EXPECT_TRUE(anyNear(img, p.x(), p.y(), coloured)) << xv;
        }
        // The probes at 4.2, 5.0 and 5.8 lie inside the two dropped segments and must stay blank.
        for (double xv : {4.2, 5.0, 5.8}) {
            const QPointF p = at(*e, 0, xv, 5);
            EXPECT_TRUE(whiteAround(img, p.x(), p.y(), 2)) << xv;
        }
        // drawCurve records the colour and the name of the curve it drew last.
        EXPECT_EQ(e->myOwnColor, QColor(Qt::red));
        EXPECT_EQ(e->myOwnName, QStringLiteral("n"));
    }
}

// A segment that leaves the panel is cut where it crosses the edge, not bent
// onto the edge; points beyond the range draw nothing along the edges.
TEST(PlotRender, CurveClippedAtThePanelEdge)
{
    auto e = page();
    e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
    e->drawFrame(0, 0, false);
    // This segment rises with slope 2.5 from (2, 5) and crosses the top limit 10 at x = 4.
    const double x[] = {2, 8};
    const double y[] = {5, 20};
    e->drawCurve(0, 0, Qt::blue, 2, x, y, QString(), 0);
    // All three points lie below the y range, so this curve must leave no ink at all, not even
    // along the bottom edge.
    const double below[] = {-5, -6, -7};
    const double xb[] = {1, 5, 9};
    e->drawCurve(0, 0, Qt::blue, 3, xb, below, QString(), 0);
    const QImage& img = *e->plot;
    for (double xv : {2.5, 3.0, 3.9}) {  // on the true line, inside the panel
        const QPointF p = at(*e, 0, xv, 5 + (xv - 2) * 2.5);
        EXPECT_TRUE(anyNear(img, p.x(), p.y(), coloured)) << xv;
    }
    // If the point (8, 20) were pulled down to (8, 10), the line would pass here: 5 + (7 - 2) ×
    // 5/6, about 9.17.
    const QPointF bent = at(*e, 0, 7, 5 + 5 * 5.0 / 6);  // where a bent segment would pass
    EXPECT_TRUE(whiteAround(img, bent.x(), bent.y(), 2));
    const Area a = area(*e, 0);
    // This strip starts at 0.45 of the width, past the crossing at x = 4, where the line has
    // already left the panel.
    EXPECT_EQ(inkIn(img, QRect(int(a.x0 + a.w * 0.45), int(a.y0) - 1, int(a.w * 0.5), 3)), 0);  // top edge
    EXPECT_EQ(inkIn(img, QRect(int(a.x0), int(a.y0 + a.h) - 1, int(a.w), 3)), 0);               // bottom edge
}

// Runs lying exactly on the left, right or top edge are not drawn; runs on
// the bottom edge are. A single point draws no line.
TEST(PlotRender, CurveSegmentsOnTheEdges)
{
    struct Case {
        const char* what;
        std::vector<double> x, y;
        QPointF probe;  // data point on the run
        bool drawn;
    };
    const Case cases[] = {
        {"along the top limit", {2, 8}, {8, 8}, {5, 8}, false},
        {"along the bottom limit", {2, 8}, {0, 0}, {5, 0}, true},
        {"along the left limit", {0, 0}, {2, 6}, {0, 4}, false},
        {"along the right limit", {10, 10}, {2, 6}, {10, 4}, false},
        {"inside", {5, 5}, {2, 6}, {5, 4}, true},
        {"a single point", {5}, {4}, {5, 4}, false},
    };
    for (const Case& c : cases) {
        auto e = page();
        e->setCurveLineWidth(2);  // wide enough to show inside the clip on every edge
        // Exact scales keep a run on an edge on whole pixel rows or columns, so whether it is
        // drawn does not depend on rounding.
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 8);  // 62 and 69.125 pixels per unit: exact
        e->drawFrame(0, 0, false);
        e->drawCurve(0, 0, Qt::red, int(c.x.size()), c.x.data(), c.y.data(), QString(), 0);
        const QPointF p = at(*e, 0, c.probe.x(), c.probe.y());
        SCOPED_TRACE(c.what);
        // Ink anywhere on the page must match whether the run was drawn, so a single point also
        // must not leave a dot.
        EXPECT_EQ(inkIn(*e->plot, QRect(0, 0, 800, 600)) > 0, c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(anyNear(*e->plot, p.x(), p.y(), coloured));
        }
    }
}

// On a logarithmic y axis zero is not a missing value: it lies at the floor
// of the logarithm, far below the axis, so the segments to it run down to the
// bottom edge and the run of zeros itself is cut away.
TEST(PlotRender, CurveZerosOnALogarithmicAxis)
{
    auto e = page();
    e->setScaleTypeY(0, 0, 1);
    // Y runs 1..100, two decades, so 10 sits at mid-height and one decade is h/2 pixels.
    e->setPlotAxisLimits(0, 0, 0, 4, 1, 100);
    e->drawFrame(0, 0, false);
    const double x[] = {1, 1.5, 2.5, 3};
    const double y[] = {10, 0, 0, 10};
    e->drawCurve(0, 0, Qt::blue, 4, x, y, QString(), 0);
    const QImage& img = *e->plot;
    const Area a = area(*e, 0);
    // Pixel column of a data x on the 0..4 x axis.
    auto col = [&](double xv) { return a.x0 + xv * a.w / 4; };
    const double bottom = a.y0 + a.h;
    // From 10 (log 1) toward -33 the line reaches the bottom 1/34 of the way along.
    EXPECT_TRUE(anyNear(img, col(1 + 0.5 / 68), a.y0 + 3 * a.h / 4, coloured, 2));
    EXPECT_TRUE(anyNear(img, col(1 + 0.5 / 34), bottom - 1, coloured, 2));
    // The rising segment from 2.5 back to 10 at x 3 meets the bottom edge at the mirrored place.
    EXPECT_TRUE(anyNear(img, col(3 - 0.5 / 34), bottom - 1, coloured, 2));
    // Between 1.3 and 2.7 lies the run of zeros, and no ink may appear along the bottom edge
    // there.
    EXPECT_EQ(inkIn(img, QRect(int(col(1.3)), int(bottom) - 3, int(col(2.7) - col(1.3)), 6)), 0);
}

TEST(PlotRender, SymbolOnEveryPointFirstIncluded)
{
    // Styles 1 to 6 draw symbols only.
    for (int style = 1; style <= 6; ++style) {
        auto e = page();
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, false);
        const double x[] = {1, 3, 5, 7, 9};
        // The third point is NaN and the fourth, 50, lies above the range, so only points 0, 1 and
        // 4 get a symbol. The first point must not be skipped.
        const double y[] = {5, 5, kNaN, 50, 2};
        e->drawCurve(0, 0, Qt::darkGreen, 5, x, y, QString(), style);
        const QImage& img = *e->plot;
        SCOPED_TRACE(style);
        for (int i : {0, 1, 4}) {
            const QPointF p = at(*e, 0, x[i], y[i]);
            EXPECT_TRUE(anyNear(img, p.x(), p.y(), coloured, 3)) << i;
        }
        const QPointF missing = at(*e, 0, 5, 5);
        EXPECT_TRUE(whiteAround(img, missing.x(), missing.y(), 4));
        const QPointF top = at(*e, 0, 7, 10);  // outside the range: no stamp on the edge
        // Probing 2 pixels below the top edge catches a symbol clamped onto the edge.
        EXPECT_TRUE(whiteAround(img, top.x(), top.y() + 2, 3));
        // Symbols only: nothing between the points.
        const QPointF between = at(*e, 0, 2, 5);
        EXPECT_TRUE(whiteAround(img, between.x(), between.y(), 2));
    }
}

TEST(PlotRender, LineStyles)
{
    struct Case { int style; bool line, gaps; };
    // Style 0 is a solid line; 7 to 10 draw a line that has gaps; 11 and -1 draw no line.
    const Case cases[] = {{0, true, false}, {7, true, true}, {8, true, true}, {9, true, true},
                          {10, true, true}, {11, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        auto e = page();
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, false);
        const double x[] = {1, 9};
        const double y[] = {5, 5};
        e->drawCurve(0, 0, Qt::black, 2, x, y, QString(), c.style);
        const QPointF a = at(*e, 0, 1.5, 5), b = at(*e, 0, 8.5, 5);
        const int row = int(a.y());
        // A 3-row strip along the line, from x 1.5 to 8.5, keeping clear of the end points.
        const QRect span(int(a.x()), row - 1, int(b.x() - a.x()), 3);
        const int ink = inkIn(*e->plot, span);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(ink > 0, c.line);
        int columnsWithInk = 0;
        // A column with no ink in the strip is a gap, so fewer inked columns than the strip is
        // wide means the line is broken.
        for (int px = span.left(); px <= span.right(); ++px)
            if (inkIn(*e->plot, QRect(px, row - 1, 1, 3)) > 0)
                ++columnsWithInk;
        if (c.line) {
            EXPECT_EQ(columnsWithInk < span.width(), c.gaps);
        }
    }
}

// Curves use the curve width; frames and legend samples the plot line width.
TEST(PlotRender, PenWidths)
{
    struct Case { int curve, frame; };
    const Case cases[] = {{1, 3}, {3, 1}, {2, 2}};
    // This counts the non-white pixels in one column between two rows: the vertical thickness of a
    // horizontal line crossing it.
    auto thickness = [](const QImage& img, int x, int yFrom, int yTo) {
        int n = 0;
        for (int y = yFrom; y <= yTo; ++y)
            if (!isWhite(img.pixel(x, y)))
                ++n;
        return n;
    };
    for (const Case& c : cases) {
        auto e = page();
        e->setCurveLineWidth(c.curve);
        e->setPlotLineWidth(c.frame);
        // Location 1 puts the legend inside the panel, its sample starting 15 pixels right of the
        // left edge and about 15 pixels below the top.
        e->setLegendLocation(1);
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, true);
        const double x[] = {1, 9};
        const double y[] = {5, 5};
        e->drawCurve(0, 0, Qt::red, 2, x, y, QString(), 0);
        e->showLegend(0, 0, 0, 0);
        const QImage& img = *e->plot;
        const Area a = area(*e, 0);
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " frame " << c.frame);
        const int row = int(at(*e, 0, 5, 5).y());
        // The curve is horizontal at y = 5, so its thickness in a single column equals the curve
        // pen width.
        EXPECT_EQ(thickness(img, int(at(*e, 0, 5, 5).x()), row - 6, row + 6), c.curve);
        EXPECT_EQ(thickness(img, int(a.x0 + 25), int(a.y0) + 4, int(a.y0) + 20), c.frame);  // legend sample
        EXPECT_EQ(thickness(img, int(a.x0 + a.w / 2), int(a.y0) - 6, int(a.y0) + 6), c.frame);  // top frame
    }
}

TEST(PlotRender, HorizontalLine)
{
    struct Case { double value; bool drawn; };
    // Only a value strictly inside the 0..10 range is drawn; a value on either limit, beyond the
    // range or NaN leaves the page blank.
    const Case cases[] = {{5, true}, {0, false}, {10, false}, {12, false}, {kNaN, false}};
    for (const Case& c : cases) {
        auto e = page();
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, false);
        e->drawLineY(0, 0, Qt::magenta, 0, c.value);
        EXPECT_EQ(inkIn(*e->plot, QRect(0, 0, 800, 600)) > 0, c.drawn) << c.value;
        if (c.drawn) {
            const QPointF p = at(*e, 0, 5, c.value);
            EXPECT_TRUE(anyNear(*e->plot, p.x(), p.y(), coloured));
        }
    }
}

TEST(PlotRender, LegendEntries)
{
    struct Case { int location, num, style; };
    // Each case is a location, an entry number and a style: location 1 inside the panel, 5 and 2
    // to its right; entry 1 one text height lower, entry 2 two. Style 11 has no sample.
    const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {5, 0, 0}, {2, 2, 3}, {1, 0, 11}};
    for (const Case& c : cases) {
        auto e = page();
        e->setLegendLocation(c.location);
        e->setPlotAxisLimits(0, 0, 0, 10, 0, 10);
        e->drawFrame(0, 0, false);
        const double x[] = {0, 1};
        // Since the curve itself leaves no ink, everything found here belongs to the legend.
        const double y[] = {-100, -100};  // below the range: draws nothing
        e->drawCurve(0, 0, Qt::red, 2, x, y, QStringLiteral("Ne"), 0);
        e->showLegend(0, 0, c.num, c.style);
        const QImage& img = *e->plot;
        const Area a = area(*e, 0);
        const double th = QFontMetrics(e->fontLegends, e->plot.get()).boundingRect(QStringLiteral("Ne")).height();
        // Inside the panel the entry starts 15 pixels right of the left edge; otherwise it starts
        // 8 pixels right of the right edge.
        const double ax = c.location == 1 ? a.x0 + 15 : a.x0 + a.w + 8;
        const double ay = a.y0 + 15 + c.num * th;
        // The sample line sits a quarter text height above the text's anchor row.
        const double sy = ay - th / 4;
        SCOPED_TRACE(testing::Message() << "location " << c.location << " entry " << c.num << " style " << c.style);
        const bool sample = c.style != 11;
        EXPECT_EQ(anyNear(img, ax + 10, sy, coloured), sample);
        if (c.style == 0) {
            // A style 0 sample runs about 20 pixels from the anchor, inked near 1 and 19 and blank
            // 3 pixels before it.
            EXPECT_TRUE(anyNear(img, ax + 1, sy, coloured));
            EXPECT_TRUE(anyNear(img, ax + 19, sy, coloured));
            EXPECT_TRUE(whiteAround(img, ax - 3, sy, 1));
        }
        const QRect text = inkBox(img, QRect(int(ax) + 21, int(ay) - 20, 80, 30));
        ASSERT_FALSE(text.isEmpty());
        // The text starts 28 pixels right of the anchor, 8 pixels past the end of the sample.
        EXPECT_NEAR(text.left(), ax + 28, 3);
        // Either test is enough to tell real glyphs from a stray pixel in the box.
        EXPECT_TRUE(isDark(img.pixel(text.center().x(), text.bottom())) || inkIn(img, text) > 5);
    }
}

double hueAt(const QImage& img, double x, double y)
{
    // The hue is a fraction from 0 to 1; Qt gives -1 for white, black and grey.
    return QColor(img.pixel(int(x), int(y))).hsvHueF();
}

TEST(PlotRender, ColourBarColoursTicksAndLabels)
{
    auto e = page();
    e->setPlotAxisLimits(0, 0, 0, 1, 0, 1);
    e->drawFrame(0, 0, true);
    e->drawColourBox(0, 0, 1, 1e5, QStringLiteral("flux (cm^-2)"), -1);
    const QImage& img = *e->plot;
    const Area a = area(*e, 0);
    // The bar starts 20 pixels right of the panel and is 18 pixels wide, with mid its centre
    // column.
    const double bx = a.x0 + a.w + 20, bR = bx + 18, mid = bx + 9;
    for (double f : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        const double y = a.y0 + f * a.h;
        // The hue grows from 0 at the top to 0.85 at the bottom; halfway down it is 0.425.
        EXPECT_NEAR(hueAt(img, mid, y), 0.85 * f, 0.01) << f;
    }
    // The bar's scale 1..1e5 is five decades, linear in the logarithm over the panel's height.
    auto row = [&](double v) { return a.y0 + a.h - std::log10(v) * a.h / 5; };
    for (double v : {10.0, 100.0, 1000.0, 1e4}) {
        // Majors reach 5 pixels into the bar from its right edge; their labels stand right of it.
        EXPECT_TRUE(anyNear(img, bR - 5, row(v), isBlack)) << v;              // major tick
        EXPECT_GT(inkIn(img, QRect(int(bR) + 3, int(row(v)) - 3, 40, 6)), 0) << v;  // label
    }
    for (double v : {2.0, 50.0, 3000.0}) {
        // Minors at 2, 50 and 3000 reach 2 pixels into the bar but not 7, and carry no label.
        EXPECT_TRUE(anyNear(img, bR - 2, row(v), isBlack)) << v;               // minor tick
        EXPECT_FALSE(anyNear(img, bR - 7, row(v), isBlack)) << v;
        EXPECT_EQ(inkIn(img, QRect(int(bR) + 3, int(row(v)) - 1, 40, 3)), 0) << v;  // not labelled
    }
    // The limits are labelled but not ticked.
    EXPECT_GT(inkIn(img, QRect(int(bR) + 3, int(row(1)) - 3, 40, 6)), 0);
    EXPECT_GT(inkIn(img, QRect(int(bR) + 3, int(row(1e5)) - 3, 40, 6)), 0);
    // Three rows below the top limit, no tick stands in the bar.
    EXPECT_FALSE(anyNear(img, bR - 6, row(1e5) + 3, isBlack));
    // The bar's outline: 20 pixels right of the panel, 18 wide.
    const double midRow = a.y0 + a.h / 2;
    EXPECT_TRUE(anyNear(img, bx, midRow, isBlack));
    EXPECT_TRUE(anyNear(img, bR, midRow, isBlack));
    EXPECT_TRUE(whiteAround(img, bx - 3, midRow, 1));
    EXPECT_TRUE(anyNear(img, mid, a.y0, isBlack));
    EXPECT_TRUE(anyNear(img, mid, a.y0 + a.h, isBlack));
    // The label stands between the panel and the bar.
    EXPECT_GT(inkIn(img, QRect(int(a.x0 + a.w) + 3, int(a.y0 + a.h / 2) - 40, 14, 80)), 0);
}

TEST(PlotRender, ColourBarLabelsOfShortScales)
{
    struct Case { double lo, hi; std::vector<double> labelled, unlabelled; };
    // With no decade inside 2..8, every whole value from 3 to 7 is labelled. In 5..50 the labels
    // are 6, 10 and 20, while 7 to 9, 30 and 40 stay bare.
    const Case cases[] = {{2, 8, {3, 4, 5, 6, 7}, {}}, {5, 50, {6, 10, 20}, {7, 8, 9, 30, 40}}};
    for (const Case& c : cases) {
        auto e = page();
        e->setPlotAxisLimits(0, 0, 0, 1, 0, 1);
        e->drawFrame(0, 0, false);
        e->drawColourBox(0, 0, c.lo, c.hi, QString(), -1);
        const QImage& img = *e->plot;
        const Area a = area(*e, 0);
        // The bar's right edge: 20 pixels of gap plus 18 of width past the panel.
        const double bR = a.x0 + a.w + 38;
        const double la = std::log10(c.lo), lb = std::log10(c.hi);
        auto row = [&](double v) { return a.y0 + a.h - (std::log10(v) - la) * a.h / (lb - la); };
        for (double v : c.labelled)
            EXPECT_GT(inkIn(img, QRect(int(bR) + 3, int(row(v)) - 2, 40, 4)), 0) << c.lo << ": " << v;
        for (double v : c.unlabelled)
            EXPECT_EQ(inkIn(img, QRect(int(bR) + 3, int(row(v)) - 1, 40, 3)), 0) << c.lo << ": " << v;
    }
}

TEST(PlotRender, ColourBarOfALowPanelIsFilled)
{
    // A 107-pixel page leaves a 60-pixel plot area.
    auto e = page(1, 1, 800, 107);  // a plot area 60 pixels high
    e->setPlotAxisLimits(0, 0, 0, 1, 0, 1);
    e->drawFrame(0, 0, false);
    const Area a = area(*e, 0);
    ASSERT_NEAR(a.h, 60, 1e-9);
    e->drawColourBox(0, 0, 1, 100, QString(), -1);
    const double mid = a.x0 + a.w + 29;
    // Every row of the bar's centre column inside the outline must be coloured, none left white at
    // this small height.
    for (int y = int(a.y0) + 1; y < int(a.y0 + a.h) - 1; ++y)
        EXPECT_FALSE(isWhite(e->plot->pixel(int(mid), y))) << y;
}

TEST(PlotRender, ColourBarBesideTheLastColumn)
{
    auto e = page(2, 2);
    for (int idx = 0; idx < 4; ++idx) {
        e->setPlotAxisLimits(idx, -1, 0, 1, 0, 1);
        e->drawFrame(idx, -1, true);
    }
    // The last argument makes the bar run beside the second column, from the top of its upper
    // panel to the bottom of its lower one, across the gap between them.
    e->drawColourBox(0, 0, 1, 100, QStringLiteral("c"), 1);
    const QImage& img = *e->plot;
    const Area top = area(*e, 2), bottom = area(*e, 3);  // second column
    const double mid = top.x0 + top.w + 29;
    const double gapRow = (top.y0 + top.h + bottom.y0) / 2;
    EXPECT_FALSE(isWhite(img.pixel(int(mid), int(gapRow))));
    // The top of the bar carries the hue of the highest value, 0.
    EXPECT_NEAR(hueAt(img, mid, top.y0 + 2), 0.0, 0.02);
    EXPECT_TRUE(isWhite(img.pixel(int(mid), int(bottom.y0 + bottom.h) + 3)));
    const Area first = area(*e, 0);
    EXPECT_TRUE(whiteAround(img, first.x0 + first.w + 29, gapRow, 1));  // nothing beside the first column
}

TEST(PlotRender, SpectrogramCells)
{
    struct Case {
        const char* what;
        double z, xb, xe, yb, ye;
        QPointF probe;      // data point inside the cell
        double hue;         // expected hue; -1: left white
    };
    // Each case gives a value on the scale 1..1e4, where hue = 0.85 × (1 - log10 z / 4). So 100
    // gives 0.425 and 1000 gives 0.2125. The minimum, zero, fill, NaN and infinity leave the cell
    // white. Finite values above the maximum take the top hue 0.
    const Case cases[] = {
        {"middle of the scale", 100, 10, 20, 10, 100, {15, 30}, 0.425},
        {"at the scale minimum", 1, 10, 20, 10, 100, {15, 30}, -1},
        {"above the scale maximum", 2e4, 10, 20, 10, 100, {15, 30}, 0.0},
        {"zero", 0, 10, 20, 10, 100, {15, 30}, -1},
        {"fill value", -3.4e38, 10, 20, 10, 100, {15, 30}, -1},
        {"not a number", kNaN, 10, 20, 10, 100, {15, 30}, -1},
        {"infinite", kInf, 10, 20, 10, 100, {15, 30}, -1},
        {"finite and huge: the top colour", 1e35, 10, 20, 10, 100, {15, 30}, 0.0},
        {"energies given high to low", 1000, 20, 10, 100, 10, {15, 30}, 0.85 * 0.25},
    };
    for (const Case& c : cases) {
        auto e = page();
        e->setScaleTypeY(0, 0, 1);
        e->setPlotAxisLimits(0, 0, 0, 100, 1, 1000);
        e->drawFrame(0, 0, false);
        e->drawSpectrogramSlice(0, 0, c.z, c.xb, c.xe, c.yb, c.ye, 1, 1e4);
        const Area a = area(*e, 0);
        const double px = a.x0 + c.probe.x() * a.w / 100;
        // The y axis is 1..1000, three decades; the probe energy 30 falls inside the 10..100 cell.
        const double py = a.y0 + a.h - std::log10(c.probe.y()) * a.h / 3;
        const QColor colour(e->plot->pixel(int(px), int(py)));
        SCOPED_TRACE(c.what);
        if (c.hue < 0) {
            // A white cell means nothing at all may be inked on the page.
            EXPECT_EQ(inkIn(*e->plot, QRect(0, 0, 800, 600)), 0);
        } else {
            EXPECT_NEAR(colour.hsvHueF(), c.hue, 0.01);
            // Fully saturated: the cell is painted with the pure scale colour, not blended with
            // the white page.
            EXPECT_EQ(colour.hsvSaturation(), 255);
            // Edges of the cell to one pixel.
            EXPECT_TRUE(anyNear(*e->plot, a.x0 + 10 * a.w / 100, py, isWhite));
            EXPECT_TRUE(anyNear(*e->plot, a.x0 + 20 * a.w / 100, py, isWhite));
            const double px2 = a.x0 + 15 * a.w / 100;
            for (double v : {10.0, 100.0}) {  // the energy edges, to one pixel
                const double edge = a.y0 + a.h - std::log10(v) * a.h / 3;
                EXPECT_TRUE(anyNear(*e->plot, px2, edge, isWhite)) << v;
                // Two pixels inside each energy edge, above 10 and below 100, must still be
                // coloured.
                EXPECT_FALSE(isWhite(e->plot->pixel(int(px2), int(edge) + (v == 10 ? -2 : 2)))) << v;
            }
        }
    }
}

TEST(PlotRender, SpectrogramCellsStayInsideThePanel)
{
    auto e = page();
    e->setScaleTypeY(0, 0, 1);
    e->setPlotAxisLimits(0, 0, 0, 100, 1, 1000);
    e->drawFrame(0, 0, false);
    const Area a = area(*e, 0);
    // The cell runs from x -50 to 20 and from energy 0.01 to 5000, past the left, bottom and top
    // edges. It must fill the panel's corners yet leave no ink outside.
    e->drawSpectrogramSlice(0, 0, 100, -50, 20, 0.01, 5000, 1, 1e4);  // runs past three edges
    const QImage& img = *e->plot;
    EXPECT_FALSE(isWhite(img.pixel(int(a.x0) + 2, int(a.y0) + 2)));
    EXPECT_FALSE(isWhite(img.pixel(int(a.x0) + 2, int(a.y0 + a.h) - 2)));
    EXPECT_TRUE(whiteAround(img, a.x0 - 4, a.y0 + a.h / 2, 1));
    EXPECT_TRUE(whiteAround(img, a.x0 + 50, a.y0 - 4, 1));
    EXPECT_TRUE(whiteAround(img, a.x0 + 50, a.y0 + a.h + 4, 1));

    auto outside = page();
    outside->setScaleTypeY(0, 0, 1);
    outside->setPlotAxisLimits(0, 0, 0, 100, 1, 1000);
    outside->drawFrame(0, 0, false);
    // Cells wholly outside the axes draw nothing, whether below every energy, above the top or
    // right of the x range.
    outside->drawSpectrogramSlice(0, 0, 100, 10, 20, -100, -100, 1, 1e4);  // below every energy
    outside->drawSpectrogramSlice(0, 0, 100, 10, 20, 2000, 5000, 1, 1e4);  // above the axis
    outside->drawSpectrogramSlice(0, 0, 100, 150, 160, 10, 100, 1, 1e4);   // right of the axis
    EXPECT_EQ(inkIn(*outside->plot, QRect(0, 0, 800, 600)), 0);
}

// The energy table holds at most its fixed number of bins; a longer table is
// cut, and nothing is written past the end.
TEST(PlotRender, EnergyTableIsBounded)
{
    struct Case { int n; int stored; };
    // The table keeps at most 60 bins; a negative count stores none.
    const Case cases[] = {{10, 10}, {60, 60}, {61, 60}, {500, 60}, {-3, 0}, {0, 0}};
    for (const Case& c : cases) {
        auto e = page();
        e->setScaleTypeY(0, 0, 1);
        e->setPlotAxisLimits(0, 0, 0, 100, 1, 1e4);
        e->drawFrame(0, 0, false);
        // The count is clamped at zero so that the vectors are never sized from a negative value.
        const size_t n = static_cast<size_t>(std::max(c.n, 0));
        std::vector<float> lower(n), upper(n), centre(n);
        for (size_t i = 0; i < n; ++i) {
            // Bin centres grow by 10% per bin from 1.5, each bin spanning 5% either side of its
            // centre.
            centre[i] = static_cast<float>(1.5 * std::pow(1.1, double(i)));
            lower[i] = centre[i] * 0.95f;
            upper[i] = centre[i] * 1.05f;
        }
        e->setVandrelEnergyTable(0, 0, c.n, lower.data(), upper.data(), centre.data());
        EXPECT_EQ(e->numEnergyBinVandrel, c.stored) << c.n;
    }
}

TEST(PlotRender, EnergyTableLabelsLinesAndSlices)
{
    auto e = page();
    e->setScaleTypeY(0, 0, 1);
    e->setPlotAxisLimits(0, 0, 0, 100, 1, 1e4);
    e->drawFrame(0, 0, false);
    const Area a = area(*e, 0);
    const float lower[] = {10, 100, 2e5};
    const float upper[] = {20, 300, 3e5};
    const float centre[] = {15, 150, 2.5e5f};
    e->setVandrelEnergyTable(0, 0, 3, lower, upper, centre);
    // Axis 1..1e4 spans four decades.
    auto row = [&](double v) { return a.y0 + a.h - std::log10(v) * a.h / 4; };
    const QImage& img = *e->plot;
    // The table stores each bin edge as a pixel row on the axis, not as an energy.
    EXPECT_NEAR(e->energyLowerVandrel[0], row(10), 1e-3);
    EXPECT_NEAR(e->energyUpperVandrel[1], row(300), 1e-3);
    // Labels stand at the geometric mean of each bin's edges: sqrt(10 × 20), about 14.1, and
    // sqrt(100 × 300), about 173.
    EXPECT_GT(inkIn(img, QRect(int(a.x0) - 40, int(row(std::sqrt(200.0))) - 3, 37, 6)), 0);   // 15.0
    EXPECT_GT(inkIn(img, QRect(int(a.x0) - 60, int(row(std::sqrt(3e4))) - 3, 57, 6)), 0);     // 1.5e+02
    EXPECT_GT(inkIn(img, QRect(int(a.x0 + a.w), int(a.y0), 30, int(a.h))), 0);                 // side texts

    e->drawVandrelEnergyLines(0, 0);
    EXPECT_TRUE(darkNear(*e->plot, a.x0 + a.w / 2, row(10)));
    EXPECT_TRUE(darkNear(*e->plot, a.x0 + a.w / 2, row(300)));

    e->drawVandrelSlice(0, 0, 100, 40, 60, 0, 90, 150, 1, 1e4);  // half the bin, angle 0 at its upper edge
    const double top = row(300), bottom = row(100);
    // One quarter of the way down the bin lies in the coloured half and shows hue 0.425, for 100
    // on 1..1e4. Three quarters of the way down stays white.
    EXPECT_NEAR(QColor(e->plot->pixel(int(a.x0 + a.w / 2), int(top + (bottom - top) * 0.25))).hsvHueF(), 0.425, 0.01);
    EXPECT_TRUE(isWhite(e->plot->pixel(int(a.x0 + a.w / 2), int(top + (bottom - top) * 0.75))));
    const QImage before = *e->plot;
    // A centre of 151 matches no bin in the table, so the image must not change.
    e->drawVandrelSlice(0, 0, 100, 40, 60, 0, 90, 151, 1, 1e4);  // no bin with that centre
    EXPECT_EQ(*e->plot, before);

    auto none = page();
    none->setScaleTypeY(0, 0, 1);
    none->setPlotAxisLimits(0, 0, 0, 100, 1, 1e4);
    none->drawFrame(0, 0, false);
    // Both bins lie above the axis top of 1e4. They are stored, yet no label, text or line is
    // drawn.
    const float lo2[] = {1e5, 2e5};
    const float up2[] = {1.5e5, 3e5};
    const float c2[] = {1.2e5f, 2.5e5f};
    none->setVandrelEnergyTable(0, 0, 2, lo2, up2, c2);
    EXPECT_EQ(none->numEnergyBinVandrel, 2);
    EXPECT_EQ(inkIn(*none->plot, QRect(0, 0, 800, 600)), 0);
}

// Limits that span nothing (or are not numbers) leave the panel empty instead
// of dividing by zero.
TEST(PlotRender, EmptyAxisRangesDrawNothing)
{
    struct Case { const char* what; double xLo, xHi, yLo, yHi; int scaleY; };
    // Each case has limits that span nothing: equal limits, a NaN, or an infinite limit. Curves,
    // symbols, a cell and ticks are then drawn into the panel.
    const Case cases[] = {
        {"equal x limits", 5, 5, 0, 10, 0},
        {"equal y limits", 0, 10, 3, 3, 0},
        {"y limits equal after the logarithm", 0, 10, 0, -1, 1},
        {"x limit not a number", kNaN, 10, 0, 10, 0},
        {"infinite y limit", 0, 10, 0, kInf, 0},
    };
    for (const Case& c : cases) {
        auto e = page();
        e->setScaleTypeY(0, 0, c.scaleY);
        e->setPlotAxisLimits(0, 0, c.xLo, c.xHi, c.yLo, c.yHi);
        e->drawFrame(0, 0, false);
        const double x[] = {0, 5, 10};
        const double y[] = {3, 3, 3};
        e->drawCurve(0, 0, Qt::red, 3, x, y, QString(), 0);
        e->drawCurve(0, 0, Qt::red, 3, x, y, QString(), 3);
        e->drawSpectrogramSlice(0, 0, 100, 1, 2, 1, 2, 1, 1e4);
        e->setNumTicksX(0, 0, 1, 2);  // the ticks of a sound axis stay at the edges
        if (c.scaleY == 1)
            e->setNumTicksY(0, 0, 4, 2);
        const Area a = area(*e, 0);
        // The interior is inset 10 pixels on every side so that edge ticks do not count.
        const QRect interior(int(a.x0) + 10, int(a.y0) + 10, int(a.w) - 20, int(a.h) - 20);
        EXPECT_EQ(inkIn(*e->plot, interior), 0) << c.what;
    }
}

TEST(PlotRender, SaveReportsWhetherTheImageWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto e = page();
    e->drawFrame(0, 0, true);
    struct Case { QString name; bool written; };
    // PNG and BMP names are written, with the suffix in either case. An unknown suffix, no suffix,
    // a missing folder or an empty name each report failure.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("page.png")), true},
        {dir.filePath(QStringLiteral("page.PNG")), true},
        {dir.filePath(QStringLiteral("page.bmp")), true},
        {dir.filePath(QStringLiteral("page.unknownformat")), false},
        {dir.filePath(QStringLiteral("page")), false},
        {dir.filePath(QStringLiteral("no/such/folder/page.png")), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e->saveToFile(c.name), c.written) << qPrintable(c.name);
        // An empty name has no file to look for.
        if (c.name.isEmpty())
            continue;
        EXPECT_EQ(QFile::exists(c.name), c.written) << qPrintable(c.name);
        if (c.written) {
            const QImage back(c.name);
            ASSERT_FALSE(back.isNull());
            // The file is read back and converted to 32-bit RGB, and must then equal the page
            // exactly.
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), *e->plot);
        }
    }
    // A failed save leaves an existing file as it was.
    const QString keep = dir.filePath(QStringLiteral("keep.unknownformat"));
    {
        QFile f(keep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(e->saveToFile(keep));
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

// Two whole pages, kept under the build folder for a look by eye.
TEST(PlotRender, ReferencePages)
{
    {
        VuqPlot e(900, 700, QString(), -1, false);
        e.setPlotLineWidth(1);
        e.setCurveLineWidth(1);
        e.setBackgroundColor(Qt::white);
        // Three rows with a title and a subtitle; only the bottom row shows x values, per the loop
        // below.
        ASSERT_TRUE(e.setLayout(3, 1, QStringLiteral("C1 ORLIX moments"), QStringLiteral("2026-12-14")));
        for (int i = 0; i < 3; ++i)
            e.showValuesX(i, 0, i == 2 ? 1 : 0);
        e.initialDate = QDate(2026, 12, 14);
        e.setLegendLocation(1);
        std::vector<double> t, n, v1, v2;
        for (int i = 0; i < 400; ++i) {
            // 400 samples 9 seconds apart; samples 150 to 169 hold the fill value, so the top
            // curve has a gap.
            t.push_back(36030.5 + i * 9);
            n.push_back(i >= 150 && i < 170 ? -3.4e38 : 5 + 3 * std::sin(i / 30.0));
            v1.push_back(200 * std::cos(i / 50.0));
            v2.push_back(150 * std::sin(i / 40.0) - 50);
        }
        double major = 0, lo = 0, hi = 0;
        int minor = 0;
        // Major step, minor count and x limits come from the time samples; the two -1 arguments
        // give no explicit start or end.
        VuqPlot::getAutoScaleX(t.data(), int(t.size()), -1, -1, &major, &minor, &lo, &hi);
        const char* labels[] = {"N (cm^-3)", "V (km/s)", "T (MK)"};
        for (int p = 0; p < 3; ++p) {
            e.setPlotType(p, 0, 1);
            e.setScaleTypeY(p, 0, 0);
            e.setScaleTypeX(p, 0, 0);
            int nMaj = 0, nMin = 0;
            double yLo = 0, yHi = 0;
            const double dataLo = p == 0 ? 2 : p == 1 ? -200 : 7;
            // The third panel's data has no range at all, so getAutoScaleY must still return
            // usable limits.
            const double dataHi = p == 0 ? 8 : p == 1 ? 200 : 7;  // the third is constant
            VuqPlot::getAutoScaleY(dataLo, dataHi, &nMaj, &nMin, &yLo, &yHi, 0);
            e.setPlotAxisLimits(p, 0, lo, hi, yLo, yHi);
            e.drawFrame(p, 0, true);
            e.setNumTicksY(p, 0, nMaj, nMin);
            e.setNumTicksX(p, 0, major, minor);
            e.setLabelY(p, 0, QString::fromLatin1(labels[p]));
        }
        e.drawCurve(0, 0, Qt::black, int(t.size()), t.data(), n.data(), QStringLiteral("N"), 0);
        e.drawCurve(1, 0, Qt::red, int(t.size()), t.data(), v1.data(), QStringLiteral("x"), 0);
        // Each showLegend call follows the curve it names; drawCurve records the last colour and
        // name drawn.
        e.showLegend(1, 0, 0, 0);
        e.drawCurve(1, 0, Qt::blue, int(t.size()), t.data(), v2.data(), QStringLiteral("y"), 7);
        e.showLegend(1, 0, 1, 7);
        std::vector<double> flat(t.size(), 7.0);
        // Only the first 40 samples are drawn, with symbol style 3.
        e.drawCurve(2, 0, Qt::darkGreen, 40, t.data(), flat.data(), QStringLiteral("T"), 3);
        EXPECT_TRUE(e.saveToFile(artefactPath(QStringLiteral("moments_page.png"))));
    }
    {
        VuqPlot e(900, 500, QString(), -1, false);
        e.setPlotLineWidth(1);
        e.setCurveLineWidth(1);
        e.setBackgroundColor(Qt::white);
        e.initialDate = QDate(2026, 12, 14);
        ASSERT_TRUE(e.setLayout(1, 1, QStringLiteral("C3 spectrogram"), QString()));
        e.setLegendLocation(2);
        e.showValuesX(0, 0, 1);
        e.setPlotType(0, 0, 2);
        e.setScaleTypeY(0, 0, 1);
        e.setScaleTypeX(0, 0, 0);
        double major = 0, lo = 0, hi = 0;
        int minor = 0;
        // Here no samples are given; the span 85000..88600 is passed directly.
        VuqPlot::getAutoScaleX(nullptr, -1, 85000, 88600, &major, &minor, &lo, &hi);
        int nMaj = 0, nMin = 0;
        double yLo = 0, yHi = 0;
        // The final argument 1 asks for limits on a logarithmic axis, matching setScaleTypeY
        // above.
        VuqPlot::getAutoScaleY(10, 30000, &nMaj, &nMin, &yLo, &yHi, 1);
        e.setPlotAxisLimits(0, 0, lo, hi, yLo, yHi);
        e.drawFrame(0, 0, false);
        e.setLabelY(0, 0, QStringLiteral("energy (eV)"));
        e.drawColourBox(0, 0, 1e-3, 1e3, QStringLiteral("Phase space density (s^3/km^6)"), -1);
        // Cells 60 seconds wide, with energies from 8 rising by 1.25 each step. Each value falls
        // off with energy at a rate that varies with time, plus a small time ramp.
        for (double ts = lo; ts < hi; ts += 60)
            for (double en = 8; en < 40000; en *= 1.25) {
                const double z = 1e3 * std::exp(-en / (800 + 400 * std::sin(ts / 500))) + 1e-4 * ts / hi;
                e.drawSpectrogramSlice(0, 0, z, ts, ts + 60, en, en * 1.25, 1e-3, 1e3);
            }
        std::vector<double> px, pa;
        for (double ts = lo; ts <= hi; ts += 30) {
            px.push_back(ts);
            pa.push_back(20 + 10 * std::sin(ts / 300));
        }
        e.drawCurve(0, 0, Qt::black, int(px.size()), px.data(), pa.data(), QString(), 0);
        // Ticks and the frame come after the cells and the curve, so they are painted over them.
        e.setNumTicksY(0, 0, nMaj, nMin);
        e.setNumTicksX(0, 0, major, minor);
        e.drawFrame(0, 0, true);
        EXPECT_TRUE(e.saveToFile(artefactPath(QStringLiteral("spectrogram_page.png"))));
    }
}

}  // namespace
