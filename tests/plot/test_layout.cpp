// Page layout, panel geometry, panel addressing and the pixel mapping.
#include "Vuqplot.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The origin and size of one panel in page pixels, copied out of the plot's per-panel arrays.
struct Rect { double x0, y0, w, h; };

// Reads the four geometry arrays at the flat panel index (row plus rows times column, as
// PanelAddressing shows). There is no bounds check, so callers pass only indices inside the
// current layout.
Rect geometry(const VuqPlot& e, int idx)
{
    const size_t i = static_cast<size_t>(idx);
    return {e.plotStartsX[i], e.plotStartsY[i], e.plotWidths[i], e.plotHeights[i]};
}

// Sizes move with the base size. Base 14 gives ticks 14, labels and title 16, legends 13, and
// panel title, tick colour and subtitle 15. Base -1 and base 0 both give the default set of 11,
// 13, 10 and 12.
TEST(PlotLayout, FontsFollowTheBaseSize)
{
    struct Case { int base, ticks, labels, legends, panelTitle, ticksColour, subTitle; };
    const Case cases[] = {{-1, 11, 13, 10, 12, 12, 12}, {0, 11, 13, 10, 12, 12, 12}, {14, 14, 16, 13, 15, 15, 15}};
    for (const Case& c : cases) {
        VuqPlot e(200, 100, QStringLiteral("unused"), c.base, false);
        SCOPED_TRACE(c.base);
        EXPECT_EQ(e.fontTicks.pointSize(), c.ticks);
        EXPECT_EQ(e.fontTicksX.pointSize(), c.ticks);
        EXPECT_EQ(e.fontColourBox.pointSize(), c.ticks);
        EXPECT_EQ(e.fontLabels.pointSize(), c.labels);
        EXPECT_EQ(e.fontTitle.pointSize(), c.labels);
        EXPECT_EQ(e.fontLegends.pointSize(), c.legends);
        EXPECT_EQ(e.fontPanelTitle.pointSize(), c.panelTitle);
        EXPECT_EQ(e.fontTicksColour.pointSize(), c.ticksColour);
        EXPECT_EQ(e.fontSubTitle.pointSize(), c.subTitle);
        EXPECT_TRUE(e.fontPanelTitle.bold());
        EXPECT_FALSE(e.fontTicks.bold());
        for (const QFont* f : {&e.fontTicks, &e.fontLabels, &e.fontTitle, &e.fontLegends, &e.fontColourBox,
                               &e.fontPanelTitle, &e.fontTicksColour, &e.fontTicksX, &e.fontSubTitle})
            EXPECT_EQ(f->family(), QStringLiteral("Arial"));
    }
    // Whatever fonts the machine has, the texts come out in Arial's metrics.
    VuqPlot e(200, 100, QString(), -1, false);
    // QFontInfo reports the family that was actually resolved. Liberation Sans is accepted because
    // it is metric-compatible with Arial, so the text widths the layout measures stay the same on
    // machines without Arial.
    const QString real = QFontInfo(e.fontTicks).family();
    EXPECT_TRUE(real == QStringLiteral("Liberation Sans") || real == QStringLiteral("Arial")) << qPrintable(real);
}

TEST(PlotLayout, ConstructionStartValues)
{
    VuqPlot e(640, 480, QString(), -1, true);
    EXPECT_EQ(e.plot->size(), QSize(640, 480));
    // The page has no alpha channel, while the 7 by 7 symbol stamp does, so it can be drawn over
    // the page.
    EXPECT_EQ(e.plot->format(), QImage::Format_RGB32);
    EXPECT_EQ(e.symbolToPlot->size(), QSize(7, 7));
    EXPECT_EQ(e.symbolToPlot->format(), QImage::Format_ARGB32);
    EXPECT_EQ(e.lMarginDef, 80);
    EXPECT_EQ(e.rMarginDef, 85);
    EXPECT_EQ(e.tMarginDef, 6);
    EXPECT_EQ(e.bMarginDef, 6);
    EXPECT_EQ(e.iPlotLineWidth, 2);
    EXPECT_EQ(e.iCurveLineWidth, 2);
    EXPECT_EQ(e.timeStringFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_FALSE(e.layoutDone);
    EXPECT_TRUE(e.useGUI);
    EXPECT_TRUE(e.initialDate.isNull());
    // The first ten value-strip slots start on and the next ten off, so by default only rows 0 to
    // 9 reserve a strip of time values.
    ASSERT_GE(e.showValueX.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(e.showValueX[i], i < 10 ? 1 : 0) << i;
}

// A title reserves 20 pixels and a subtitle 20 more, but only when a title is present. A subtitle
// alone reserves nothing.
TEST(PlotLayout, TitlesReserveSpace)
{
    struct Case { const char* title; const char* sub; int height; };
    const Case cases[] = {{"", "", 0}, {"", "sub only", 0}, {"Title", "", 20}, {"Title", "Sub", 40}};
    for (const Case& c : cases) {
        VuqPlot e(800, 600, QString(), -1, false);
        e.setBackgroundColor(Qt::white);
        ASSERT_TRUE(e.setLayout(1, 1, QString::fromLatin1(c.title), QString::fromLatin1(c.sub)));
        EXPECT_EQ(e.titleHeight, c.height) << c.title << "/" << c.sub;
    }
}

TEST(PlotLayout, PanelGeometry)
{
    struct Case {
        const char* what;
        int rows, cols;
        std::vector<int> values;  // showValuesX per panel index
        int idx;
        Rect expected;
        double cellW, cellH;
    };
    // The height left for three rows: 600 less the 20-pixel title, one 28-pixel value strip and 7,
    // which is 545. Cells are 635 wide (800 - 80 - 85). Panels are 15 narrower and 12 shorter than
    // their cell, and the first panel starts at y = 26 (title 20 plus top margin 6). With strips
    // on all three rows the cell is (600 - 20 - 84 - 7) / 3 = 163, and each later panel moves down
    // by 163 + 28. For example, the second panel starts at 26 + 191 = 217.
    const double h3 = 600.0 - 20 - 28 - 7;
    const Case cases[] = {
        {"last row with values, first", 3, 1, {0, 0, 1}, 0, {80, 26, 620, h3 / 3 - 12}, 635, h3 / 3},
        {"last row with values, second", 3, 1, {0, 0, 1}, 1, {80, 26 + h3 / 3, 620, h3 / 3 - 12}, 635, h3 / 3},
        {"last row with values, third", 3, 1, {0, 0, 1}, 2, {80, 26 + 2 * h3 / 3, 620, h3 / 3 - 12}, 635, h3 / 3},
        {"all rows with values, second", 3, 1, {1, 1, 1}, 1, {80, 217, 620, 151}, 635, 163},
        {"all rows with values, third", 3, 1, {1, 1, 1}, 2, {80, 408, 620, 151}, 635, 163},
        {"two columns, second column", 2, 2, {0, 1, 0, 1}, 3, {80 + 317.5, 26 + 272.5, 302.5, 260.5}, 317.5, 272.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VuqPlot e(800, 600, QString(), -1, false);
        e.setBackgroundColor(Qt::white);
        ASSERT_TRUE(e.setLayout(c.rows, c.cols, QStringLiteral("Title"), QString()));
        for (size_t i = 0; i < c.values.size(); ++i)
            e.showValuesX(static_cast<int>(i), -1, c.values[i]);
        e.drawFrame(c.idx, -1, false);
        EXPECT_NEAR(e.widthSubPlot, c.cellW, 1e-9);
        EXPECT_NEAR(e.heightSubPlot, c.cellH, 1e-9);
        const Rect r = geometry(e, c.idx);
        EXPECT_NEAR(r.x0, c.expected.x0, 1e-9);
        EXPECT_NEAR(r.y0, c.expected.y0, 1e-9);
        EXPECT_NEAR(r.w, c.expected.w, 1e-9);
        EXPECT_NEAR(r.h, c.expected.h, 1e-9);
        // The integer sizes are the floating panel sizes truncated. For example, h3 / 3 - 12 ≈
        // 169.67 gives 169.
        EXPECT_EQ(e.iPlotWidth, static_cast<int>(c.expected.w));
        EXPECT_EQ(e.iPlotHeight, static_cast<int>(c.expected.h));
    }
}

// From five rows on, the tick, label and legend fonts shrink by a factor, for example 11 × 0.925 =
// 10.175 points at five rows. From seven rows the top and bottom margins drop from 6 to 3. The x
// tick font keeps 11 points.
TEST(PlotLayout, ManyRowsScaleFontsAndMargins)
{
    struct Case { int rows; double factor, margin; };
    const Case cases[] = {{4, 1.0, 6}, {5, 0.925, 6}, {7, 0.895, 3}, {10, 0.85, 3}};
    for (const Case& c : cases) {
        VuqPlot e(800, 1200, QString(), -1, false);
        ASSERT_TRUE(e.setLayout(c.rows, 1, QString(), QString()));
        SCOPED_TRACE(c.rows);
        EXPECT_NEAR(e.fontTicks.pointSizeF(), 11 * c.factor, 1e-9);
        EXPECT_NEAR(e.fontLabels.pointSizeF(), 13 * c.factor, 1e-9);
        EXPECT_NEAR(e.fontLegends.pointSizeF(), 10 * c.factor, 1e-9);
        EXPECT_EQ(e.fontTicksX.pointSizeF(), 11);
        EXPECT_EQ(e.tMarginDef, c.margin);
        EXPECT_EQ(e.bMarginDef, c.margin);
    }
}

// More panels than the default slots: storage grows with the layout, and the
// rows past the tenth have no value strip unless asked.
TEST(PlotLayout, LargeLayoutsUseTheirOwnSlots)
{
    // Thirty rows by two columns is 60 panels, three times the 20 default slots. Row 29 of column
    // 1 is flat index 29 + 30 = 59.
    VuqPlot e(800, 3000, QString(), -1, false);
    ASSERT_TRUE(e.setLayout(30, 2, QString(), QString()));
    ASSERT_GE(e.plotWidths.size(), 60u);
    e.showValuesX(29, 0, 1);
    e.drawFrame(29, 1, true);
    e.setPlotAxisLimits(29, 1, 0, 1, 0, 1);
    // Eleven strips are counted: the ten default rows plus row 29. This gives (3000 - 308 - 7) /
    // 30 = 89.5. The y of row 29 is then 29 × 89.5 + 3 (top margin at seven or more rows) + 10 ×
    // 28 = 2878.5.
    const double cellH = (3000.0 - 11 * 28 - 7) / 30;
    EXPECT_NEAR(e.heightSubPlot, cellH, 1e-9);
    const Rect r = geometry(e, 29 + 30 * 1);
    EXPECT_NEAR(r.y0, 29 * cellH + 3 + 10 * 28, 1e-9);
    EXPECT_NEAR(r.x0, 80 + (800.0 - 165) / 2, 1e-9);
    // Slot 59 holds the x maximum 1 that was set through row 29 and column 1.
    EXPECT_EQ(e.axisLimits[59][0][1], 1);
}

TEST(PlotLayout, RefusedLayoutsChangeNothing)
{
    struct Case { int rows, cols; };
    // The refused cases are non-positive counts, more than 10000 rows, 40000 panels, and a product
    // of 2^30 by 2^30 that does not fit an int. Each refusal keeps the earlier 2 by 1 layout and
    // reserves no space for the refused title "T".
    const Case cases[] = {{0, 1}, {1, 0}, {-3, 2}, {2, -1}, {10001, 1}, {200, 200}, {1 << 30, 1 << 30}};
    for (const Case& c : cases) {
        VuqPlot e(800, 600, QString(), -1, false);
        ASSERT_TRUE(e.setLayout(2, 1, QString(), QString()));
        EXPECT_FALSE(e.setLayout(c.rows, c.cols, QStringLiteral("T"), QString())) << c.rows << "x" << c.cols;
        EXPECT_EQ(e.numRows, 2);
        EXPECT_EQ(e.numCols, 1);
        EXPECT_EQ(e.titleHeight, 0);
    }
}

// Calls that name a panel outside the layout do nothing and read nothing.
TEST(PlotLayout, PanelsOutsideTheLayoutAreIgnored)
{
    VuqPlot e(400, 300, QString(), -1, false);
    e.setBackgroundColor(Qt::white);
    // Drawing a frame before any layout sets no layout.
    e.drawFrame(0, 0, true);  // before any layout
    EXPECT_FALSE(e.layoutDone);
    ASSERT_TRUE(e.setLayout(3, 1, QString(), QString()));
    const QImage before = *e.plot;
    const double x[] = {0, 1};
    const double y[] = {0, 1};
    // Index 3 is one past the three rows; -1 and -7 are negative flat indices. Column 5 is also
    // outside the single column.
    for (int idx : {3, 100, -1, -7}) {
        e.drawFrame(idx, -1, true);
        e.drawFrame(idx, 0, true);
        e.setPlotAxisLimits(idx, 5, 0, 1, 0, 1);
        e.setNumTicksX(idx, -1, 1, 2);
        e.setNumTicksY(idx, -1, 2, 2);
        e.drawCurve(idx, -1, Qt::red, 2, x, y, QString(), 0);
        e.drawColourBox(idx, -1, 1, 10, QStringLiteral("c"), idx);
        e.drawSpectrogramSlice(idx, -1, 5, 0, 1, 0, 1, 1, 10);
        EXPECT_TRUE(std::isnan(e.getValueFromPositionX(idx, 7, 10)));
    }
    // The page is unchanged pixel for pixel from the snapshot taken right after the layout.
    EXPECT_EQ(*e.plot, before);
}

// The first frame drawn fixes the cell heights. Value strips asked for afterwards move no panel.
TEST(PlotLayout, FirstFrameFixesTheCells)
{
    VuqPlot e(800, 600, QString(), -1, false);
    ASSERT_TRUE(e.setLayout(3, 1, QString(), QString()));
    for (int i = 0; i < 3; ++i)
        e.showValuesX(i, 0, 0);
    e.drawFrame(1, 0, false);
    const double cellH = e.heightSubPlot;
    const Rect first = geometry(e, 1);
    e.showValuesX(0, 0, 1);  // too late to reserve a strip
    e.drawFrame(1, 0, true);
    e.drawFrame(2, 0, true);
    EXPECT_EQ(e.heightSubPlot, cellH);
    const Rect again = geometry(e, 1);
    EXPECT_EQ(again.y0, first.y0);
    EXPECT_EQ(again.h, first.h);
    // With no title, a top margin of 6 and no strips, row 2 starts two whole cells below the
    // margin.
    EXPECT_NEAR(geometry(e, 2).y0, 6 + 2 * cellH, 1e-9);
}

// A column of -1 means the row argument is already a flat index. In the 3 by 2 layout, (2, 1) is 2
// + 3 × 1 = 5, and flat index 4 is column 1, row 1. A selector of 1 returns the column; any other
// value (0 or 7) returns the row.
TEST(PlotLayout, PanelAddressing)
{
    VuqPlot e(800, 600, QString(), -1, false);
    ASSERT_TRUE(e.setLayout(3, 2, QString(), QString()));
    struct Case { int row, col, index, column, rowBack; };
    const Case cases[] = {{2, 1, 5, 1, 2}, {4, -1, 4, 1, 1}, {5, -1, 5, 1, 2}, {0, 0, 0, 0, 0}, {1, -1, 1, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(e.indexPosition(c.row, c.col), c.index) << c.row << "," << c.col;
        EXPECT_EQ(e.indexPositionReturn(c.row, c.col, 1), c.column) << c.row << "," << c.col;
        EXPECT_EQ(e.indexPositionReturn(c.row, c.col, 0), c.rowBack) << c.row << "," << c.col;
        EXPECT_EQ(e.indexPositionReturn(c.row, c.col, 7), c.rowBack) << c.row << "," << c.col;
    }
}

// For both scale types, the value of a pixel is linear between the limits. The middle of x gives
// (10 + 1000) / 2 = 505. Y counts down from the top, so the top pixel gives 100, the bottom gives
// 1 and the middle gives 50.5.
TEST(PlotLayout, PixelToValueIsLinearOnEveryScale)
{
    for (int scale : {0, 1}) {
        VuqPlot e(800, 600, QString(), -1, false);
        ASSERT_TRUE(e.setLayout(1, 1, QString(), QString()));
        e.setScaleTypeX(0, 0, scale);
        e.setScaleTypeY(0, 0, scale);
        e.setPlotAxisLimits(0, 0, 10, 1000, 1, 100);
        e.drawFrame(0, 0, false);
        const Rect r = geometry(e, 0);
        SCOPED_TRACE(scale);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionX(0, 0, r.x0), 10);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionX(0, 0, r.x0 + r.w), 1000);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionX(0, 0, r.x0 + r.w / 2), 505);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionY(0, 0, r.y0), 100);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionY(0, 0, r.y0 + r.h), 1);
        EXPECT_DOUBLE_EQ(e.getValueFromPositionY(0, 0, r.y0 + r.h / 2), 50.5);
    }
}

// Counts every message that is neither debug nor info, that is warnings, critical and fatal
// messages. It is reset before each page size is tried.
int g_warnings = 0;
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++g_warnings;
}

// A page without pixels goes through a whole drawing sequence quietly, and
// is never saved.
TEST(PlotLayout, EmptyPageDrawsNothing)
{
    // Zero and negative sizes give a page without pixels.
    for (QSize size : {QSize(0, 0), QSize(-5, 10), QSize(10, -1)}) {
        g_warnings = 0;
        // The handler stays installed until after the inner block closes, so messages from the
        // plot's destructor are counted too. The previous handler is restored before the check.
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        {
            VuqPlot e(size.width(), size.height(), QString(), -1, false);
            e.setBackgroundColor(Qt::white);
            EXPECT_TRUE(e.setLayout(2, 1, QStringLiteral("T"), QStringLiteral("S")));
            e.setPlotAxisLimits(0, 0, 0, 10, 1, 100);
            e.setScaleTypeY(0, 0, 1);
            e.drawFrame(0, 0, true);
            e.setNumTicksX(0, 0, 1, 2);
            e.setNumTicksY(0, 0, 4, 2);
            e.setLabelY(0, 0, QStringLiteral("y"));
            e.setLabelX(0, 0, QStringLiteral("x"));
            e.drawPlotTitle(0, 0, QStringLiteral("p"));
            const double x[] = {1, 2};
            const double y[] = {3, 4};
            e.drawCurve(0, 0, Qt::red, 2, x, y, QStringLiteral("c"), 1);
            e.showLegend(0, 0, 0, 1);
            e.drawLineY(0, 0, Qt::red, 0, 10);
            e.drawColourBox(0, 0, 1, 10, QStringLiteral("b"), -1);
            e.drawSpectrogramSlice(0, 0, 5, 1, 2, 3, 4, 1, 10);
            // A page without pixels is never written to disk, and saving reports failure.
            EXPECT_FALSE(e.saveToFile(QStringLiteral("/tmp/never-written.png")));
        }
        qInstallMessageHandler(previous);
        EXPECT_EQ(g_warnings, 0) << size.width() << "x" << size.height();
    }
}

TEST(PlotLayout, AxisLimitsAreStoredTwice)
{
    VuqPlot e(800, 600, QString(), -1, false);
    ASSERT_TRUE(e.setLayout(2, 1, QString(), QString()));
    e.setPlotAxisLimits(1, 0, 1, 2, 3, 4);
    // The pair is laid out as {{x minimum, x maximum}, {y minimum, y maximum}}. Both the drawing
    // limits and the tick limits receive the same values.
    const VuqPlot::AxisPair expected{{{1, 2}, {3, 4}}};
    EXPECT_EQ(e.axisLimits[1], expected);
    EXPECT_EQ(e.axisLimitsTicks[1], expected);
}

}  // namespace
