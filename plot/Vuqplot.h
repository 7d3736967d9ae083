// VuqPlot: draws one page of stacked plot panels into a QImage.
//
// A page holds an optional title and subtitle and a grid of panels (rows x
// columns). Each panel has a framed plot area with its own axis limits,
// linear, logarithmic or time axes, ticks and labels, curves with legends,
// and optionally spectrogram cells with a colour bar at its right.
//
// A panel is named by (iRow, iCol), or with iCol == -1 by its panel index
// alone; the panel index is row + numRows * column. Per-panel storage is
// sized from the layout, and any call that names a panel outside the layout
// does nothing.
//
// The engine reports no errors while drawing: bad values (missing samples,
// empty ranges, out-of-range positions) are handled by fixed rules. Only
// setLayout (a refused grid) and saveToFile (a file not written) tell the
// caller about failure.
#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QPainter;

class VuqPlot {
public:
    // Panel slots available before any layout, and the most a layout may ask.
    static constexpr int kDefaultPanels = 20;
    static constexpr int kMaxPanels = 10000;
    // Bins of the stored energy table.
    static constexpr int kMaxEnergyBins = 60;
    // A y value of this magnitude or more marks a missing sample.
    static constexpr double kMissingThreshold = 1e30;

    using AxisPair = std::array<std::array<double, 2>, 2>;  // [axis x/y][low/upp]

    VuqPlot(int imageWidth, int imageHeight, QString pageTitle, int defaultFontSize, bool gui);
    ~VuqPlot();
    VuqPlot(const VuqPlot&) = delete;
    VuqPlot& operator=(const VuqPlot&) = delete;

    // --- canvas, layout, frames and text ---------------------------------
    void setPlotLineWidth(int width);
    void setCurveLineWidth(int width);
    void setBackgroundColor(QColor backgroundColor);
    // Returns false and changes nothing when the grid is empty or holds more
    // than kMaxPanels panels.
    bool setLayout(int rows, int cols, QString title, QString subTitle);
    void setPlotType(int iRow, int iCol, int plotTypeUser);
    void setScaleTypeY(int iRow, int iCol, int scaleTypeUser);
    void setScaleTypeX(int iRow, int iCol, int scaleTypeUser);
    void setGrid(bool userXgrid, bool userYgrid);
    void drawFrame(int iRow, int iCol, bool draw);
    void setPlotAxisLimits(int iRow, int iCol, double xLow, double xUpp, double yLow, double yUpp);
    double getValueFromPositionX(int iRow, int iCol, double in);
    double getValueFromPositionY(int iRow, int iCol, double in);
    void drawPlotTitle(int iRow, int iCol, QString myPlotPanelTitle);
    QSizeF drawRichText(QString textIn, QFont font, int alignment, QPainter* painter, int process);
    // Writes the page image in the format named by the file name's suffix.
    // The file appears only when it was written completely; returns whether it was.
    bool saveToFile(QString fileName);
    void setGlobalFontLabels(QFont font);
    void setGlobalFontTicks(QFont font);
    void setGlobalFontTitle(QFont font);
    void setGlobalFontLegends(QFont font);
    void setGlobalFontColourBox(QFont font);
    int indexPosition(int iRow, int iCol);
    int indexPositionReturn(int iRow, int iCol, int iWhat);
    static void toTime(int milliseconds, int* hour, int* min, int* sec, int* msec);
    static QString toTimeString(int milliseconds);

    // Rewrites a text for the rich-text path: process 1 turns "1e+05" style
    // powers of ten into superscripts, process 2 turns carets into superscripts.
    static QString richTextMarkup(const QString& text, int process);

    // --- axes, scales and ticks --------------------------------------------
    void setLabelX(int iRow, int iCol, QString label);
    void setLabelY(int iRow, int iCol, QString label);
    void setNumTicksX(int iRow, int iCol, double durMajor, int numMinor);
    void setNumTicksY(int iRow, int iCol, int numMajor, int numMinor);
    void showValuesX(int iRow, int iCol, int value);
    void setTimeStringFormat(QString format);
    static void getAutoScaleX(const double* data, int size, double userStartTime, double userStopTime,
                              double* durationMajor, int* numMinorTicks, double* valMin, double* valMax);
    static void getAutoScaleY(double min, double max, int* numMajorTicks, int* numMinorTicks,
                              double* valMin, double* valMax, int scaleType);
    static double SafeLog(double x);
    static void determineXaxisTicks(double stTime, double spTime, double* durationMajor, int* ticksMinor);
    static void determineYaxisTicks(double yMin, double yMax, double* yAxisMin, double* yAxisMax,
                                    double* tics, int scaleType);
    // Whether an axis with these limits writes its labels in exponent form.
    static bool useExponentForm(double lowLimit, double highLimit);
    // Text of a value label: linear axes and decades (minorLog false) or the
    // minor ticks of a logarithmic axis (minorLog true); `precision` -1 gives the
    // usual digits of the form (exponent form 0 or 3, else 6 significant digits).
    static QString formatTickLabel(double value, bool exponentForm, bool minorLog, int precision = -1);
    // Digits for the value labels of a linear y axis with these limits and major
    // intervals, in the form `*exponentForm` (useExponentForm's choice): the usual ones,
    // or where those would not show each tick's value (to a thousandth of a step) the
    // shorter of the two forms, written back, with the digits it needs.
    static int tickLabelPrecision(double lowLimit, double highLimit, int numMajor, bool* exponentForm);

    // --- curves and legends --------------------------------------------------
    void drawCurve(int iRow, int iCol, QColor myColor, int nPoints, const double* xData,
                   const double* yData, QString name, int plotSymbol);
    void drawLineY(int iRow, int iCol, QColor myColor, int plotLine, double yValue);
    void setLegendLocation(int location);
    void showLegend(int iRow, int iCol, int num, int plotSymbol);

    // --- colour scale and spectrogram cells ----------------------------------
    QColor colourBarDefinition(double in) const;
    void setColourBarDefinition(int def);
    void drawSpectrogramSlice(int iRow, int iCol, double z, double xBegin, double xEnd, double yBegin,
                              double yEnd, double colourBarMin, double colourBarMax);
    void drawColourBox(int iRow, int iCol, double colourBarMin, double colourBarMax, QString label,
                       int iRowB);
    // Between beginCells and endCells, spectrogram cells are written straight into the page
    // (for pages of many thousand cells): each covers the pixel columns floor(left) to
    // floor(right) and rows floor(top) to floor(bottom). That is what the single-cell painter
    // covers for cells of at least a pixel each way, but for an edge within a small fraction of
    // a pixel of a pixel border; thinner cells get the one or two columns or rows they touch.
    void beginCells();
    void endCells();
    // One cell of drawSpectrogramCells: its value and its edges in axis units; a NaN value
    // draws nothing.
    struct SpectrogramCell {
        double z, xBegin, xEnd, yBegin, yEnd;
    };
    // The cells in their order, as drawSpectrogramSlice draws them one by one. Between
    // beginCells and endCells, a cell whose pixels the cell `stride` places further on paints
    // again is left out, its colour never worked out: the page comes out the same.
    void drawSpectrogramCells(int iRow, int iCol, const SpectrogramCell* cells, int n, int stride,
                              double colourBarMin, double colourBarMax);
    // Stores at most kMaxEnergyBins bins; further bins are ignored.
    void setVandrelEnergyTable(int iRow, int iCol, int n, const float* lower, const float* upper,
                               const float* centre);
    void drawVandrelSlice(int iRow, int iCol, double z, double xBegin, double xEnd, double yBegin,
                          double yEnd, double ePos, double colourBarMin, double colourBarMax);
    void drawVandrelEnergyLines(int iRow, int iCol);
    // Text of a colour-bar value label (1000 gives "1e+03").
    static QString formatColourBarLabel(double value);

    // --- members ---------------------------------------------------------------
    int initialYear = 0;
    int initialDoy = 0;
    QDate initialDate;
    int iPlotWidth = 0;
    int iPlotHeight = 0;
    std::unique_ptr<QImage> plot;
    int imageWidthPlot = 0;
    int imageHeightPlot = 0;
    int numRows = 0;
    int numCols = 0;
    int numTotal = 0;
    double widthSubPlot = 0;
    double heightSubPlot = 0;
    double lMarginDef = 80;
    double rMarginDef = 85;
    double tMarginDef = 6;
    double bMarginDef = 6;
    double colourBarWidth = 18;
    // Per panel, indexed by the panel index; sized from the layout.
    std::vector<AxisPair> axisLimits;
    std::vector<AxisPair> axisLimitsTicks;
    std::vector<double> plotWidths;
    std::vector<double> plotHeights;
    std::vector<double> plotStartsX;
    std::vector<double> plotStartsY;
    std::vector<int> showValueX;
    std::vector<int> plotType;
    std::vector<int> scaleTypeY;
    std::vector<int> scaleTypeX;
    int iPlotTickMinor = 4;
    int iPlotTickMajor = 8;
    int iPlotLineWidth = 2;
    int iCurveLineWidth = 2;
    QString timeStringFormat = QStringLiteral("hh:mm:ss");
    int titleHeight = 0;
    bool layoutDone = false;
    std::vector<int> allValuesY;  // per row
    double heightOfValuesX = 28;
    QFont fontLabels;
    QFont fontTicks;
    QFont fontTitle;
    QFont fontLegends;
    QFont fontColourBox;
    QFont fontPanelTitle;
    QFont fontTicksColour;
    QFont fontTicksX;
    QFont fontSubTitle;
    int legendLocation = 0;
    QColor myOwnColor;
    QString myOwnName;
    std::unique_ptr<QImage> symbolToPlot;
    int numEnergyBinVandrel = 0;
    std::array<float, kMaxEnergyBins> energyLowerVandrel{};
    std::array<float, kMaxEnergyBins> energyUpperVandrel{};
    std::array<float, kMaxEnergyBins> energyCentreValueVandrel{};
    double gapBetweenAxisAndTick = 3;
    bool xGrid = false;
    bool yGrid = false;
    int colourBarDef = 0;
    bool useGUI = false;

private:
    void fillCell(double x1, double y1, double x2, double y2, double zLog, double cMin,
                  double cMax);
    struct Panel {
        int idx;
        double x0, y0, w, h;
    };
    // What every cell of a panel and colour range shares: the panel, its axis ranges (after
    // the logarithm of a logarithmic axis) and the colour range and its logarithm.
    struct CellFrame {
        Panel p;
        bool logY;
        double xMin, xMax, yMin, yMax;
        double zMin, zMax, cMin, cMax;
    };
    // Pixel columns c0..c1 and rows r0..r1.
    struct PixelBox {
        int c0, c1, r0, r1;
    };
    bool cellFrame(int iRow, int iCol, double colourBarMin, double colourBarMax, CellFrame* f);
    // The cell's corners on the page; false when it is not drawn.
    bool cellCorners(const CellFrame& f, double xBegin, double xEnd, double yBegin, double yEnd,
                     double* x1, double* y1, double* x2, double* y2) const;
    static double cellLog(const CellFrame& f, double z);
    bool cellColour(double zLog, double cMin, double cMax, QColor* colour) const;
    // Cells go straight into the page (in a batch, on a page of 32-bit pixels).
    bool directCells() const;
    PixelBox pixelBoxOf(double x1, double y1, double x2, double y2) const;
    void fillPixels(const PixelBox& box, QRgb rgb);
    std::vector<PixelBox> cellBoxes;  // of drawSpectrogramCells, kept from call to call
    // The panel's index and rectangle, or false when the panel lies outside
    // the per-panel storage.
    bool panelAt(int iRow, int iCol, Panel* p);
    // The same, and the page image exists to be drawn on.
    bool drawable(int iRow, int iCol, Panel* p);
    // Limits of one axis (0 x, 1 y) after the logarithm when `logAxis`;
    // false when they are not finite or span nothing.
    bool axisRange(int idx, int axis, bool logAxis, double* lo, double* hi) const;
    void ensurePanelSlots(int count);
    void prepareSymbol(int plotSymbol, const QColor& colour);
    void drawLogTicks(const Panel& p, bool vertical, bool writeNumbers);
    bool cellBatch = false;  // between beginCells and endCells
    // SafeLog of recently used values (cell edges, colour limits, axis limits): the same
    // results without the logarithm for values a page uses again and again.
    double memoLog(double x) const;
    struct LogMemo {
        quint64 bits;
        double value;
    };
    mutable std::array<LogMemo, 2048> logMemo;
};
