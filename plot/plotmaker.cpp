#include "plotmaker.h"

#include <QColor>
#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Vuqplot.h"
#include "faultinjection.h"
#include "misc.h"
#include "plotclock.h"
#include "readfile.h"

namespace {

constexpr double kGap = -3.4e38;          // what a value column holds where nothing is drawn
constexpr double kInvalidAbove = 1e30;    // values of this magnitude count as missing
constexpr double kSmallRange = 1e-5;      // a panel whose values all lie closer to 0 ...
constexpr double kSmallRangeHalf = 5.0;   // ... is drawn from -5 to 5
constexpr double kOnLimit = 0.01;         // share of an axis within which a value counts as on a limit
constexpr float kCurrentFactor = 1e6f;    // A/m^2 to microA/m^2
constexpr qint64 kMaxValuesPerVariable = 1 << 20;
constexpr int kMaxImageSide = 30000;

// Quantity groups whose parallel and perpendicular parts share panels.
enum Group { gNone = -1, gV, gT, gQ, gH, gJ, gCount };
enum class Kind { Single, Vector, Parallel, Perpendicular, Field };

struct Row {
    bool sPML::*on;
    const char* name;
    Kind kind;
    int values;  // values read: 1 or 3
    Group group;
    float mult;
};

// The first row whose switch is set and whose name matches the file variable applies.
const Row kRows[] = {
    {&sPML::n, "Data_Density", Kind::Single, 1, gNone, 1.0f},
    {&sPML::v, "Data_Velocity", Kind::Vector, 3, gNone, 1.0f},
    {&sPML::vpara, "Data_Velocity_ComponentParallelToMagField", Kind::Parallel, 3, gV, 1.0f},
    {&sPML::vperp, "Data_Velocity_ComponentPerpendicularToMagField", Kind::Perpendicular, 3, gV, 1.0f},
    {&sPML::t, "Data_Temperature", Kind::Single, 1, gNone, 1.0f},
    {&sPML::tpara, "Data_Temperature_ComponentParallelToMagField", Kind::Parallel, 1, gT, 1.0f},
    {&sPML::tperp, "Data_Temperature_ComponentPerpendicularToMagField", Kind::Perpendicular, 1, gT, 1.0f},
    {&sPML::q, "Data_EnergyFlux", Kind::Vector, 3, gNone, 1.0f},
    {&sPML::qpara, "Data_EnergyFlux_ComponentParallelToMagField", Kind::Parallel, 3, gQ, 1.0f},
    {&sPML::qperp, "Data_EnergyFlux_ComponentPerpendicularToMagField", Kind::Perpendicular, 3, gQ, 1.0f},
    {&sPML::h, "Data_HeatFlux", Kind::Vector, 3, gNone, 1.0f},
    {&sPML::hpara, "Data_HeatFlux_ComponentParallelToMagField", Kind::Parallel, 3, gH, 1.0f},
    {&sPML::hperp, "Data_HeatFlux_ComponentPerpendicularToMagField", Kind::Perpendicular, 3, gH, 1.0f},
    {&sPML::b, "Data_MagField", Kind::Field, 3, gNone, 1.0f},
    {&sPML::scp, "Data_Potential", Kind::Single, 1, gNone, 1.0f},
    {&sPML::j, "Data_Current", Kind::Vector, 3, gNone, kCurrentFactor},
    {&sPML::jpara, "Data_Current_ComponentParallelToMagField", Kind::Parallel, 3, gJ, kCurrentFactor},
    {&sPML::jperp, "Data_Current_ComponentPerpendicularToMagField", Kind::Perpendicular, 3, gJ, kCurrentFactor},
};

const char* const kColours[PlotPanel::kMaxSeries] = {"black", "blue",       "red",        "lime", "magenta",
                                                     "cyan",  "navy",       "darkorange", "blueviolet", nullptr};

// One plotted series: where its values come from and the column they go to.
struct Series {
    int var = 0;
    int valueIndex = 0;  // position of the value in the variable's record values
    double fill = 0.0;
    float mult = 1.0f;
    double vMin = 3e30;
    double vMax = -3e30;
    std::vector<double> column;
};

// One plotted variable: read once per record, feeding `count` consecutive series.
struct PlottedVariable {
    int var = 0;
    qint64 elements = 0;  // values the reader writes for it per record
    int firstSeries = 0;
    int count = 0;
};

int imageSide(double v)
{
    if (!(v >= 1.0))
        return 0;
    return v >= kMaxImageSide ? kMaxImageSide : static_cast<int>(v);
}

// Seconds of an ISO time text on `clock`'s axis (its day set from the first good text); NaN for a
// text that is not a time. Hours of 24 and more count into the following day.
double secondsSince(const QString& text, PlotClock& clock)
{
    if (text.size() < 19 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') ||
        text[10] != QLatin1Char('T') || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return std::nan("");
    return clock.seconds(text);
}

class MomentsPage {
public:
    MomentsPage(ReadFile& file, const sPML& settings) : file_(file), s_(settings) {}

    int numPanels() const { return static_cast<int>(panels_.size()); }
    void selectSeries();
    void layOut(VuqPlot& plot, const QString& title);
    void readRecords();
    void scaleTime(VuqPlot& plot);
    void drawFrames(VuqPlot& plot);
    void drawLabels(VuqPlot& plot);
    void drawCurves(VuqPlot& plot);

private:
    void addSeries(size_t panel, int var, int position, int valueIndex, double fill, float mult);
    void readValues(const PlottedVariable& pv);
    QStringList componentNames(int var);

    ReadFile& file_;
    const sPML& s_;
    std::vector<PlotPanel> panels_;
    std::vector<std::vector<int>> panelSeries_;  // series numbers of each panel, by position
    std::vector<Series> series_;
    std::vector<PlottedVariable> vars_;
    std::vector<double> time_;
    std::vector<float> buffer_;
    int firstParallelPanel_[gCount] = {-1, -1, -1, -1, -1};
    double tMin_ = 0, tMax_ = 1, durMajor_ = 1;
    int minorX_ = 1;
    PlotClock clock_;  // of the records; its day is the page's
};

void MomentsPage::addSeries(size_t panel, int var, int position, int valueIndex, double fill, float mult)
{
    PlotPanel& p = panels_[panel];
    const int j = p.numTimeSeries;
    if (j >= PlotPanel::kMaxSeries)
        return;
    p.tsVar[j] = var;
    p.tsVarComp[j] = position;
    p.tsFill[j] = fill;
    p.multFactor[j] = mult;
    p.numTimeSeries = j + 1;
    panelSeries_[panel].push_back(static_cast<int>(series_.size()));
    Series s;
    s.var = var;
    s.valueIndex = valueIndex;
    s.fill = fill;
    s.mult = mult;
    series_.push_back(std::move(s));
}

void MomentsPage::selectSeries()
{
    const int numVariables = file_.getNumVariables();
    for (int var = 0; var < numVariables; ++var) {
        const QString name = file_.getVariableName(var);
        const Row* row = nullptr;
        for (const Row& r : kRows)
            if (s_.*(r.on) && name == QLatin1String(r.name)) {
                row = &r;
                break;
            }
        if (!row)
            continue;

        qint64 elements = 1;
        const int dims = std::max(file_.getVariableDimension(var), 1);
        for (int d = 0; d < dims && elements <= kMaxValuesPerVariable; ++d)
            elements *= std::max(file_.getVariableSize(var, d), 0);
        if (elements > kMaxValuesPerVariable)
            continue;  // no buffer is made for a variable of absurd size

        bool numberOk = false;
        const float fillText = file_.getVariableAttr(var, QStringLiteral("FILLVAL")).toFloat(&numberOk);
        const double fill = numberOk ? static_cast<double>(fillText) : 0.0;

        PlottedVariable pv;
        pv.var = var;
        pv.elements = elements;
        pv.firstSeries = static_cast<int>(series_.size());
        pv.count = row->values;

        const int twin = row->group == gNone ? -1 : firstParallelPanel_[row->group];
        if (row->kind == Kind::Perpendicular && twin >= 0) {
            // Second series of the parallel twin's panels, component by component.
            for (int k = 0; k < row->values; ++k)
                addSeries(static_cast<size_t>(twin + k), var, row->values == 1 ? -1 : k, k, fill, row->mult);
        } else if (row->kind == Kind::Field) {
            panels_.emplace_back();
            panelSeries_.emplace_back();
            for (int k = 0; k < 3; ++k)
                addSeries(panels_.size() - 1, var, -1, k, fill, row->mult);
        } else {
            if (row->kind == Kind::Parallel)
                firstParallelPanel_[row->group] = numPanels();
            for (int k = 0; k < row->values; ++k) {
                panels_.emplace_back();
                panelSeries_.emplace_back();
                addSeries(panels_.size() - 1, var, row->values == 1 ? -1 : k, k, fill, row->mult);
            }
        }
        vars_.push_back(pv);
    }
    qint64 largest = 3;
    for (const PlottedVariable& pv : vars_)
        largest = std::max(largest, pv.elements);
    buffer_.assign(static_cast<size_t>(largest), 0.0f);
}

void MomentsPage::layOut(VuqPlot& plot, const QString& title)
{
    // A page without panels still carries its title: a one-panel layout that is never framed.
    plot.setLayout(std::max(numPanels(), 1), 1, title, QString());
    for (int i = 0; i < numPanels(); ++i) {
        plot.showValuesX(i, 0, i == numPanels() - 1 ? 1 : 0);
        plot.setPlotType(i, 0, 1);
        plot.setScaleTypeY(i, 0, 0);
        plot.setScaleTypeX(i, 0, 0);
    }
}

void MomentsPage::readValues(const PlottedVariable& pv)
{
    const bool ok = file_.getDataValue(pv.var, buffer_.data()) == 100;
    for (int k = 0; k < pv.count; ++k) {
        Series& s = series_[static_cast<size_t>(pv.firstSeries + k)];
        double stored = kGap;
        // A value the read did not deliver, or that the variable does not hold, is a gap.
        if (ok && s.valueIndex < pv.elements) {
            const double value = static_cast<double>(buffer_[static_cast<size_t>(s.valueIndex)] * s.mult);
            if (value != s.fill && std::fabs(value) < kInvalidAbove) {
                stored = value;
                s.vMin = std::min(s.vMin, value);
                s.vMax = std::max(s.vMax, value);
            }
        }
        s.column.push_back(stored);
    }
}

void MomentsPage::readRecords()
{
    // Columns grow with the file; a day of 4-second spins is reserved at once.
    constexpr size_t kReserve = 21600;
    time_.reserve(kReserve);
    for (Series& s : series_)
        s.column.reserve(kReserve);
    QString epoch;
    while (file_.readRecord(true) == 100) {
        allocationFaultPoint(FaultSite::MomentsPlot);
        const bool haveTime = file_.getDataEpoch(0, &epoch) == 100;
        time_.push_back(haveTime ? secondsSince(epoch, clock_) : std::nan(""));
        for (const PlottedVariable& pv : vars_)
            readValues(pv);
    }
}

void MomentsPage::scaleTime(VuqPlot& plot)
{
    if (!time_.empty()) {
        VuqPlot::getAutoScaleX(time_.data(), static_cast<int>(time_.size()), -1.0, -1.0, &durMajor_, &minorX_,
                               &tMin_, &tMax_);
    } else {
        // No records: the time span the header states, else the whole day.
        PlotClock header;
        const double span[2] = {secondsSince(file_.getTimeBegin(), header),
                                secondsSince(file_.getTimeEnd(), header)};
        const bool ok = std::isfinite(span[0]) && std::isfinite(span[1]);
        VuqPlot::getAutoScaleX(ok ? span : nullptr, ok ? 2 : 0, -1.0, -1.0, &durMajor_, &minorX_, &tMin_, &tMax_);
        clock_ = header;
    }
    plot.initialDate = clock_.day();
}

void MomentsPage::drawFrames(VuqPlot& plot)
{
    for (int i = 0; i < numPanels(); ++i) {
        double lo = 3e30, hi = -3e30;
        for (int k : panelSeries_[static_cast<size_t>(i)]) {
            lo = std::min(lo, series_[static_cast<size_t>(k)].vMin);
            hi = std::max(hi, series_[static_cast<size_t>(k)].vMax);
        }
        // No valid value, or all of them close to zero: a small range around zero.
        if (lo > hi || (std::fabs(lo) < kSmallRange && std::fabs(hi) < kSmallRange)) {
            lo = -kSmallRangeHalf;
            hi = kSmallRangeHalf;
        }
        int major = 0, minor = 0;
        double valMin = 0, valMax = 0;
        VuqPlot::getAutoScaleY(lo, hi, &major, &minor, &valMin, &valMax, 0);
        if (valMax > valMin && major >= 1) {
            // A value on an axis limit, or within a hair of it (single-precision values of
            // a file written to six digits sit just inside round limits), would lie on the
            // frame, and one on the top limit would not be drawn at all: such a limit moves
            // out by one step.
            const double step = (valMax - valMin) / major;
            const double hair = (valMax - valMin) * kOnLimit;
            if (hi >= valMax - hair) {
                valMax += step;
                ++major;
            }
            if (lo <= valMin + hair) {
                valMin -= step;
                ++major;
            }
        }
        if (!(valMax > valMin) || major < 1) {
            // Never an empty axis: one unit either side of the value.
            const double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
            valMin = lo - d;
            valMax = hi + d;
            major = 2;
            minor = 1;
        }
        plot.setPlotAxisLimits(i, 0, tMin_, tMax_, valMin, valMax);
        plot.drawFrame(i, 0, true);
        plot.setNumTicksY(i, 0, major, minor);
        plot.setNumTicksX(i, 0, durMajor_, minorX_);
    }
}

QStringList MomentsPage::componentNames(int var)
{
    return file_.getVariableAttr(var, QStringLiteral("REPRESENTATION_1")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The name of component `position`; a variable without enough names gets its number from 1.
QString component(const QStringList& names, int position)
{
    if (position >= 0 && position < names.size())
        return names.at(position);
    return QString::number(position + 1);
}

void MomentsPage::drawLabels(VuqPlot& plot)
{
    static const char* const kMergedVectors[] = {"Ve", "He", "Qe", "Je"};
    for (int i = 0; i < numPanels(); ++i) {
        PlotPanel& panel = panels_[static_cast<size_t>(i)];
        const int var = panel.tsVar[0];
        const QStringList names = componentNames(var);
        QString units = file_.getVariableAttr(var, QStringLiteral("UNITS"));
        // Current values are drawn in microA/m^2 (multiplied by 1e6).
        if (panel.multFactor[0] == kCurrentFactor && units.contains(QLatin1String("A/m^2")))
            units.replace(QLatin1String("A/m^2"), QLatin1String("microA/m^2"));
        QString label = file_.getVariableAttr(var, QStringLiteral("LABLAXIS"));
        if (panel.numTimeSeries == 2 && label.contains(QLatin1String("Te (para)")))
            label = QStringLiteral("Te");
        if (panel.numTimeSeries == 1 && panel.tsVarComp[0] >= 0)
            label += QLatin1Char('(') + component(names, panel.tsVarComp[0]) + QLatin1Char(')');
        if (panel.numTimeSeries == 2) {
            for (const char* v : kMergedVectors) {
                if (label.contains(QLatin1String(v) + QLatin1String(" (para)"))) {
                    label = QLatin1String(v) + QLatin1Char('(') + component(names, panel.tsVarComp[0]) + QLatin1Char(')');
                    break;
                }
            }
        }
        label += QStringLiteral(" (") + units + QLatin1Char(')');
        plot.setLabelY(i, 0, label);

        panel.tsLegend[0] = QString();
        if (panel.numTimeSeries < 2)
            continue;
        bool plainNames = names.size() < 2;
        for (const char* v : kMergedVectors)
            plainNames = plainNames || label.contains(QLatin1String(v));
        for (int j = 0; j < panel.numTimeSeries; ++j) {
            const QString own = file_.getVariableAttr(panel.tsVar[j], QStringLiteral("LABLAXIS"));
            panel.tsLegend[j] = plainNames ? own : own + QLatin1Char('(') + component(names, j) + QLatin1Char(')');
        }
    }
}

void MomentsPage::drawCurves(VuqPlot& plot)
{
    plot.setLegendLocation(1);
    const int n = static_cast<int>(time_.size());
    for (int i = 0; i < numPanels(); ++i) {
        const PlotPanel& panel = panels_[static_cast<size_t>(i)];
        const std::vector<int>& list = panelSeries_[static_cast<size_t>(i)];
        for (int j = 0; j < panel.numTimeSeries; ++j) {
            const Series& s = series_[static_cast<size_t>(list[static_cast<size_t>(j)])];
            const QColor colour = kColours[j] ? QColor(QLatin1String(kColours[j])) : QColor();
            plot.drawCurve(i, 0, colour, n, time_.data(), s.column.data(), panel.tsLegend[j], 0);
            if (panel.numTimeSeries > 1 && (panel.tsVarComp[0] == 0 || panel.tsVarComp[0] == -1))
                plot.showLegend(i, 0, j, 0);
        }
    }
}

}  // namespace

PlotMaker::PlotMaker() = default;
PlotMaker::~PlotMaker() = default;

int PlotMaker::makePlot(QString fileName, QString fileNamePotential)
{
    Q_UNUSED(fileNamePotential);
    if (!mySettings)
        return -30;
    ReadFile file;
    if (file.open(fileName) != 100)
        return -30;
    file.readHeader();
    const QString title = file.getDATASET_TITLE();

    VuqPlot plot(imageSide(mySettings->plotWidth), imageSide(mySettings->plotHeight), title, -1, false);
    plot.setPlotLineWidth(1);
    plot.setCurveLineWidth(1);
    plot.setBackgroundColor(Qt::white);

    // The spectrogram switch draws nothing here: the spectrogram has a builder of its own.
    MomentsPage page(file, *mySettings);
    page.selectSeries();
    page.layOut(plot, title);
    page.readRecords();
    page.scaleTime(plot);
    page.drawFrames(plot);
    page.drawLabels(plot);
    page.drawCurves(plot);

    qPlot = plot.plot->copy(0, 0, plot.plot->width(), plot.plot->height());
    int status = 100;
    if (mySettings->saveToFile && !plot.saveToFile(mySettings->plotFileName))
        status = kStatusPlotSaveFailed;
    file.close();
    return status;
}

bool PlotMaker::checkIfHave(int n, int* a, int type)
{
    bool have = false;
    for (int i = 0; i < n; ++i)
        if (a[i] == type)
            have = true;
    return have;
}
