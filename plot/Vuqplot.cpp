/*
 * Renders a page of one or more plot panels into an in-memory image and saves it to a file.
 * setLayout sets the panel grid and draws the page title. drawFrame then works out each panel's
 * pixel rectangle and stores it in per-panel vectors indexed column by column (row + numRows *
 * column), which panelAt reads back for every later drawing call. setPlotAxisLimits gives each
 * panel its value ranges, and the tick, curve, colour-bar and spectrogram routines map values into
 * the panel's pixels through those ranges. Some calls depend on earlier ones: showLegend reuses
 * the colour and name left by the last drawCurve, and drawVandrelSlice reads the energy rows that
 * setVandrelEnergyTable stored.
 */
#include "Vuqplot.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// No tick loop runs more often than this; larger counts draw nothing.
constexpr double kMaxTicks = 100000;
// Value ranges are kept inside this magnitude so that widening and rounding stay finite.
constexpr double kMaxRange = 1e300;
// The finest y step, relative to the magnitude of the values: about ten units in the last
// place of a single-precision value; finer steps would only show rounding.
constexpr double kFinestRelativeStep = 1e-6;

// Double to int, truncated toward zero, saturating, NaN giving 0.
int truncToInt(double v)
{
    // A NaN compares false against both limits below, so it must be caught first; otherwise it
    // would reach the cast, which is undefined for values an int cannot hold.
    if (std::isnan(v))
        return 0;
    // The comparisons are done in double, so any value outside the int range saturates instead of
    // reaching the cast.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// A sample is missing when either coordinate is NaN or infinite, or when the magnitude of y
// reaches VuqPlot::kMissingThreshold; drawCurve leaves such samples out and breaks its lines at
// them.
bool isMissing(double x, double y)
{
    return !std::isfinite(x) || !std::isfinite(y) || std::fabs(y) >= VuqPlot::kMissingThreshold;
}

// The texts are written in "Arial"; Liberation Sans has the same metrics and is
// registered so that the page does not depend on which fonts a machine has.
void ensureArialAvailable()
{
    // The mutex and flag make the registration run once per process, even when plots are built on
    // several threads.
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard<std::mutex> lock(mutex);
    // The flag is set only after this check, so a plot built before a QGuiApplication exists
    // registers nothing, and a later construction tries again.
    if (done || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    // Set before the files are loaded, so a partial registration is not retried.
    done = true;
    const QString dir = QStringLiteral("/usr/share/fonts/truetype/liberation/");
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                             "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}) {
        const QString path = dir + QLatin1String(file);
        // Files that are absent are skipped; the substitution below is still inserted.
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    // Any later request for "Arial" that the font database cannot meet falls back to Liberation
    // Sans.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

// Style codes 7 to 10 give the four dashed patterns. Every other code, including the symbol codes
// 1 to 6, gives a solid line; for example, penOfStyle(c, 2, 8) is a 2-pixel dotted pen.
QPen penOfStyle(const QColor& colour, int width, int styleCode)
{
    QPen pen(colour);
    pen.setWidth(width);
    switch (styleCode) {
    case 7: pen.setStyle(Qt::DashLine); break;
    case 8: pen.setStyle(Qt::DotLine); break;
    case 9: pen.setStyle(Qt::DashDotLine); break;
    case 10: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

// Codes 0 and 7 to 10 join the samples with lines, and 1 to 6 draw a symbol at each sample.
// drawCurve and showLegend draw nothing for any other code.
bool isLineStyle(int code) { return code == 0 || (code >= 7 && code <= 10); }
bool isSymbolStyle(int code) { return code >= 1 && code <= 6; }

// Cuts the segment (ax, ay)-(bx, by) to the window [x0, x1] x [y0, y1]
// (Liang-Barsky). Returns false when no part of it lies inside.
bool clipSegment(double& ax, double& ay, double& bx, double& by, double x0, double x1, double y0,
                 double y1)
{
    // Each point of the segment is a + t * (b - a) for t in [0, 1], and [t0, t1] is narrowed to
    // the part inside the window.
    const double dx = bx - ax;
    const double dy = by - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    // One term pair for each window side, in order: left, right, bottom, top. Example: (-1, 0)-(1,
    // 0) against [0, 2] x [-1, 1] gives r = 0.5 for the left side, so t0 = 0.5 and the kept part
    // is (0, 0)-(1, 0).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this side: it lies wholly outside when q is negative;
        // otherwise this side does not constrain it.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        // A negative p means the segment enters through this side, which can raise t0; a positive
        // p means it leaves, which can lower t1. Once t0 passes t1, nothing is left inside.
        if (p[k] < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // Both new ends are computed from the original start before anything is written back, because
    // writing ax first would move the base that the far end is measured from.
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    const double nbx = ax + t1 * dx, nby = ay + t1 * dy;
    ax = nax;
    ay = nay;
    bx = nbx;
    by = nby;
    return true;
}

// The smallest 1-2-5 step (1, 2 or 5 times a power of ten) that is at least `x`, for
// 0 < x < `coarsest`; `coarsest` itself when none below it is.
double finerStep(double x, double coarsest)
{
    // Zero, negative, NaN and infinite inputs all fall back to the coarsest step.
    if (!(x > 0) || !std::isfinite(x))
        return coarsest;
    // Example: x = 0.003 gives e = -3 and scale = 1000. The candidates are 0.001, 0.002 and then
    // 0.005, the first that is not below x, so 0.005 is returned when it is below `coarsest`.
    const double e = std::floor(std::log10(x));
    // Dividing by an exact power of ten keeps steps such as 0.01 at their nearest double.
    const double scale = std::pow(10.0, -e);
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        const double v = m / scale;
        // The relative slack lets an x that is already a step but carries binary rounding (0.02
        // computed as slightly more) keep that step instead of moving to the next one.
        if (x <= v * (1 + 1e-12))
            return v < coarsest ? v : coarsest;
    }
    return coarsest;
}

// Adjacent value labels read back to within this share of a major step.
constexpr double kLabelTolerance = 1e-3;

}  // namespace

// ---------------------------------------------------------------------------
// Construction, layout and frames

VuqPlot::VuqPlot(int imageWidth, int imageHeight, QString /*pageTitle*/, int defaultFontSize, bool gui)
    : imageWidthPlot(imageWidth), imageHeightPlot(imageHeight), useGUI(gui)
{
    // Arial has to be substituted before the QFont objects below are built.
    ensureArialAvailable();
    // An empty memo: the key of every slot is a NaN pattern whose logarithm is NaN as stored.
    logMemo.fill(LogMemo{~quint64(0), std::numeric_limits<double>::quiet_NaN()});
    // Negative sizes become 0, which gives a null image; drawable() then refuses every drawing
    // call, and saveToFile refuses to write.
    plot = std::make_unique<QImage>(std::max(imageWidth, 0), std::max(imageHeight, 0),
                                    QImage::Format_RGB32);
    // Slots for the default panels exist from the start, so setters called before setLayout have
    // somewhere to write.
    ensurePanelSlots(kDefaultPanels);
    // The first ten slots start with their x values shown; drawFrame counts one value strip per
    // row from these flags.
    for (int i = 0; i < 10; ++i)
        showValueX[static_cast<size_t>(i)] = 1;

    // A non-positive size falls back to 11 points; each font below is sized relative to this base.
    const int s = defaultFontSize > 0 ? defaultFontSize : 11;
    auto font = [](int size, bool bold) {
        QFont f(QStringLiteral("Arial"));
        // The legend font is one point below the base, so a base of 1 would ask for 0 points; the
        // clamp keeps every size at least 1.
        f.setPointSize(std::max(size, 1));
        if (bold)
            f.setWeight(QFont::Bold);
        return f;
    };
    fontTicks = font(s, false);
    fontTicksX = font(s, false);
    fontTicksColour = font(s + 1, false);
    fontLabels = font(s + 2, false);
    fontTitle = font(s + 2, false);
    fontSubTitle = font(s + 1, false);
    fontPanelTitle = font(s + 1, true);
    fontLegends = font(s - 1, false);
    fontColourBox = font(s, false);

    // A 7x7 image with alpha, reused for every symbol; prepareSymbol clears it to transparent
    // before each drawing.
    symbolToPlot = std::make_unique<QImage>(7, 7, QImage::Format_ARGB32);
}

VuqPlot::~VuqPlot() = default;

void VuqPlot::ensurePanelSlots(int count)
{
    // Slots only ever grow. A smaller layout keeps the earlier slots and their settings, and new
    // slots start at zero.
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (plotWidths.size() >= n)
        return;
    axisLimits.resize(n, AxisPair{});
    axisLimitsTicks.resize(n, AxisPair{});
    plotWidths.resize(n, 0.0);
    plotHeights.resize(n, 0.0);
    plotStartsX.resize(n, 0.0);
    plotStartsY.resize(n, 0.0);
    showValueX.resize(n, 0);
    plotType.resize(n, 0);
    scaleTypeY.resize(n, 0);
    scaleTypeX.resize(n, 0);
}

void VuqPlot::setPlotLineWidth(int width) { iPlotLineWidth = width; }
void VuqPlot::setCurveLineWidth(int width) { iCurveLineWidth = width; }

// Fills the whole page, covering anything already drawn. rgb() drops alpha, which the RGB32 page
// does not store anyway.
void VuqPlot::setBackgroundColor(QColor backgroundColor)
{
    plot->fill(backgroundColor.rgb());
}

bool VuqPlot::setLayout(int rows, int cols, QString title, QString subTitle)
{
    // The product is taken in long long so that large rows and cols cannot overflow int. A refused
    // layout leaves all state as it was.
    if (rows < 1 || cols < 1 || static_cast<long long>(rows) * cols > kMaxPanels)
        return false;

    // The title is drawn at once at the left margin. A single title sits halfway down the band of
    // titleHeight plus the top margin; with a subtitle, the two lines sit at one third and two
    // thirds of it.
    if (!title.isEmpty() && !plot->isNull()) {
        QPainter painter(plot.get());
        if (subTitle.isEmpty()) {
            titleHeight = 20;
            painter.translate(lMarginDef, (titleHeight + tMarginDef) / 2);
            drawRichText(title, fontTitle, 0, &painter, 0);
        } else {
            titleHeight = 40;
            painter.translate(lMarginDef, (titleHeight + tMarginDef) / 3);
            drawRichText(title, fontTitle, 0, &painter, 0);
            painter.resetTransform();
            painter.translate(lMarginDef, 2 * (titleHeight + tMarginDef) / 3);
            drawRichText(subTitle, fontSubTitle, 0, &painter, 0);
        }
    } else if (!title.isEmpty()) {
        // On a null page the title band is still reserved, so the panel geometry matches what a
        // drawn page would have.
        titleHeight = subTitle.isEmpty() ? 20 : 40;
    }

    numRows = rows;
    numCols = cols;
    numTotal = rows * cols;
    ensurePanelSlots(numTotal);

    // Tall grids shrink three of the fonts by 1.5 % per row; for example, 6 rows give a factor of
    // 0.91, so 10 points become 9.1. The factor is applied to the sizes the fonts have at the time
    // of the call.
    if (rows > 4) {
        const double f = 1.0 - 0.015 * rows;
        for (QFont* font : {&fontTicks, &fontLabels, &fontLegends})
            font->setPointSizeF(std::max(font->pointSizeF() * f, 1.0));
    }
    if (rows > 6) {
        tMarginDef = 3;
        bMarginDef = 3;
    }
    return true;
}

// Panels are numbered down each column: with 3 rows, row 1 of column 2 is 1 + 3 * 2 = 7. A column
// of -1 means iRow already is that flat index.
int VuqPlot::indexPosition(int iRow, int iCol)
{
    if (iCol == -1)
        return iRow;
    const long long idx = static_cast<long long>(iRow) + static_cast<long long>(numRows) * iCol;
    // An index outside int becomes -1, which panelAt rejects.
    if (idx < INT_MIN || idx > INT_MAX)
        return -1;
    return static_cast<int>(idx);
}

// The inverse of indexPosition for a flat index: with 3 rows, 7 gives column 7 / 3 = 2 and row 7 %
// 3 = 1. iWhat 1 asks for the column and any other value for the row; without rows, the column is
// 0.
int VuqPlot::indexPositionReturn(int iRow, int iCol, int iWhat)
{
    int col = iCol;
    int row = iRow;
    if (iCol == -1) {
        col = numRows > 0 ? iRow / numRows : 0;
        row = numRows > 0 ? iRow % numRows : iRow;
    }
    return iWhat == 1 ? col : row;
}

bool VuqPlot::panelAt(int iRow, int iCol, Panel* p)
{
    // With a layout, only its own panels; before one, the default slots.
    const bool haveLayout = numRows > 0 && numCols > 0;
    // Row and column are range-checked only when both are given; a flat index is checked only
    // against the limit below.
    if (haveLayout && iCol != -1 && (iRow < 0 || iRow >= numRows || iCol < 0 || iCol >= numCols))
        return false;
    const int idx = indexPosition(iRow, iCol);
    const int limit = haveLayout ? numTotal : kDefaultPanels;
    // The vector size is checked as well, so no index can read past the stored slots.
    if (idx < 0 || idx >= limit || static_cast<size_t>(idx) >= plotWidths.size())
        return false;
    const size_t i = static_cast<size_t>(idx);
    *p = Panel{idx, plotStartsX[i], plotStartsY[i], plotWidths[i], plotHeights[i]};
    return true;
}

bool VuqPlot::drawable(int iRow, int iCol, Panel* p)
{
    return !plot->isNull() && panelAt(iRow, iCol, p);
}

// For a log axis both limits go through memoLog, so limits of 1 and 1000 become 0 and 3. A
// reversed range (lo above hi) is accepted. Equal, non-finite or overflowing ranges are refused,
// because callers divide the panel size by hi - lo.
bool VuqPlot::axisRange(int idx, int axis, bool logAxis, double* lo, double* hi) const
{
    const AxisPair& a = axisLimits[static_cast<size_t>(idx)];
    double l = a[static_cast<size_t>(axis)][0];
    double h = a[static_cast<size_t>(axis)][1];
    if (logAxis) {
        l = memoLog(l);
        h = memoLog(h);
    }
    if (!std::isfinite(l) || !std::isfinite(h) || l == h || !std::isfinite(h - l))
        return false;
    *lo = l;
    *hi = h;
    return true;
}

void VuqPlot::setPlotType(int iRow, int iCol, int plotTypeUser)
{
    Panel p;
    if (panelAt(iRow, iCol, &p))
        plotType[static_cast<size_t>(p.idx)] = plotTypeUser;
}

void VuqPlot::setScaleTypeY(int iRow, int iCol, int scaleTypeUser)
{
    Panel p;
    if (panelAt(iRow, iCol, &p))
        scaleTypeY[static_cast<size_t>(p.idx)] = scaleTypeUser;
}

void VuqPlot::setScaleTypeX(int iRow, int iCol, int scaleTypeUser)
{
    Panel p;
    if (panelAt(iRow, iCol, &p))
        scaleTypeX[static_cast<size_t>(p.idx)] = scaleTypeUser;
}

void VuqPlot::setGrid(bool userXgrid, bool userYgrid)
{
    xGrid = userXgrid;
    yGrid = userYgrid;
}

void VuqPlot::drawFrame(int iRow, int iCol, bool draw)
{
    // Frames need a layout. A flat index (iCol -1) is first split into row and column, then
    // range-checked.
    if (numRows < 1 || numCols < 1)
        return;
    const int r = indexPositionReturn(iRow, iCol, 0);
    const int c = indexPositionReturn(iRow, iCol, 1);
    if (r < 0 || r >= numRows || c < 0 || c >= numCols)
        return;

    // The first frame fixes the sub-panel size and the value-strip offsets for the whole page;
    // later frames reuse them, so showValuesX calls after that point do not move any rows.
    if (!layoutDone) {
        layoutDone = true;
        allValuesY.assign(static_cast<size_t>(numRows), 0);
        int count = 0;
        for (int k = 0; k < numRows; ++k) {
            // allValuesY[k] counts the rows above row k that show x values. For example, flags 1,
            // 0, 1 for three rows give offsets 0, 1, 1 and a count of 2.
            allValuesY[static_cast<size_t>(k)] = count;
            if (showValueX[static_cast<size_t>(k)] == 1)
                ++count;
        }
        // Integer division; the pixels left over go unused at the right edge.
        widthSubPlot = (imageWidthPlot - lMarginDef - rMarginDef) / numCols;
        // The height left after the title band and one x-value strip per counted row is shared
        // equally among the rows.
        heightSubPlot = (imageHeightPlot - titleHeight - count * heightOfValuesX - 7) / numRows;
    }
    // Rows added by a later layout continue the count of value strips.
    while (allValuesY.size() < static_cast<size_t>(numRows)) {
        const size_t k = allValuesY.size();
        allValuesY.push_back(allValuesY[k - 1] + (showValueX[k - 1] == 1 ? 1 : 0));
    }

    // Each panel is 15 pixels narrower than its cell, which leaves a gap between neighbouring
    // columns.
    const double w = widthSubPlot - 15;
    const double h = heightSubPlot - tMarginDef - bMarginDef;
    const double x0 = c * widthSubPlot + lMarginDef;
    const double y0 = r * heightSubPlot + tMarginDef + titleHeight +
                      allValuesY[static_cast<size_t>(r)] * heightOfValuesX;
    // The same column-by-column index that indexPosition uses, so panelAt finds this geometry
    // again.
    const size_t idx = static_cast<size_t>(r + numRows * c);
    plotWidths[idx] = w;
    plotHeights[idx] = h;
    plotStartsX[idx] = x0;
    plotStartsY[idx] = y0;
    // These hold the size of the last panel framed, saturated to int.
    iPlotWidth = truncToInt(w);
    iPlotHeight = truncToInt(h);

    // With draw false, only the geometry is recorded.
    if (draw && !plot->isNull()) {
        QPainter painter(plot.get());
        QPen pen(Qt::black);
        pen.setWidth(iPlotLineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(x0, y0, w, h));
    }
}

void VuqPlot::setPlotAxisLimits(int iRow, int iCol, double xLow, double xUpp, double yLow, double yUpp)
{
    Panel p;
    if (!panelAt(iRow, iCol, &p))
        return;
    // axisLimitsTicks receives the same limits. A lower limit above the upper one gives a reversed
    // axis.
    const AxisPair limits{{{xLow, xUpp}, {yLow, yUpp}}};
    axisLimits[static_cast<size_t>(p.idx)] = limits;
    axisLimitsTicks[static_cast<size_t>(p.idx)] = limits;
}

double VuqPlot::getValueFromPositionX(int iRow, int iCol, double in)
{
    Panel p;
    if (!panelAt(iRow, iCol, &p))
        return std::nan("");
    const AxisPair& a = axisLimits[static_cast<size_t>(p.idx)];
    // A panel that has never been framed has zero width; it maps every position to the lower limit
    // instead of dividing by zero. Otherwise, with x limits 0 to 100, x0 = 50 and w = 200, the
    // position 150 maps to 50.
    if (p.w == 0)
        return a[0][0];
    return a[0][0] + (in - p.x0) * (a[0][1] - a[0][0]) / p.w;
}

double VuqPlot::getValueFromPositionY(int iRow, int iCol, double in)
{
    Panel p;
    if (!panelAt(iRow, iCol, &p))
        return std::nan("");
    const AxisPair& a = axisLimits[static_cast<size_t>(p.idx)];
    if (p.h == 0)
        return a[1][0];
    // Positions are measured up from the bottom edge. With y limits 0 to 10, y0 = 20 and h = 100,
    // the top edge (20) maps to 10.
    return a[1][0] + (p.y0 + p.h - in) * (a[1][1] - a[1][0]) / p.h;
}

void VuqPlot::drawPlotTitle(int iRow, int iCol, QString myPlotPanelTitle)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    QPainter painter(plot.get());
    // The panel title is centred on a point 8 pixels in from the left and 15 pixels down from the
    // top of the frame.
    painter.translate(p.x0 + 8, p.y0 + 15);
    drawRichText(myPlotPanelTitle, fontPanelTitle, 0, &painter, 2);
}

// ---------------------------------------------------------------------------
// Text

QString VuqPlot::richTextMarkup(const QString& text, int process)
{
    // process 1 rewrites an exponent label that is exactly a power of ten, e.g. "1e-05" becomes
    // 10<sup>-5</sup> and "1e+12" becomes 10<sup>12</sup>. process 2 rewrites caret markup. Any
    // other process value returns the text unchanged.
    QString t = text;
    if (process == 1) {
        static const QRegularExpression pos1(QStringLiteral("^1e\\+0\\d$"));
        static const QRegularExpression neg1(QStringLiteral("^1e\\-0\\d$"));
        static const QRegularExpression pos2(QStringLiteral("^1e\\+\\d\\d$"));
        static const QRegularExpression neg2(QStringLiteral("^1e\\-\\d\\d$"));
        // "1e+03" has one significant exponent digit after the zero, so only the last character
        // goes into the superscript.
        if (pos1.match(t).hasMatch())
            return QStringLiteral("10<sup>%1</sup>").arg(t.right(1));
        if (neg1.match(t).hasMatch())
            return QStringLiteral("10<sup>-%1</sup>").arg(t.right(1));
        // Two-digit exponents keep both digits; a label such as "2e+04" matches none of the
        // patterns and is returned as it is.
        if (pos2.match(t).hasMatch())
            return QStringLiteral("10<sup>%1</sup>").arg(t.right(2));
        if (neg2.match(t).hasMatch())
            return QStringLiteral("10<sup>-%1</sup>").arg(t.right(2));
        return t;
    }
    // Examples: "m^2" becomes m<sup>2</sup>, "s^-1" becomes s<sup>-1</sup>, and "x^{ab}" becomes
    // x<sup>ab</sup>.
    if (process == 2) {
        // Each pass replaces exactly one caret, so the loop ends; an opening
        // brace without its closing brace leaves the rest of the text as it is.
        // Nothing before the caret just replaced holds a caret, so the search
        // for the next one resumes there.
        for (qsizetype i = t.indexOf(QLatin1Char('^')); i >= 0; i = t.indexOf(QLatin1Char('^'), i)) {
            // The tags go around the characters in place: the closing tag
            // first, so that the caret's position stays valid.
            static const QString open = QStringLiteral("<sup>");
            static const QString close = QStringLiteral("</sup>");
            // A caret at the end of the text sees an empty QChar, so it becomes an empty
            // superscript.
            const QChar next = i + 1 < t.size() ? t.at(i + 1) : QChar();
            if (next == QLatin1Char('{')) {
                // The search starts after the opening brace; "^{}" therefore finds its own closing
                // brace.
                const qsizetype brace = t.indexOf(QLatin1Char('}'), i + 2);
                if (brace < 0)
                    break;
                t.replace(brace, 1, close);
                t.replace(i, 2, open);
            } else {
                // A minus takes the character after it into the superscript too. The end is capped
                // at the text length, so a caret or minus at the end cannot insert past it.
                const qsizetype end = std::min(t.size(), i + 1 + (next == QLatin1Char('-') ? 2 : 1));
                t.insert(end, close);
                t.replace(i, 1, open);
            }
        }
    }
    return t;
}

QSizeF VuqPlot::drawRichText(QString textIn, QFont font, int alignment, QPainter* painter, int process)
{
    // Alignment 0 starts the text at the origin, 1 ends it there, 2 centres it on the origin, and
    // any other value shifts it a full width to the right.
    auto offsetFor = [alignment](double width) {
        switch (alignment) {
        case 0: return 0.0;
        case 1: return -width;
        case 2: return -width / 2;
        default: return width;
        }
    };
    // Without a GUI, plain drawText is used with no HTML, so process has no effect and any markup
    // shows literally. The baseline sits 0.3 of the box height below the origin, and the returned
    // size includes a 10 % margin.
    if (!useGUI) {
        const QRect box = QFontMetrics(font, plot.get()).boundingRect(textIn);
        const double tw = box.width();
        const double th = box.height();
        if (painter != nullptr) {
            painter->setFont(font);
            painter->drawText(QPointF(offsetFor(tw), 0.3 * th), textIn);
        }
        return QSizeF(1.1 * tw, 1.1 * th);
    }

    // The document is laid out for the page's own paint device, so point sizes match its
    // resolution.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(plot.get());
    doc.setDefaultFont(font);
    doc.setHtml(richTextMarkup(textIn, process));
    const QSizeF size = doc.size();
    if (painter != nullptr) {
        const double u = offsetFor(size.width());
        // The document is raised by half its height so that it is vertically centred on the
        // origin.
        const double v = size.height() / 2;
        painter->translate(u, -v);
        doc.drawContents(painter);
        // The translation is undone, so callers that keep translating the same painter are not
        // thrown off.
        painter->translate(-u, v);
    }
    // With a null painter, nothing is drawn and only the size is measured.
    return size;
}

bool VuqPlot::saveToFile(QString fileName)
{
    if (plot->isNull() || fileName.isEmpty())
        return false;
    // The format comes from the suffix in lower case, so "plot.PNG" asks for "png". A name without
    // a suffix, or with one Qt cannot write, is refused before any file is touched.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    // Written to a temporary file and renamed into place on success, so a
    // failed save never leaves a partial image under the chosen name.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    // A quality of 10 on Qt's scale; formats that take no quality setting ignore it.
    writer.setQuality(10);
    if (!writer.write(*plot)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void VuqPlot::setGlobalFontLabels(QFont font) { fontLabels = font; }
void VuqPlot::setGlobalFontTicks(QFont font) { fontTicks = font; }
void VuqPlot::setGlobalFontTitle(QFont font) { fontTitle = font; }
void VuqPlot::setGlobalFontLegends(QFont font) { fontLegends = font; }
void VuqPlot::setGlobalFontColourBox(QFont font) { fontColourBox = font; }

void VuqPlot::toTime(int milliseconds, int* hour, int* min, int* sec, int* msec)
{
    // Example: 3723004 ms give 1 h, 2 min, 3 s and 4 ms. Integer division truncates toward zero,
    // so a negative input gives negative parts. Any null pointer is skipped.
    int rest = milliseconds;
    const int h = rest / 3600000;
    rest -= h * 3600000;
    const int m = rest / 60000;
    rest -= m * 60000;
    const int s = rest / 1000;
    rest -= s * 1000;
    if (hour)
        *hour = h;
    if (min)
        *min = m;
    if (sec)
        *sec = s;
    if (msec)
        *msec = rest;
}

QString VuqPlot::toTimeString(int milliseconds)
{
    int h = 0, m = 0, s = 0, ms = 0;
    toTime(milliseconds, &h, &m, &s, &ms);
    // Hours do not wrap and milliseconds are dropped: 90000000 ms become "25:00:00".
    return QString::asprintf("%02d:%02d:%02d", h, m, s);
}

// ---------------------------------------------------------------------------
// Scales and ticks

double VuqPlot::SafeLog(double x)
{
    // Zero, negative and tiny values all become -33, so they stay finite. NaN fails the comparison
    // and comes back from log10 as NaN.
    if (x < 1e-33)
        return -33.0;
    return std::log10(x);
}

void VuqPlot::determineYaxisTicks(double yMin, double yMax, double* yAxisMin, double* yAxisMax,
                                  double* tics, int scaleType)
{
    static constexpr double ladder[] = {0.05, 0.1,  0.2,  0.5,  1,    2,    5,    10,   20,
                                        50,   100,  200,  500,  1000, 2000, 5000, 1e4,  2e4,
                                        5e4,  1e5,  2e5,  5e5,  1e6,  2e6,  5e6,  1e7,  2e7};
    // The aim is about six intervals: the ideal step is a sixth of the range, and the first ladder
    // entry at least that large is taken. Example: 0 to 100 gives 16.7, so the step is 20.
    const double posns = (yMax - yMin) / 6;
    // The fallback for ranges wider than six times the last ladder entry. A zero or negative ideal
    // step takes the first ladder entry in the loop.
    double step = 5e7;
    if (posns > 0 && posns < ladder[0]) {
        // A range finer than the table (a near-constant series) continues its 1-2-5 steps
        // downward; otherwise the series would be squeezed onto one edge of a far wider axis.
        const double magnitude = std::max(std::fabs(yMin), std::fabs(yMax));
        // The step is never finer than a millionth of the larger magnitude. Example: 1000 to
        // 1000.001 gives an ideal step of 1.7e-4, the floor of 1e-3 wins, and finerStep returns
        // 0.001.
        step = finerStep(std::max(posns, magnitude * kFinestRelativeStep), ladder[0]);
    } else {
        for (double v : ladder) {
            if (posns <= v) {
                step = v;
                break;
            }
        }
    }
    *tics = step;
    if (scaleType == 0) {
        // A limit that already is a whole multiple of the step stays where it
        // is, although its quotient carries binary rounding (1.1 / 0.1 is
        // 11.000000000000002); the axis still covers the value itself.
        auto whole = [](double q) {
            const double r = std::round(q);
            return r != 0 && std::fabs(q - r) <= 1e-9 * std::fabs(r) ? r : q;
        };
        // Example: 0.3 with a step of 0.1 gives a quotient of 2.9999999999999996, which is taken
        // as 3. floor(3) * 0.1 is 0.30000000000000004, and the min below brings the limit back to
        // 0.3, so the axis still includes the value.
        const double qMin = whole(yMin / step);
        const double qMax = whole(yMax / step);
        *yAxisMin = std::floor(qMin) * step;
        *yAxisMax = std::ceil(qMax) * step;
        // Only a limit already on a whole step is adjusted. Elsewhere, floor and ceil have already
        // moved the limit outward past the value.
        if (qMin == std::floor(qMin))
            *yAxisMin = std::min(*yAxisMin, yMin);
        if (qMax == std::ceil(qMax))
            *yAxisMax = std::max(*yAxisMax, yMax);
    } else {
        *yAxisMin = yMin;
        *yAxisMax = yMax;
    }
}

void VuqPlot::getAutoScaleY(double min, double max, int* numMajorTicks, int* numMinorTicks,
                            double* valMin, double* valMax, int scaleType)
{
    // Non-finite ends count as missing; an empty or single-valued range is
    // widened so that the axis never spans nothing.
    double lo = min, hi = max;
    // Example: lo NaN and hi 5 become 5 and 5, and the linear branch below widens them to 4.5 and
    // 5.5.
    const bool loOk = std::isfinite(lo), hiOk = std::isfinite(hi);
    if (!loOk && !hiOk)
        lo = hi = 0;
    else if (!loOk)
        lo = hi;
    else if (!hiOk)
        hi = lo;
    // The clamp keeps later widening and division by the step finite.
    lo = std::clamp(lo, -kMaxRange, kMaxRange);
    hi = std::clamp(hi, -kMaxRange, kMaxRange);
    if (hi < lo)
        std::swap(lo, hi);
    if (scaleType == 1) {
        // SafeLog is compared rather than the values, so two values below 1e-33 also count as one
        // point. Example: 100 and 100 become 10 and 1000, one decade either side.
        if (SafeLog(lo) == SafeLog(hi)) {
            const double c = SafeLog(hi);
            lo = std::pow(10.0, c - 1);
            hi = std::pow(10.0, c + 1);
        }
    } else if (lo == hi) {
        // Zero is widened to -1 to 1. Any other value is widened by a tenth of its magnitude, so 5
        // becomes 4.5 to 5.5.
        const double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= d;
        hi += d;
    }

    double step = 0;
    determineYaxisTicks(lo, hi, valMin, valMax, &step, scaleType);
    if (scaleType != 1 && *valMax - *valMin < step / 2) {
        // A range far narrower than the finest step (both ends on one multiple of it) still
        // gets one whole interval.
        *valMax = *valMin + step;
    }
    // Example: 0 to 100 with a step of 20 gives 5 major intervals; the added 0.5 rounds away
    // rounding noise in the division.
    const double numRaw = (*valMax - *valMin) / step;
    *numMajorTicks = truncToInt(numRaw + 0.5);
    // Steps below 1 truncate to 0, which counts as a multiple of 10. Examples: step 20 over 5
    // intervals gives 5 minors; step 2 gives 2; step 5 gives 5; step 1 gives 1; step 0.5 over 4
    // intervals gives 5.
    const double t = std::trunc(step);
    const bool multipleOf10 = std::fmod(t, 10.0) == 0.0;
    if (multipleOf10 && numRaw < 10)
        *numMinorTicks = 5;
    else if (std::fmod(t, 2.0) == 0.0)
        *numMinorTicks = 2;
    else if (std::fmod(t, 5.0) == 0.0)
        *numMinorTicks = 5;
    else
        *numMinorTicks = 1;
}

void VuqPlot::determineXaxisTicks(double stTime, double spTime, double* durationMajor, int* ticksMinor)
{
    struct Row {
        double below;  // span in minutes under which the row applies
        double major;
        int minor;
    };
    // Each row gives the major step in seconds and the number of minor ticks for spans shorter
    // than `below` minutes. Example: 45 minutes first falls under 60, so majors are 600 s apart
    // with 10 minor ticks.
    static constexpr Row rows[] = {{1.0 / 6.0, 1, 2},  {0.5, 5, 5},     {1, 10, 2},
                                   {2, 30, 6},         {10, 60, 2},     {15, 120, 2},
                                   {30, 300, 10},      {60, 600, 10},   {300, 1800, 6},
                                   {660, 3600, 6}};
    // Seconds to minutes; the table is searched in rising order.
    const double d = (spTime - stTime) / 60;
    for (const Row& r : rows) {
        if (d < r.below) {
            *durationMajor = r.major;
            *ticksMinor = r.minor;
            return;
        }
    }
    *durationMajor = 14400;
    *ticksMinor = 8;
}

void VuqPlot::getAutoScaleX(const double* data, int size, double userStartTime, double userStopTime,
                            double* durationMajor, int* numMinorTicks, double* valMin, double* valMax)
{
    double mn = 0, mx = 0;
    bool have = false;
    // Times are taken from the caller only when both are non-negative; a negative value means none
    // was given. Non-finite user times fall through to the whole day.
    if (userStartTime >= 0 && userStopTime >= 0) {
        mn = userStartTime;
        mx = userStopTime;
        have = std::isfinite(mn) && std::isfinite(mx);
    } else if (size > 0 && data != nullptr) {
        // The first and last samples that carry a time.
        int first = 0, last = size - 1;
        // The samples are taken as ordered in time: the first and last finite ones are used, not
        // the minimum and maximum of the data.
        while (first < size && !std::isfinite(data[first]))
            ++first;
        while (last > first && !std::isfinite(data[last]))
            --last;
        if (first < size) {
            mn = data[first];
            mx = data[last];
            have = true;
        }
    }
    if (!have) {
        // Neither times nor samples: the whole day.
        mn = 0;
        mx = 86400;
    }
    // The condition uses the user times, not the data range. When it holds, both ends are cut to
    // whole minutes: 3725.5 s becomes 1 h 2 min, which is 3720 s.
    if ((size == -1 || size > 0) && userStopTime - userStartTime > 60) {
        auto wholeMinutes = [](double seconds) {
            int h = 0, m = 0;
            toTime(truncToInt(seconds * 1000), &h, &m, nullptr, nullptr);
            return (h * 60.0 + m) * 60.0;
        };
        mn = wholeMinutes(mn);
        mx = wholeMinutes(mx);
    }
    if (mx < mn)
        std::swap(mn, mx);
    // A zero-width span would make the tick spacing divide by zero; the ends are spread by one
    // second each.
    if (mx == mn) {
        // A single instant: one second either side.
        mn -= 1;
        mx += 1;
    }
    determineXaxisTicks(mn, mx, durationMajor, numMinorTicks);
    *valMin = mn;
    *valMax = mx;
}

bool VuqPlot::useExponentForm(double lowLimit, double highLimit)
{
    // Only positive magnitudes switch the form: a limit of 1e4 or more, or one from 1e-8 to 1e-4.
    // Example: 0 to 20000 uses exponents; negative limits never choose them on their own.
    auto decides = [](double v) { return v >= 1e4 || (v >= 1e-8 && v <= 1e-4); };
    return decides(lowLimit) || decides(highLimit);
}

QString VuqPlot::formatTickLabel(double value, bool exponentForm, bool minorLog, int precision)
{
    // Without an explicit precision, exponent labels get 0 digits ("2e+04"), or 3 for minor labels
    // on a log axis.
    if (exponentForm)
        return QStringLiteral("%1").arg(value, 0, 'e', precision >= 0 ? precision : (minorLog ? 3 : 0));
    // Qt's default precision for 'g' (-1) is six significant digits; written
    // out so that rounding noise of the tick positions (0.30000000000000004)
    // visibly stays out of the label.
    return QStringLiteral("%1").arg(value, 0, 'g', precision >= 0 ? precision : 6);
}

namespace {

// The fewest digits from `usual` on with which every label of the axis reads back to within a
// thousandth of a step, and the length of its longest label; -1 when none up to `most` does.
int readableDigits(double highLimit, double step, int numMajor, bool exponentForm, int usual, int most,
                   qsizetype* longest)
{
    // Precisions are tried from `usual` upward. Each try formats every label from highLimit down
    // and parses it back. Example: 30000 to 30000.3 in steps of 0.1, written with 'e' and 0
    // digits, gives "3e+04", which is 0.3 away from 30000.3 and so far more than a thousandth of a
    // step.
    for (int precision = usual; precision <= most; ++precision) {
        bool readable = true;
        qsizetype width = 0;
        for (int i = 0; i <= numMajor && readable; ++i) {
            double value = highLimit - i * step;
            // Values are snapped to zero the same way setNumTicksY does, so the texts checked here
            // are the ones it draws.
            if (std::fabs(value) < 1e-10)
                value = 0;
            const QString text = VuqPlot::formatTickLabel(value, exponentForm, false, precision);
            readable = std::fabs(text.toDouble() - value) <= step * kLabelTolerance;
            width = std::max(width, text.size());
        }
        if (readable) {
            *longest = width;
            return precision;
        }
    }
    return -1;
}

}  // namespace

int VuqPlot::tickLabelPrecision(double lowLimit, double highLimit, int numMajor, bool* exponentForm)
{
    // The usual precision is 0 digits for exponent form and 6 significant digits otherwise.
    const int usual = *exponentForm ? 0 : 6;
    // The check below catches a zero numMajor, since the division then gives an infinite or NaN
    // step.
    const double step = (highLimit - lowLimit) / numMajor;
    // More intervals than a page has rows of labels are not looked at.
    if (numMajor < 1 || numMajor > 1000 || !std::isfinite(step) || !(step > 0))
        return usual;
    // The usual form and digits, unless some label would not tell its tick from the next one
    // (a narrow axis far from zero: 30000 to 30000.3 would read "3e+04" at every tick); then
    // the shorter of the two forms with the digits it needs.
    qsizetype asUsual = 0, other = 0;
    // The current form is tried first; if it reads back at its usual digits, nothing changes.
    const int kept = readableDigits(highLimit, step, numMajor, *exponentForm, usual, *exponentForm ? 14 : 15, &asUsual);
    if (kept == usual)
        return usual;
    // The other form is searched from its own usual digits.
    const int switched = readableDigits(highLimit, step, numMajor, !*exponentForm, *exponentForm ? 6 : 0,
                                        *exponentForm ? 15 : 14, &other);
    // The form is switched when the current one cannot be read at any precision, or when the other
    // form's longest label is shorter; *exponentForm tells the caller which form won.
    if (switched >= 0 && (kept < 0 || other < asUsual)) {
        *exponentForm = !*exponentForm;
        return switched;
    }
    return kept >= 0 ? kept : usual;
}

void VuqPlot::showValuesX(int iRow, int iCol, int value)
{
    // drawFrame reads these flags only on its first call, so later changes affect labels but not
    // the row offsets.
    Panel p;
    if (panelAt(iRow, iCol, &p))
        showValueX[static_cast<size_t>(p.idx)] = value;
}

void VuqPlot::setTimeStringFormat(QString format) { timeStringFormat = format; }

// Ticks and labels of a logarithmic axis: the y axis when `vertical`, else the x axis.
void VuqPlot::drawLogTicks(const Panel& p, bool vertical, bool writeNumbers)
{
    const AxisPair& lim = axisLimits[static_cast<size_t>(p.idx)];
    const double rawLo = lim[vertical ? 1 : 0][0];
    const double rawHi = lim[vertical ? 1 : 0][1];
    const double a = SafeLog(rawLo);
    const double b = SafeLog(rawHi);
    // The range must run upward; a reversed or degenerate log range draws nothing.
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return;
    const double len = vertical ? p.h : p.w;
    // Pixels per decade along the axis.
    const double k = len / (b - a);
    const bool expo = useExponentForm(rawLo, rawHi);

    QPainter painter(plot.get());
    QPen tickPen(Qt::black);
    tickPen.setWidth(iPlotLineWidth);
    QPen gridPen(Qt::black);
    gridPen.setWidth(1);
    gridPen.setStyle(Qt::DotLine);
    painter.setPen(tickPen);

    // The y position grows upward from the bottom edge; x grows rightward from the left edge.
    auto position = [&](double L) { return vertical ? p.y0 + p.h - (L - a) * k : p.x0 + (L - a) * k; };
    auto tick = [&](double pos, int length) {
        if (vertical) {
            painter.drawLine(QPointF(p.x0, pos), QPointF(p.x0 + length, pos));
            painter.drawLine(QPointF(p.x0 + p.w, pos), QPointF(p.x0 + p.w - length, pos));
        } else {
            painter.drawLine(QPointF(pos, p.y0 + p.h), QPointF(pos, p.y0 + p.h - length));
            painter.drawLine(QPointF(pos, p.y0), QPointF(pos, p.y0 + length));
        }
    };
    auto label = [&](double pos, const QString& text) {
        if (vertical)
            painter.translate(p.x0 - gapBetweenAxisAndTick, pos);
        else
            painter.translate(pos, p.y0 + p.h + 15);
        drawRichText(text, fontTicks, vertical ? 1 : 2, &painter, 1);
        painter.resetTransform();
    };

    int decadeLabels = 0;
    // Only the decades from 1e-8 to 1e7 are considered. A decade on the axis end gets a label but
    // no tick, since the frame is there; grid lines are drawn only on the y axis.
    for (int e = -8; e <= 7; ++e) {
        if (a <= e && e <= b) {
            const double pos = position(e);
            if (a < e && e < b) {
                tick(pos, iPlotTickMajor);
                if (vertical && yGrid) {
                    painter.setPen(gridPen);
                    painter.drawLine(QPointF(p.x0, pos), QPointF(p.x0 + p.w, pos));
                    painter.setPen(tickPen);
                }
            }
            if (writeNumbers)
                label(pos, formatTickLabel(std::pow(10.0, e), expo, false));
            ++decadeLabels;
        }
    }
    // The minor ticks at 2 to 9 times each decade, strictly inside the range.
    for (int e = -8; e <= 7; ++e) {
        bool labelledThisDecade = false;
        for (int m = 2; m <= 9; ++m) {
            const double v = m * std::pow(10.0, e);
            const double L = SafeLog(v);
            if (!(a < L && L < b))
                continue;
            const double pos = position(L);
            tick(pos, iPlotTickMinor);
            // With no decade in range every minor is labelled; with exactly one decade, only the
            // first minor inside each decade is. Example: 20 to 500 labels 30 (20 is the end, not
            // inside), then 100, then 200.
            if (writeNumbers && (decadeLabels == 0 || (decadeLabels == 1 && !labelledThisDecade))) {
                label(pos, formatTickLabel(v, expo, true));
                labelledThisDecade = true;
            }
        }
    }
}

void VuqPlot::setNumTicksY(int iRow, int iCol, int numMajor, int numMinor)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    // With several columns, only the first column writes numbers; the others get the ticks alone.
    const bool numbers = !(numCols > 1 && indexPositionReturn(iRow, iCol, 1) != 0);
    if (scaleTypeY[static_cast<size_t>(p.idx)] == 1) {
        drawLogTicks(p, true, numbers);
        return;
    }
    // Too many or too few intervals draw nothing at all, not even the ticks.
    if (numMajor < 1 || numMajor > kMaxTicks)
        return;
    const AxisPair& lim = axisLimits[static_cast<size_t>(p.idx)];
    bool expo = useExponentForm(lim[1][0], lim[1][1]);
    const int precision = tickLabelPrecision(lim[1][0], lim[1][1], numMajor, &expo);
    // Minor ticks are dropped when their total would pass the loop limit.
    const int minors = (numMinor > 0 && double(numMinor) * numMajor <= kMaxTicks) ? numMinor : 0;

    QPainter painter(plot.get());
    QPen tickPen(Qt::black);
    tickPen.setWidth(iPlotLineWidth);
    QPen gridPen(Qt::black);
    gridPen.setWidth(1);
    gridPen.setStyle(Qt::DotLine);
    painter.setPen(tickPen);
    auto tick = [&](double y, int length) {
        painter.drawLine(QPointF(p.x0, y), QPointF(p.x0 + length, y));
        painter.drawLine(QPointF(p.x0 + p.w, y), QPointF(p.x0 + p.w - length, y));
    };
    // i = 0 is the top edge, so labels run from the upper limit down, in the same order
    // readableDigits checks them.
    for (int i = 0; i <= numMajor; ++i) {
        const double posY = p.y0 + i * p.h / numMajor;
        tick(posY, iPlotTickMajor);
        if (yGrid) {
            painter.setPen(gridPen);
            painter.drawLine(QPointF(p.x0, posY), QPointF(p.x0 + p.w, posY));
            painter.setPen(tickPen);
        }
        double value = getValueFromPositionY(iRow, iCol, posY);
        if (std::fabs(value) < 1e-10)
            value = 0;
        if (numbers) {
            painter.translate(p.x0 - gapBetweenAxisAndTick, posY);
            drawRichText(formatTickLabel(value, expo, false, precision), fontTicks, 1, &painter, 0);
            painter.resetTransform();
        }
        // The minor ticks fill each interval downward; the first one falls on the major tick.
        if (i < numMajor)
            for (int j = 0; j < minors; ++j)
                tick(posY + j * (p.h / numMajor) / minors, iPlotTickMinor);
    }
}

void VuqPlot::setNumTicksX(int iRow, int iCol, double durMajor, int numMinor)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    const size_t idx = static_cast<size_t>(p.idx);
    if (scaleTypeX[idx] == 1) {
        drawLogTicks(p, false, true);
        return;
    }
    const double xL = axisLimits[idx][0][0];
    const double xU = axisLimits[idx][0][1];
    // Pixels per major step. Example: w = 600 over 0 to 3600 with durMajor 600 gives 100 pixels,
    // and numMajor = trunc(600 / 100 + 1) = 7 ticks, at 0 to 600 pixels.
    const double stepPx = durMajor * p.w / (xU - xL);
    if (!std::isfinite(stepPx) || !(stepPx > 0))
        return;
    // The extra tick covers the right edge. Positions past the frame are skipped inside the loop.
    const double numMajorD = std::trunc(std::trunc(p.w) / stepPx + 1);
    if (!(numMajorD >= 0) || numMajorD > kMaxTicks)
        return;
    const int numMajor = static_cast<int>(numMajorD);
    const int minors = (numMinor > 0 && double(numMinor) * numMajor <= kMaxTicks) ? numMinor : 0;
    // A non-zero plot type writes x values as hh:mm:ss from seconds, rounded to the nearest
    // millisecond.
    const bool timeAxis = plotType[idx] != 0;
    const bool values = showValueX[idx] == 1;

    QPainter painter(plot.get());
    QPen tickPen(Qt::black);
    tickPen.setWidth(iPlotLineWidth);
    QPen gridPen(Qt::black);
    gridPen.setWidth(1);
    gridPen.setStyle(Qt::DotLine);
    painter.setPen(tickPen);
    auto tick = [&](double x, int length) {
        painter.drawLine(QPointF(x, p.y0 + p.h), QPointF(x, p.y0 + p.h - length));
        painter.drawLine(QPointF(x, p.y0), QPointF(x, p.y0 + length));
    };

    bool haveDate = false, haveNextDay = false;
    double datePos = 0, nextDayPos = 0;
    QSizeF lastSize;
    for (int i = 0; i <= numMajor; ++i) {
        const double posX = p.x0 + i * stepPx;
        if (posX > p.x0 + p.w)
            continue;
        tick(posX, iPlotTickMajor);
        if (xGrid) {
            painter.setPen(gridPen);
            painter.drawLine(QPointF(posX, p.y0 + p.h), QPointF(posX, p.y0));
            painter.setPen(tickPen);
        }
        if (values) {
            const double value = getValueFromPositionX(iRow, iCol, posX);
            const QString text = timeAxis ? toTimeString(truncToInt(value * 1000 + 0.5))
                                          : formatTickLabel(value, false, false);
            painter.translate(posX, p.y0 + p.h + 15);
            lastSize = drawRichText(text, fontTicksX, 2, &painter, 0);
            painter.resetTransform();
            // The date goes under the first labelled tick. The next day's date goes under the
            // first tick whose value reaches 86400 s.
            if (!haveDate) {
                haveDate = true;
                datePos = posX;
            } else if (!haveNextDay && value >= 86400) {
                haveNextDay = true;
                nextDayPos = posX;
            }
        }
        if (i < numMajor) {
            for (int j = 0; j < minors; ++j) {
                const double posMinor = posX + j * stepPx / minors;
                if (posMinor <= p.x0 + p.w)
                    tick(posMinor, iPlotTickMinor);
            }
        }
    }

    // initialDate is not set here; dates appear only once it has been given a valid value. They
    // sit one label height below the tick labels.
    if (timeAxis && values && haveDate && initialDate.isValid()) {
        const double y = p.y0 + p.h + 11 + lastSize.height();
        painter.translate(datePos, y);
        drawRichText(initialDate.toString(QStringLiteral("yyyy-MM-dd")), fontTicksX, 2, &painter, 0);
        painter.resetTransform();
        if (haveNextDay) {
            painter.translate(nextDayPos, y);
            drawRichText(initialDate.addDays(1).toString(QStringLiteral("yyyy-MM-dd")), fontTicksX, 2,
                         &painter, 0);
            painter.resetTransform();
        }
    }
}

void VuqPlot::setLabelX(int iRow, int iCol, QString label)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    QPainter painter(plot.get());
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Centred under the panel, 30 pixels below the frame.
    painter.translate(p.x0 + p.w / 2, p.y0 + p.h + 30);
    drawRichText(label, fontLabels, 2, &painter, 2);
}

void VuqPlot::setLabelY(int iRow, int iCol, QString label)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    QPainter painter(plot.get());
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Placed 15 pixels from the left edge of the page and rotated so that it reads from bottom to
    // top, centred on the panel's height.
    painter.translate(15, p.y0 + p.h / 2);
    painter.rotate(270);
    drawRichText(label, fontLabels, 2, &painter, 2);
    painter.resetTransform();
}

// ---------------------------------------------------------------------------
// Curves and legends

void VuqPlot::prepareSymbol(int plotSymbol, const QColor& colour)
{
    // Cleared to transparent, so a non-symbol code leaves an image that draws nothing.
    symbolToPlot->fill(qRgba(255, 255, 255, 0));
    if (!isSymbolStyle(plotSymbol))
        return;
    QPainter painter(symbolToPlot.get());
    QPen pen(colour);
    pen.setWidth(1);
    painter.setPen(pen);
    // 1 and 2 are a filled and an open circle, 3 and 4 a filled and an open square, 5 a plus and 6
    // a cross.
    const bool filled = plotSymbol == 1 || plotSymbol == 3;
    painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    switch (plotSymbol) {
    case 1:
    case 2: painter.drawEllipse(QRectF(0, 0, 6, 6)); break;
    case 3:
    case 4: painter.drawRect(QRectF(0, 0, 6, 6)); break;
    case 5:
        painter.drawLine(QPointF(0, 3.5), QPointF(6, 3.5));
        painter.drawLine(QPointF(3.5, 0), QPointF(3.5, 6));
        break;
    case 6:
        painter.drawLine(QPointF(0, 0), QPointF(6, 6));
        painter.drawLine(QPointF(0, 6), QPointF(6, 0));
        break;
    default: break;
    }
}

void VuqPlot::drawCurve(int iRow, int iCol, QColor myColor, int nPoints, const double* xData,
                        const double* yData, QString name, int plotSymbol)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    // The colour and name are kept for showLegend even when nothing can be drawn below.
    myOwnColor = myColor;
    myOwnName = name;
    prepareSymbol(plotSymbol, myColor);
    if (nPoints < 1 || xData == nullptr || yData == nullptr)
        return;
    const bool lines = isLineStyle(plotSymbol);
    const bool symbols = isSymbolStyle(plotSymbol);
    if (!lines && !symbols)
        return;

    const size_t idx = static_cast<size_t>(p.idx);
    const bool logX = scaleTypeX[idx] == 1;
    const bool logY = scaleTypeY[idx] == 1;
    double xMin, xMax, yMin, yMax;
    // Both axes must have usable ranges, already turned to logarithms where the panel uses a log
    // scale.
    if (!axisRange(p.idx, 0, logX, &xMin, &xMax) || !axisRange(p.idx, 1, logY, &yMin, &yMax))
        return;
    // Pixels per axis unit; these are negative for a reversed axis.
    const double s = p.w / (xMax - xMin);
    const double t = p.h / (yMax - yMin);
    // The clip window needs its bounds in order, whichever way the axis runs.
    const double wx0 = std::min(xMin, xMax), wx1 = std::max(xMin, xMax);
    const double wy0 = std::min(yMin, yMax), wy1 = std::max(yMin, yMax);

    QPainter painter(plot.get());
    painter.setPen(penOfStyle(myColor, iCurveLineWidth, plotSymbol));
    painter.setClipRect(QRectF(p.x0, p.y0, p.w, p.h));

    auto px = [&](double x) { return (x - xMin) * s + p.x0; };
    auto py = [&](double y) { return (p.h - (y - yMin) * t) + p.y0; };
    // A sample in axis units, or false when it is missing.
    auto sample = [&](int i, double* x, double* y) {
        if (isMissing(xData[i], yData[i]))
            return false;
        *x = logX ? SafeLog(xData[i]) : xData[i];
        *y = logY ? SafeLog(yData[i]) : yData[i];
        return true;
    };

    // Consecutive samples that are both present are joined; a missing sample breaks the line
    // rather than being bridged.
    if (lines) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        bool prevOk = sample(0, &ax, &ay);
        for (int i = 1; i < nPoints; ++i) {
            const bool ok = sample(i, &bx, &by);
            if (ok && prevOk) {
                double cax = ax, cay = ay, cbx = bx, cby = by;
                // Clipping in axis units before mapping keeps distant samples from producing huge
                // pixel coordinates.
                if (clipSegment(cax, cay, cbx, cby, wx0, wx1, wy0, wy1)) {
                    const QPointF a(px(cax), py(cay)), b(px(cbx), py(cby));
                    // A segment lying on the left, right or top edge is not drawn
                    // (exact comparison of the computed pixels); the bottom edge keeps its runs.
                    const bool onEdge = (a.x() == p.x0 && b.x() == p.x0) ||
                                        (a.x() == p.x0 + p.w && b.x() == p.x0 + p.w) ||
                                        (a.y() == p.y0 && b.y() == p.y0);
                    if (!onEdge)
                        painter.drawLine(a, b);
                }
            }
            // The current sample becomes the start of the next segment, whether or not it was
            // drawn.
            prevOk = ok;
            ax = bx;
            ay = by;
        }
    } else {
        for (int i = 0; i < nPoints; ++i) {
            double x = 0, y = 0;
            // Symbols outside the axis window are skipped whole rather than cut at the frame.
            if (!sample(i, &x, &y) || x < wx0 || x > wx1 || y < wy0 || y > wy1)
                continue;
            // The 7x7 symbol is centred on the sample.
            painter.drawImage(QRectF(px(x) - 3.5, py(y) - 3.5, 7, 7), *symbolToPlot);
        }
    }
}

void VuqPlot::drawLineY(int iRow, int iCol, QColor myColor, int plotLine, double yValue)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    const bool logY = scaleTypeY[static_cast<size_t>(p.idx)] == 1;
    double yMin, yMax;
    if (!axisRange(p.idx, 1, logY, &yMin, &yMax))
        return;
    const double v = logY ? SafeLog(yValue) : yValue;
    // Only values strictly inside the range are drawn, so a line never lies on the frame.
    if (!(yMin < v && v < yMax))
        return;
    QPainter painter(plot.get());
    painter.setPen(penOfStyle(myColor, iCurveLineWidth, plotLine));
    const double y = (p.h - (v - yMin) * (p.h / (yMax - yMin))) + p.y0;
    painter.drawLine(QPointF(p.x0, y), QPointF(p.x0 + p.w, y));
}

void VuqPlot::setLegendLocation(int location) { legendLocation = location; }

void VuqPlot::showLegend(int iRow, int iCol, int num, int plotSymbol)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    // Location 1 puts the legend inside the panel; any other value puts it just right of the
    // frame.
    const double ax = legendLocation == 1 ? p.x0 + 15 : p.x0 + p.w + 8;
    QPainter painter(plot.get());
    painter.setFont(fontLegends);
    const double th = QFontMetrics(fontLegends, plot.get()).boundingRect(myOwnName).height();
    // num picks the legend row, one text height each.
    const double ay = p.y0 + 15 + static_cast<double>(num) * th;
    // The sample mark sits a quarter of the text height above the text's centre line.
    const double sy = ay - th / 4;

    painter.translate(ax + 20 + 8, ay);
    drawRichText(myOwnName, fontLegends, 0, &painter, 0);
    painter.resetTransform();

    painter.setPen(penOfStyle(myOwnColor, iPlotLineWidth, plotSymbol));
    // The symbol is rebuilt from the remembered colour, since other calls may have changed it
    // since drawCurve.
    prepareSymbol(plotSymbol, myOwnColor);
    if (isLineStyle(plotSymbol))
        painter.drawLine(QPointF(ax, sy), QPointF(ax + 20, sy));
    else if (isSymbolStyle(plotSymbol))
        painter.drawImage(QRectF(ax + 10 - 3.5, sy - 3.5, 7, 7), *symbolToPlot);
}

// ---------------------------------------------------------------------------
// Colour scale and spectrogram cells

QColor VuqPlot::colourBarDefinition(double in) const
{
    // Positions outside 0..1 are pinned to the scale's ends; NaN is the bottom.
    const double c = std::isnan(in) ? 1.0 : std::clamp(in, 0.0, 1.0);
    // The bottom of the scale, 1, is always white.
    if (c == 1.0)
        return QColor::fromHsvF(0.0f, 0.0f, 1.0f, 1.0f);
    // Any definition other than 1 runs the hue from 0 at the top to 0.85 just above the bottom, at
    // full value.
    if (colourBarDef != 1)
        return QColor::fromHsvF(static_cast<float>(0.85 * c), 1.0f, 1.0f, 1.0f);

    // Definition 1 interpolates hue and value between these breakpoints, darkening near the
    // bottom. Example: c = 0.5 falls between 0.43 and 0.55, f is about 0.58, so the hue is about
    // 0.39 and the value is 1.
    static constexpr double pos[] = {0, 0.18, 0.24, 0.43, 0.55, 0.75, 0.85, 0.95, 0.98, 1.0};
    static constexpr double hue[] = {0, 0.1, 0.18, 0.26, 0.48, 0.64, 0.72, 0.78, 0.85, 0.85};
    static constexpr double val[] = {1, 1, 1, 1, 1, 1, 1, 0.3, 0.1, 0};
    int k = 0;
    while (k < 8 && c >= pos[k + 1])
        ++k;
    const double f = (c - pos[k]) / (pos[k + 1] - pos[k]);
    const double h = hue[k] + (hue[k + 1] - hue[k]) * f;
    const double v = val[k] + (val[k + 1] - val[k]) * f;
    return QColor::fromHsvF(static_cast<float>(h), 1.0f, static_cast<float>(v), 1.0f);
}

void VuqPlot::setColourBarDefinition(int def) { colourBarDef = def; }

QString VuqPlot::formatColourBarLabel(double value)
{
    // Zero fraction digits give labels such as "1e+03", which drawRichText turns into a
    // superscript power when process is 1.
    return QStringLiteral("%1").arg(value, 0, 'e', 0);
}

bool VuqPlot::directCells() const
{
    const QImage::Format format = plot->format();
    // Direct writing applies only inside beginCells/endCells, and only to 32-bit formats where
    // each pixel is one QRgb.
    return cellBatch && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied);
}

// The pixels a cell with these corners covers when written straight into the page; empty
// (c0 > c1 or r0 > r1) when none of them is on the page.
VuqPlot::PixelBox VuqPlot::pixelBoxOf(double x1, double y1, double x2, double y2) const
{
    // Both corners are floored, so the right and bottom pixels are included. Example: x from 10.4
    // to 12.7 covers columns 10 to 12. The box is then cut to the page.
    const QRectF cell = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    auto pixelOf = [](double v) { return static_cast<int>(std::floor(v)); };
    return {std::max(0, pixelOf(cell.left())), std::min(plot->width() - 1, pixelOf(cell.right())),
            std::max(0, pixelOf(cell.top())), std::min(plot->height() - 1, pixelOf(cell.bottom()))};
}

// The colour of a logarithmic value, clamped to the colour range; false for the bottom of the
// range (white), which is not painted.
bool VuqPlot::cellColour(double zLog, double cMin, double cMax, QColor* colour) const
{
    // Larger values take smaller positions. Example: with cMin 0 and cMax 3, zLog 1.5 gives 0.5;
    // zLog 3 gives 0, the top colour; zLog 0 gives 1 and is not painted.
    const double zl = std::min(std::max(zLog, cMin), cMax);
    const double c = 1.0 - (zl - cMin) / (cMax - cMin);
    if (c == 1.0)
        return false;
    *colour = colourBarDefinition(c);
    return true;
}

void VuqPlot::fillPixels(const PixelBox& box, QRgb rgb)
{
    uchar* bits = plot->bits();
    const qsizetype stride = plot->bytesPerLine();
    for (int r = box.r0; r <= box.r1; ++r) {
        // Rows are addressed through bytesPerLine, which can include padding at the end of each
        // line.
        QRgb* line = reinterpret_cast<QRgb*>(bits + r * stride);
        std::fill(line + box.c0, line + box.c1 + 1, rgb);
    }
}

// One cell in the colour of its logarithmic value, clamped to the colour range; the bottom
// of the range (white) is not painted.
void VuqPlot::fillCell(double x1, double y1, double x2, double y2, double zLog, double cMin,
                       double cMax)
{
    QColor colour;
    if (!cellColour(zLog, cMin, cMax, &colour))
        return;
    if (directCells()) {
        fillPixels(pixelBoxOf(x1, y1, x2, y2), colour.rgb());
        return;
    }
    // Drawn with a painter: the outline and the fill share the cell's colour.
    const QRectF cell = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    QPainter painter(plot.get());
    QPen pen(colour);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawRect(cell);
}

// Between these two calls, fillCell and drawSpectrogramCells write pixels straight into the page
// on 32-bit formats.
void VuqPlot::beginCells() { cellBatch = true; }

void VuqPlot::endCells() { cellBatch = false; }

double VuqPlot::memoLog(double x) const
{
    // The key is the exact bit pattern, so -0.0 and 0.0 take different slots.
    quint64 bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // The bits are mixed and their top 11 bits index the slot. Each slot holds one value, and a
    // colliding input overwrites it; the result always equals SafeLog(x).
    LogMemo& m = logMemo[static_cast<size_t>(((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> 53)];
    if (m.bits != bits) {
        m.bits = bits;
        m.value = SafeLog(x);
    }
    return m.value;
}

bool VuqPlot::cellFrame(int iRow, int iCol, double colourBarMin, double colourBarMax, CellFrame* f)
{
    // Cells always use a linear x axis; only y can be logarithmic.
    if (!drawable(iRow, iCol, &f->p))
        return false;
    f->zMin = colourBarMin;
    f->zMax = colourBarMax;
    f->cMin = memoLog(colourBarMin);
    f->cMax = memoLog(colourBarMax);
    // The colour range must be finite and rising in logarithms; otherwise no cell can be coloured.
    if (!std::isfinite(f->cMin) || !std::isfinite(f->cMax) || !(f->cMax > f->cMin))
        return false;
    f->logY = scaleTypeY[static_cast<size_t>(f->p.idx)] == 1;
    return axisRange(f->p.idx, 0, false, &f->xMin, &f->xMax) &&
           axisRange(f->p.idx, 1, f->logY, &f->yMin, &f->yMax);
}

bool VuqPlot::cellCorners(const CellFrame& f, double xBegin, double xEnd, double yBegin, double yEnd,
                          double* x1, double* y1, double* x2, double* y2) const
{
    // Cell edges are mapped to pixels in the same space as the axis range.
    if (f.logY) {
        yBegin = memoLog(yBegin);
        yEnd = memoLog(yEnd);
    }
    if (!std::isfinite(xBegin) || !std::isfinite(xEnd) || !std::isfinite(yBegin) || !std::isfinite(yEnd))
        return false;
    // Cell edges are clamped to the axis range, in order, so parts outside the panel shrink to its
    // edge.
    auto clampTo = [](double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    xBegin = clampTo(xBegin, f.xMin, f.xMax);
    xEnd = clampTo(xEnd, f.xMin, f.xMax);
    yBegin = clampTo(yBegin, f.yMin, f.yMax);
    yEnd = clampTo(yEnd, f.yMin, f.yMax);
    // Example: x limits 0 to 10 on a 100-pixel panel at x0 = 50 put x from 2 to 4 between pixels
    // 70 and 90.
    const double s = f.p.w / (f.xMax - f.xMin);
    const double t = f.p.h / (f.yMax - f.yMin);
    *x1 = (xBegin - f.xMin) * s + f.p.x0;
    *x2 = (xEnd - f.xMin) * s + f.p.x0;
    *y1 = (f.p.h - (yBegin - f.yMin) * t) + f.p.y0;
    *y2 = (f.p.h - (yEnd - f.yMin) * t) + f.p.y0;
    // A cell wholly outside the panel is clamped to nothing.
    return *x1 != *x2 && *y1 != *y2;
}

double VuqPlot::cellLog(const CellFrame& f, double z)
{
    // Values outside the colour range take its ends (the logarithm is monotonic).
    return z <= f.zMin ? f.cMin : z >= f.zMax ? f.cMax : SafeLog(z);
}

void VuqPlot::drawSpectrogramSlice(int iRow, int iCol, double z, double xBegin, double xEnd,
                                   double yBegin, double yEnd, double colourBarMin, double colourBarMax)
{
    // NaN and infinity are missing values; every finite value has its colour
    // (above the scale: the top colour).
    if (!std::isfinite(z))
        return;
    // The frame is worked out for each slice; drawSpectrogramCells works it out once for a whole
    // batch.
    CellFrame f;
    double x1, y1, x2, y2;
    if (!cellFrame(iRow, iCol, colourBarMin, colourBarMax, &f) ||
        !cellCorners(f, xBegin, xEnd, yBegin, yEnd, &x1, &y1, &x2, &y2))
        return;
    fillCell(x1, y1, x2, y2, cellLog(f, z), f.cMin, f.cMax);
}

void VuqPlot::drawSpectrogramCells(int iRow, int iCol, const SpectrogramCell* cells, int n, int stride,
                                   double colourBarMin, double colourBarMax)
{
    CellFrame f;
    if (n < 1 || !cellFrame(iRow, iCol, colourBarMin, colourBarMax, &f))
        return;
    // Without direct pixels or a positive stride, the cells are drawn one by one.
    if (!directCells() || stride < 1) {
        // One by one, as drawSpectrogramSlice draws them, on the frame worked out once.
        for (int i = 0; i < n; ++i) {
            const SpectrogramCell& c = cells[i];
            double x1, y1, x2, y2;
            if (std::isfinite(c.z) && cellCorners(f, c.xBegin, c.xEnd, c.yBegin, c.yEnd, &x1, &y1, &x2, &y2))
                fillCell(x1, y1, x2, y2, cellLog(f, c.z), f.cMin, f.cMax);
        }
        return;
    }
    // The pixels of every cell first (an empty box for a cell that is not drawn), then the
    // cells in order.
    cellBoxes.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const SpectrogramCell& c = cells[i];
        double x1, y1, x2, y2;
        PixelBox& box = cellBoxes[static_cast<size_t>(i)];
        box = {0, -1, 0, -1};
        if (std::isfinite(c.z) && cellCorners(f, c.xBegin, c.xEnd, c.yBegin, c.yEnd, &x1, &y1, &x2, &y2))
            box = pixelBoxOf(x1, y1, x2, y2);
    }
    // A value this far above the bottom of the colour range has a logarithm clearly above it,
    // so a colour other than the unpainted white, without taking the logarithm.
    constexpr double kClearlyAbove = 1.0 + 1e-9;
    // The floor of 1e-33 matches the lowest value SafeLog tells apart.
    const double paintedFrom = std::max(f.zMin, 1e-33) * kClearlyAbove;
    for (int i = 0; i < n; ++i) {
        const PixelBox& box = cellBoxes[static_cast<size_t>(i)];
        if (box.c0 > box.c1 || box.r0 > box.r1)
            continue;
        // Left out when the cell `stride` further on paints every pixel of this one again.
        if (i + stride < n) {
            const PixelBox& later = cellBoxes[static_cast<size_t>(i + stride)];
            if (cells[i + stride].z > paintedFrom && later.c0 <= box.c0 && later.c1 >= box.c1 &&
                later.r0 <= box.r0 && later.r1 >= box.r1)
                continue;
        }
        QColor colour;
        if (cellColour(cellLog(f, cells[i].z), f.cMin, f.cMax, &colour))
            fillPixels(box, colour.rgb());
    }
}

void VuqPlot::drawColourBox(int iRow, int iCol, double colourBarMin, double colourBarMax, QString label,
                            int iRowB)
{
    // With several columns and iRowB above 0, the bar is moved to the last column and spans its
    // rows from the top row to the bottom row.
    if (numCols > 1 && iRowB > 0) {
        iCol = numCols - 1;
        iRow = 0;
        iRowB = numRows - 1;
    }
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    double h = p.h;
    // By default the bar is as tall as the panel. A valid iRowB extends it to the bottom of that
    // row's panel.
    if (iRowB != -1) {
        Panel below;
        if (panelAt(iRowB, iCol, &below))
            h = (below.y0 + below.h) - p.y0;
    }
    const double bx = p.x0 + p.w + 20;
    const double bR = bx + colourBarWidth;

    QPainter painter(plot.get());
    painter.setPen(Qt::black);
    // The label is rotated and centred on the bar's height, 10 pixels right of the frame.
    painter.translate(p.x0 + p.w + 10, p.y0 + h / 2);
    painter.rotate(270);
    drawRichText(label, fontColourBox, 2, &painter, 2);
    painter.resetTransform();
    if (!(h > 0))
        return;

    // At least 100 lines, and otherwise one per pixel of height. The bottom line is at position 1,
    // so it is white; the top approaches 0.
    const int n = std::clamp(truncToInt(h), 100, 1000000);
    for (int i = 0; i < n; ++i) {
        const double d = i * (h / n);
        const double row = p.y0 + h - d;
        QPen pen(colourBarDefinition((h - d) / h));
        pen.setWidth(1);
        painter.setPen(pen);
        painter.drawLine(QPointF(bx, row), QPointF(bx + colourBarWidth, row));
    }
    QPen black(Qt::black);
    black.setWidth(1);
    painter.setPen(black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(bx, p.y0, colourBarWidth, h));

    // Labels sit on a logarithmic scale; a range that is not finite and rising leaves the bar
    // unlabelled.
    const double cMin = SafeLog(colourBarMin);
    const double cMax = SafeLog(colourBarMax);
    if (!std::isfinite(cMin) || !std::isfinite(cMax) || !(cMax > cMin))
        return;
    const double t = h / (cMax - cMin);
    auto row = [&](double v) { return (h - (v - cMin) * t) + p.y0; };
    auto label1 = [&](double r, double value) {
        painter.translate(bR + gapBetweenAxisAndTick, r);
        drawRichText(formatColourBarLabel(value), fontTicksColour, 0, &painter, 1);
        painter.resetTransform();
    };
    int decadeLabels = 0;
    // Decades from 1e-20 to 1e19 are labelled, with the minor labels following the rule
    // drawLogTicks uses.
    for (int k = -20; k <= 19; ++k) {
        if (cMin <= k && k <= cMax) {
            if (cMin < k && k < cMax)
                painter.drawLine(QPointF(bR, row(k)), QPointF(bR - iPlotTickMajor, row(k)));
            label1(row(k), std::pow(10.0, k));
            ++decadeLabels;
        }
    }
    for (int k = -20; k <= 19; ++k) {
        bool labelledThisDecade = false;
        for (int j = 2; j <= 9; ++j) {
            const double value = j * std::pow(10.0, k);
            const double v = SafeLog(value);
            if (!(cMin < v && v < cMax))
                continue;
            painter.drawLine(QPointF(bR, row(v)), QPointF(bR - iPlotTickMinor, row(v)));
            if (decadeLabels == 0 || (decadeLabels == 1 && !labelledThisDecade)) {
                label1(row(v), value);
                labelledThisDecade = true;
            }
        }
    }
}

void VuqPlot::setVandrelEnergyTable(int iRow, int iCol, int n, const float* lower, const float* upper,
                                    const float* centre)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    // The bin count is reset before any check, so a refused call leaves no bins for
    // drawVandrelSlice or drawVandrelEnergyLines.
    numEnergyBinVandrel = 0;
    if (lower == nullptr || upper == nullptr || centre == nullptr)
        return;
    const bool logY = scaleTypeY[static_cast<size_t>(p.idx)] == 1;
    double yMin, yMax;
    if (!axisRange(p.idx, 1, logY, &yMin, &yMax))
        return;
    // At most kMaxEnergyBins bins are stored; a negative count stores none.
    const int count = std::clamp(n, 0, kMaxEnergyBins);
    numEnergyBinVandrel = count;
    const double t = p.h / (yMax - yMin);

    QPainter painter(plot.get());
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setWidth(iPlotLineWidth);
    painter.setPen(pen);
    bool sideTexts = false;
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Bin edges are placed by their logarithm on the panel's y range. The rows are stored as
        // floats for the slice and line drawers.
        const double lowerRow = (p.h - (SafeLog(lower[i]) - yMin) * t) + p.y0;
        const double upperRow = (p.h - (SafeLog(upper[i]) - yMin) * t) + p.y0;
        energyLowerVandrel[k] = static_cast<float>(lowerRow);
        energyUpperVandrel[k] = static_cast<float>(upperRow);
        energyCentreValueVandrel[k] = centre[i];
        const double labelRow = (lowerRow + upperRow) / 2;
        // The rows of every bin are stored, but only bins whose middle falls inside the panel get
        // a label.
        if (!(p.y0 < labelRow && labelRow < p.y0 + p.h))
            continue;
        // Centres of 100 or more are written with one digit in exponent form (250 becomes
        // "2.5e+02"); smaller ones with one decimal ("12.3").
        const QString text = centre[i] >= 100.0f
                                 ? QStringLiteral("%1").arg(double(centre[i]), 0, 'e', 1)
                                 : QStringLiteral("%1").arg(double(centre[i]), 0, 'f', 1);
        painter.translate(p.x0 - gapBetweenAxisAndTick, labelRow);
        drawRichText(text, fontTicks, 1, &painter, 0);
        painter.resetTransform();
        // The angle texts are written once, beside the first labelled bin.
        if (!sideTexts) {
            sideTexts = true;
            const double x = p.x0 + p.w + 2 * gapBetweenAxisAndTick;
            auto side = [&](double y, const QString& s, int align) {
                painter.translate(x, y);
                painter.rotate(270);
                drawRichText(s, fontColourBox, align, &painter, 0);
                painter.resetTransform();
            };
            side(upperRow, QStringLiteral("180"), 2);
            side(lowerRow, QStringLiteral("0"), 2);
            side(lowerRow + 20, QStringLiteral("Flow"), 1);
        }
    }
}

void VuqPlot::drawVandrelSlice(int iRow, int iCol, double z, double xBegin, double xEnd, double yBegin,
                               double yEnd, double ePos, double colourBarMin, double colourBarMax)
{
    Panel p;
    if (!drawable(iRow, iCol, &p) || !std::isfinite(z))
        return;
    int bin = -1;
    // The last bin whose stored centre, widened from float, equals ePos exactly is used; ePos must
    // therefore match the float value that was stored.
    for (int i = 0; i < numEnergyBinVandrel; ++i)
        if (static_cast<double>(energyCentreValueVandrel[static_cast<size_t>(i)]) == ePos)
            bin = i;
    if (bin < 0)
        return;
    const double L = energyLowerVandrel[static_cast<size_t>(bin)];
    const double U = energyUpperVandrel[static_cast<size_t>(bin)];
    // Bins whose rows fail these bounds are not drawn.
    if (!(L >= p.y0 && U <= p.y0 + p.h))
        return;
    const double cMin = memoLog(colourBarMin);
    const double cMax = memoLog(colourBarMax);
    if (!std::isfinite(cMin) || !std::isfinite(cMax) || !(cMax > cMin))
        return;
    // Values outside the colour range take its ends (the logarithm is monotonic).
    const double zLog = z <= colourBarMin ? cMin : z >= colourBarMax ? cMax : SafeLog(z);
    double xMin, xMax;
    if (!axisRange(p.idx, 0, false, &xMin, &xMax))
        return;
    if (!std::isfinite(xBegin) || !std::isfinite(xEnd) || !std::isfinite(yBegin) || !std::isfinite(yEnd))
        return;
    auto clampTo = [](double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    xBegin = clampTo(xBegin, xMin, xMax);
    xEnd = clampTo(xEnd, xMin, xMax);
    // Angles are clamped to 0 to 180.
    yBegin = std::clamp(yBegin, 0.0, 180.0);
    yEnd = std::clamp(yEnd, 0.0, 180.0);
    const double s = p.w / (xMax - xMin);
    const double x1 = (xBegin - xMin) * s + p.x0;
    const double x2 = (xEnd - xMin) * s + p.x0;
    // Angle 0 at the bin's upper-edge row, 180 at its lower-edge row.
    const double H = U - L;
    // Example: a lower row at 300 and an upper row at 200 give H = -100, and angle 90 maps to 250,
    // midway. The result is clamped to the panel.
    auto rowOf = [&](double angle) { return std::clamp((H - angle * H / 180) + L, p.y0, p.y0 + p.h); };
    const double y1 = rowOf(yBegin);
    const double y2 = rowOf(yEnd);
    // Cells that collapse to zero width or height after clamping are not drawn.
    if (x1 == x2 || y1 == y2)
        return;

    fillCell(x1, y1, x2, y2, zLog, cMin, cMax);
}

void VuqPlot::drawVandrelEnergyLines(int iRow, int iCol)
{
    Panel p;
    if (!drawable(iRow, iCol, &p))
        return;
    QPainter painter(plot.get());
    QPen pen(Qt::black);
    pen.setWidth(iPlotLineWidth);
    painter.setPen(pen);
    // Both edges of each stored bin are drawn when they lie strictly inside the panel; bins that
    // share an edge draw it twice.
    for (int i = 0; i < numEnergyBinVandrel; ++i) {
        for (double row : {double(energyLowerVandrel[static_cast<size_t>(i)]),
                           double(energyUpperVandrel[static_cast<size_t>(i)])}) {
            if (p.y0 < row && row < p.y0 + p.h)
                painter.drawLine(QPointF(p.x0, row), QPointF(p.x0 + p.w, row));
        }
    }
}
