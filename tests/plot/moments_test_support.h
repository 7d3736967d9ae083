// Helpers of the moments plot and worker tests: moments files made by the calculation driver
// from generated input sets, edited copies of them, and the page geometry and texts that the
// plot engine gives a stack of panels.
#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

#include "Vuqplot.h"
#include "driver_fixture.h"
#include "plot_test_support.h"

namespace momtest {

inline sWML everyMoment() { return drivertest::RunSettings::allMoments(); }

// Runs the driver on a generated set (both sensors, potential, field, spin axis; GSE, potential
// correction) and writes the moments file `out`. Returns the driver's status.
inline int makeMoments(const QString& dir, const vzgen::Config& cfg, const sWML& wml, const QString& out)
{
    vzgen::Output gen;
    if (!vzgen::generate(cfg, dir, &gen).isEmpty())
        return -999;
    drivertest::Inputs in{gen.tiru, gen.kova, gen.potential, gen.aux, gen.field};
    drivertest::RunSettings s;
    s.sensorCombination = 2;  // TL1L2B
    s.coordinateSystem = 2;   // GSE
    s.usePotential = true;
    s.wml = wml;
    return drivertest::run(in, s, out).status;
}

// First column and value count of each variable of a moments file.
struct Columns {
    QHash<QString, std::pair<int, int>> at;
    int column(const QString& name, int k = 0) const { return at.value(name, {-1000, 0}).first + k; }
};

inline Columns columnsOf(const QString& path)
{
    Columns c;
    ReadFile f;
    if (f.open(path) != 100)
        return c;
    f.readHeader();
    int col = 0;
    for (int i = 0; i < f.getNumVariables(); ++i) {
        int n = 1;
        for (int d = 0; d < f.getVariableDimension(i); ++d)
            n *= f.getVariableSize(i, d);
        c.at.insert(f.getVariableName(i), {col, n});
        col += n;
    }
    f.close();
    return c;
}

// Copies a moments file, handing each data record's fields to `edit` (record number, fields);
// an edit that returns false drops the record.
inline bool rewrite(const QString& src, const QString& dst,
                    const std::function<bool(int, QStringList&)>& edit)
{
    QFile in(src), out(dst);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream r(&in), w(&out);
    bool data = false;
    int record = 0;
    while (!r.atEnd()) {
        const QString line = r.readLine();
        if (data && line.endsWith(QLatin1String(" $"))) {
            QStringList fields = line.chopped(2).split(QLatin1Char(','));
            if (edit(record++, fields))
                w << fields.join(QLatin1Char(',')) << " $\n";
            continue;
        }
        if (line.startsWith(QLatin1String("DATA_UNTIL")))
            data = true;
        w << line << '\n';
    }
    return true;
}

// Seconds since midnight of the first record's day of every record, and the values of one
// variable's component, read back through the reader facade.
struct Track {
    std::vector<double> t;
    std::vector<double> v;
};

inline Track track(const QString& path, const char* variable, int k, double mult = 1.0)
{
    Track tr;
    const std::vector<drivertest::Row> rows = drivertest::readMoments(path);
    QDateTime day0;
    for (const auto& row : rows) {
        const QDateTime at = QDateTime::fromString(row.time, Qt::ISODateWithMs);
        if (!day0.isValid())
            day0 = QDateTime(at.date(), QTime(0, 0), QTimeZone::utc());
        tr.t.push_back(static_cast<double>(day0.msecsTo(at)) / 1000.0);
        const double v = row.get(variable, k);
        tr.v.push_back(drivertest::isFill(v) ? -3.4e38 : static_cast<double>(static_cast<float>(v * mult)));
    }
    return tr;
}

// The panels of a moments page of `n` panels, as the plot engine lays them out, and their
// value limits for the valid values of the given tracks.
struct Page {
    std::vector<QRectF> panel;
};

inline Page pageOf(int width, int height, int n, bool title = true)
{
    VuqPlot e(width, height, QString(), -1, false);
    e.setLayout(n, 1, title ? QStringLiteral("T") : QString(), QString());
    for (int i = 0; i < n; ++i)
        e.showValuesX(i, 0, i == n - 1 ? 1 : 0);
    Page p;
    for (int i = 0; i < n; ++i) {
        e.drawFrame(i, 0, false);
        const size_t k = static_cast<size_t>(i);
        p.panel.emplace_back(e.plotStartsX[k], e.plotStartsY[k], e.plotWidths[k], e.plotHeights[k]);
    }
    return p;
}

struct Limits {
    double xLo, xHi, yLo, yHi;
};

inline Limits limitsOf(const std::vector<const Track*>& tracks)
{
    Limits l{};
    double dur = 0;
    int minor = 0;
    const Track& first = *tracks.front();
    VuqPlot::getAutoScaleX(first.t.data(), static_cast<int>(first.t.size()), -1, -1, &dur, &minor, &l.xLo, &l.xHi);
    double lo = 3e30, hi = -3e30;
    for (const Track* tr : tracks)
        for (double v : tr->v)
            if (std::fabs(v) < 1e30) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    if (lo > hi || (std::fabs(lo) < 1e-5 && std::fabs(hi) < 1e-5)) {
        lo = -5;
        hi = 5;
    }
    int major = 0;
    VuqPlot::getAutoScaleY(lo, hi, &major, &minor, &l.yLo, &l.yHi, 0);
    // Values on a limit, or within a hundredth of the axis of it, would lie on the frame: that
    // limit moves out by one step.
    const double step = (l.yHi - l.yLo) / major, hair = (l.yHi - l.yLo) * 0.01;
    if (hi >= l.yHi - hair)
        l.yHi += step;
    if (lo <= l.yLo + hair)
        l.yLo -= step;
    return l;
}

inline QPointF pixelOf(const QRectF& p, const Limits& l, double t, double v)
{
    return {p.x() + (t - l.xLo) * p.width() / (l.xHi - l.xLo), p.y() + p.height() - (v - l.yLo) * p.height() / (l.yHi - l.yLo)};
}

}  // namespace momtest

namespace momtest {

// A page holding only the texts a moments page of `labels.size()` panels should carry: the
// title, the value-axis labels and the legends (per panel, empty when none is shown).
inline QImage textsOf(int width, int height, const QString& title, const QStringList& labels,
                      const std::vector<QStringList>& legends)
{
    const int n = static_cast<int>(labels.size());
    VuqPlot e(width, height, title, -1, false);
    e.setPlotLineWidth(1);
    e.setCurveLineWidth(1);
    e.setBackgroundColor(Qt::white);
    e.setLayout(std::max(n, 1), 1, title, QString());
    for (int i = 0; i < n; ++i)
        e.showValuesX(i, 0, i == n - 1 ? 1 : 0);
    e.setLegendLocation(1);
    static const char* const colours[] = {"black", "blue", "red"};
    for (int i = 0; i < n; ++i) {
        e.drawFrame(i, 0, false);
        e.setLabelY(i, 0, labels[i]);
        const QStringList& names = legends[static_cast<size_t>(i)];
        for (int j = 0; j < names.size(); ++j) {
            e.drawCurve(i, 0, QColor(QLatin1String(colours[j % 3])), 0, nullptr, nullptr, names[j], 0);
            e.showLegend(i, 0, j, 0);
        }
    }
    return *e.plot;
}

// Share of the ink of `expected` inside `r` that `actual` also has (1 when `expected` has none).
inline double inkCovered(const QImage& expected, const QImage& actual, const QRect& r)
{
    int ink = 0, covered = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!expected.valid(x, y) || plottest::isWhite(expected.pixel(x, y)))
                continue;
            ++ink;
            if (actual.valid(x, y) && !plottest::isWhite(actual.pixel(x, y)))
                ++covered;
        }
    return ink == 0 ? 1.0 : static_cast<double>(covered) / ink;
}

// Whether both images have the same pixels inside `r`.
inline bool samePixels(const QImage& a, const QImage& b, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

}  // namespace momtest
