// The moments plot of moments files written by the calculation driver from generated data:
// which panels appear for which switches and in which order, their labels, units and legends
// (compared with the same texts drawn alone), curves at the values the file holds, gaps, time
// across midnight and over days, and files with too little in them. Text only by region.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "misc.h"
#include "moments_test_support.h"
#include "plotmaker.h"

using namespace momtest;
using namespace plottest;

namespace {

constexpr int kW = 900;
constexpr int kH = 1000;
const QString kTitle = QStringLiteral("C1 ORLIX TL1L2B [CP3DRL + CP3DRH] Moments");

bool black(QRgb c) { return isBlack(c); }
bool blue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 90; }
bool red(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }
using Pred = bool (*)(QRgb);
const Pred kColour[] = {black, blue, red};

class MomentsPlot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        vzgen::Config cfg = drivertest::smallConfig();
        cfg.spins = 16;
        // A plasma that changes from spin to spin would need a generator option; the field and
        // spin phase already make the components differ.
        ASSERT_EQ(makeMoments(sub("full"), cfg, everyMoment(), path("full.cef")), 100);
        sWML basic;
        basic.n = basic.v = basic.t = basic.vpara = basic.vperp = true;
        ASSERT_EQ(makeMoments(sub("basic"), cfg, basic, path("basic.cef")), 100);
        cfg.start = QStringLiteral("2004-01-01T23:59:30.000Z");
        ASSERT_EQ(makeMoments(sub("midnight"), cfg, everyMoment(), path("midnight.cef")), 100);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path(const QString& name) { return dir_->filePath(name); }
    static QString sub(const QString& name)
    {
        QDir(dir_->path()).mkpath(name);
        return dir_->filePath(name);
    }

    // Draws `file` with the given switches set; expects success.
    static QImage draw(const QString& file, std::initializer_list<bool sPML::*> on, int w = kW, int h = kH)
    {
        sPML s;
        s.on = true;
        for (bool sPML::*sw : on)
            s.*sw = true;
        s.plotWidth = w;
        s.plotHeight = h;
        PlotMaker m;
        m.mySettings = &s;
        EXPECT_EQ(m.makePlot(file, QString()), 100);
        EXPECT_EQ(m.qPlot.size(), QSize(w, h));
        return m.qPlot;
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* MomentsPlot::dir_ = nullptr;

// Every panel of the page is framed and separated from the next by white space.
void expectPanels(const QImage& img, int n)
{
    const Page page = pageOf(img.width(), img.height(), n);
    for (int i = 0; i < n; ++i) {
        const QRectF& p = page.panel[static_cast<size_t>(i)];
        SCOPED_TRACE(testing::Message() << "panel " << i << " of " << n);
        EXPECT_TRUE(darkNear(img, p.left(), p.center().y()));
        EXPECT_TRUE(darkNear(img, p.right(), p.center().y()));
        EXPECT_TRUE(darkNear(img, p.left() + 3 * p.width() / 7, p.top()));
        EXPECT_TRUE(darkNear(img, p.left() + 3 * p.width() / 7, p.bottom()));
        if (i + 1 < n) {
            const double gap = (p.bottom() + page.panel[static_cast<size_t>(i + 1)].top()) / 2;
            EXPECT_TRUE(whiteAround(img, p.left() + 3 * p.width() / 7, gap, 1));
        }
    }
    // Nothing is drawn below the last panel's strip of time values.
    const QRectF& last = page.panel.back();
    EXPECT_EQ(inkIn(img, QRect(0, static_cast<int>(last.bottom()) + 40, img.width(),
                               img.height() - static_cast<int>(last.bottom()) - 40)), 0);
}

// Labels (exactly) and legends (their ink) as the same texts drawn alone give them.
void expectTexts(const QImage& img, const QStringList& labels, const std::vector<QStringList>& legends)
{
    const QImage want = textsOf(img.width(), img.height(), kTitle, labels, legends);
    EXPECT_TRUE(samePixels(img, want, QRect(80, 0, img.width() - 80, 18))) << "title";
    // Value labels of seven or eight characters (a near-constant series) reach into the
    // axis labels' strip: exact left of x = 12, every pixel of the labels inked up to x = 25.
    EXPECT_TRUE(samePixels(img, want, QRect(0, 0, 12, img.height()))) << "labels";
    EXPECT_GT(inkCovered(want, img, QRect(0, 0, 25, img.height())), 0.999) << "labels";
    const Page page = pageOf(img.width(), img.height(), static_cast<int>(labels.size()));
    for (size_t i = 0; i < legends.size(); ++i) {
        const QRectF& p = page.panel[i];
        const QRect box(static_cast<int>(p.left()) + 10, static_cast<int>(p.top()) + 1, 120, 45);
        const double covered = inkCovered(want, img, box);
        if (legends[i].isEmpty()) {
            // No legend: the legend sample of a panel with legends would be missing here.
            const QImage other = textsOf(img.width(), img.height(), kTitle, labels,
                                         std::vector<QStringList>(legends.size(), {QStringLiteral("Ve (para)")}));
            EXPECT_LT(inkCovered(other, img, box), 0.6) << "panel " << i << " shows a legend";
        } else {
            EXPECT_GT(covered, 0.97) << "legend of panel " << i;
        }
    }
}

TEST_F(MomentsPlot, PanelsLabelsAndLegendsFollowTheSwitches)
{
    const QString ve = QStringLiteral("Ve (para)"), vp = QStringLiteral("Ve (perp)");
    struct Case {
        const char* name;
        std::vector<bool sPML::*> on;
        QStringList labels;
        std::vector<QStringList> legends;
    };
    const std::vector<Case> cases = {
        {"density", {&sPML::n}, {"Ne (cm^-3)"}, {{}}},
        {"field", {&sPML::b}, {"B (nT)"}, {{"B(x)", "B(y)", "B(z)"}}},
        {"merged velocity",
         {&sPML::vpara, &sPML::vperp},
         {"Ve(x) (km s^-1)", "Ve(y) (km s^-1)", "Ve(z) (km s^-1)"},
         {{ve, vp}, {}, {}}},
        {"perpendicular velocity alone",
         {&sPML::vperp},
         {"Ve (perp)(x) (km s^-1)", "Ve (perp)(y) (km s^-1)", "Ve (perp)(z) (km s^-1)"},
         {{}, {}, {}}},
        {"merged heat flux",
         {&sPML::hpara, &sPML::hperp},
         {"He(x) (microW m^-2)", "He(y) (microW m^-2)", "He(z) (microW m^-2)"},
         {{"He (para)", "He (perp)"}, {}, {}}},
        {"merged temperature", {&sPML::tpara, &sPML::tperp}, {"Te (MK)"}, {{"Te (para)", "Te (perp)"}}},
        {"current in microampere", {&sPML::j}, {"Je(x) (microA/m^2)", "Je(y) (microA/m^2)", "Je(z) (microA/m^2)"}, {{}, {}, {}}},
        {"file order, not switch order",
         {&sPML::scp, &sPML::t, &sPML::n},
         {"Ne (cm^-3)", "Te (MK)", "Sc pot (eV)"},
         {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sPML s;
        for (bool sPML::*sw : c.on)
            s.*sw = true;
        s.plotWidth = kW;
        s.plotHeight = kH;
        s.spectroEmin = 10;
        s.spectroEmax = 1e4;
        s.spectroCmin = 1;
        s.spectroCmax = 1e8;
        PlotMaker m;
        m.mySettings = &s;
        ASSERT_EQ(m.makePlot(path("full.cef"), QString()), 100);
        expectPanels(m.qPlot, static_cast<int>(c.labels.size()));
        expectTexts(m.qPlot, c.labels, c.legends);
    }
}

TEST_F(MomentsPlot, EverySwitchGivesEveryQuantity)
{
    // 44 series in 29 panels: nothing selected is left out.
    const QImage img = draw(path("full.cef"),
                            {&sPML::n, &sPML::v, &sPML::q, &sPML::h, &sPML::t, &sPML::p, &sPML::vpara, &sPML::vperp,
                             &sPML::tpara, &sPML::tperp, &sPML::qpara, &sPML::qperp, &sPML::hpara, &sPML::hperp,
                             &sPML::j, &sPML::jpara, &sPML::jperp, &sPML::b, &sPML::scp},
                            kW, 2400);
    img.save(artefactPath(QStringLiteral("moments-every-quantity.png")));
    expectPanels(img, 29);
    // The last panel (potential) has its curve: the tables did not run out before it.
    const Page page = pageOf(kW, 2400, 29);
    const Track pot = track(path("full.cef"), "Data_Potential", 0);
    const Limits l = limitsOf({&pot});
    for (size_t r = 1; r + 1 < pot.t.size(); r += 3) {
        const QPointF px = pixelOf(page.panel[28], l, pot.t[r], pot.v[r]);
        EXPECT_TRUE(anyNear(img, px.x(), px.y(), black, 2)) << r;
    }
}

// The curves pass through the pixels of the values the file holds, in the series' colours.
TEST_F(MomentsPlot, CurvesAtTheFileValues)
{
    struct Series { const char* var; int k; double mult; };
    struct Case {
        const char* name;
        std::vector<bool sPML::*> on;
        std::vector<std::vector<Series>> panels;  // series by panel, in colour order
    };
    const std::vector<Case> cases = {
        {"velocity", {&sPML::v}, {{{"Data_Velocity", 0, 1}}, {{"Data_Velocity", 1, 1}}, {{"Data_Velocity", 2, 1}}}},
        {"field", {&sPML::b}, {{{"Data_MagField", 0, 1}, {"Data_MagField", 1, 1}, {"Data_MagField", 2, 1}}}},
        {"temperatures",
         {&sPML::tpara, &sPML::tperp},
         {{{"Data_Temperature_ComponentParallelToMagField", 0, 1}, {"Data_Temperature_ComponentPerpendicularToMagField", 0, 1}}}},
        {"current", {&sPML::j}, {{{"Data_Current", 0, 1e6}}, {{"Data_Current", 1, 1e6}}, {{"Data_Current", 2, 1e6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sPML s;
        for (bool sPML::*sw : c.on)
            s.*sw = true;
        s.plotWidth = kW;
        s.plotHeight = kH;
        PlotMaker m;
        m.mySettings = &s;
        ASSERT_EQ(m.makePlot(path("full.cef"), QString()), 100);
        const Page page = pageOf(kW, kH, static_cast<int>(c.panels.size()));
        for (size_t i = 0; i < c.panels.size(); ++i) {
            std::vector<Track> tracks;
            for (const Series& sr : c.panels[i])
                tracks.push_back(track(path("full.cef"), sr.var, sr.k, sr.mult));
            std::vector<const Track*> ptrs;
            for (const Track& t : tracks)
                ptrs.push_back(&t);
            const Limits l = limitsOf(ptrs);
            for (size_t j = 0; j < tracks.size(); ++j)
                for (size_t r = 0; r < tracks[j].t.size(); ++r) {
                    const QPointF px = pixelOf(page.panel[i], l, tracks[j].t[r], tracks[j].v[r]);
                    // The last series drawn lies on top; an earlier one may be hidden under it.
                    const bool hidden = j + 1 < tracks.size() &&
                                        std::fabs(pixelOf(page.panel[i], l, 0, tracks[j + 1].v[r]).y() - px.y()) < 3;
                    if (!hidden) {
                        EXPECT_TRUE(anyNear(m.qPlot, px.x(), px.y(), kColour[j], 2))
                            << "panel " << i << " series " << j << " record " << r;
                    }
                }
        }
    }
}

// Black pixels strictly inside a panel (ticks left out), between two x positions.
int curveInkBetween(const QImage& img, const QRectF& p, double x0, double x1, Pred colour = black)
{
    int n = 0;
    for (int y = static_cast<int>(p.top()) + 9; y < static_cast<int>(p.bottom()) - 9; ++y)
        for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x)
            if (colour(img.pixel(x, y)))
                ++n;
    return n;
}

TEST_F(MomentsPlot, FillValuesAndFailedReadsLeaveGaps)
{
    const Columns cols = columnsOf(path("full.cef"));
    const int vy = cols.column(QStringLiteral("Data_Velocity"), 1);
    const int tempCol = cols.column(QStringLiteral("Data_Temperature"));
    ASSERT_GT(tempCol, vy);
    const QString edited = path("gaps.cef");
    ASSERT_TRUE(rewrite(path("full.cef"), edited, [&](int r, QStringList& f) {
        if (r == 5)
            f[vy] = QStringLiteral("-3.4e+38");  // one component of one record is fill
        if (r == 10)
            f = f.mid(0, vy + 2);  // the record ends after the velocity: later variables fail to read
        return true;
    }));
    const QImage img = draw(edited, {&sPML::v, &sPML::t});
    img.save(artefactPath(QStringLiteral("moments-gaps.png")));
    const Page page = pageOf(kW, kH, 4);
    const Track vel = track(edited, "Data_Velocity", 0);
    const Limits l = limitsOf({&vel});
    auto x = [&](size_t r) { return pixelOf(page.panel[0], l, vel.t[r], 0).x(); };
    // Fill in y: no curve from record 4 to 6 in the y panel; x and z go on.
    EXPECT_EQ(curveInkBetween(img, page.panel[1], x(4) + 2, x(6) - 2), 0);
    EXPECT_GT(curveInkBetween(img, page.panel[0], x(4) + 2, x(6) - 2), 0);
    EXPECT_GT(curveInkBetween(img, page.panel[2], x(4) + 2, x(6) - 2), 0);
    // The short record: its velocity is drawn, its temperature is a gap, not a stale value.
    EXPECT_GT(curveInkBetween(img, page.panel[1], x(9) + 2, x(11) - 2), 0);
    EXPECT_EQ(curveInkBetween(img, page.panel[3], x(9) + 2, x(11) - 2), 0);
    EXPECT_GT(curveInkBetween(img, page.panel[3], x(1) + 2, x(3) - 2), 0);
}

// Records across midnight keep increasing time; hour texts of 24 and more (written for the
// 2-second mode) count into the next day and draw the same page.
TEST_F(MomentsPlot, TimeKeepsIncreasingAcrossMidnight)
{
    const Track dens = track(path("midnight.cef"), "Data_Density", 0);
    ASSERT_LT(dens.t.front(), 86400);
    ASSERT_GT(dens.t.back(), 86400);
    const QImage img = draw(path("midnight.cef"), {&sPML::n});
    img.save(artefactPath(QStringLiteral("moments-midnight.png")));
    const Page page = pageOf(kW, kH, 1);
    const Limits l = limitsOf({&dens});
    EXPECT_GT(l.xLo, 86000);
    for (size_t r = 0; r < dens.t.size(); ++r) {
        const QPointF px = pixelOf(page.panel[0], l, dens.t[r], dens.v[r]);
        EXPECT_TRUE(anyNear(img, px.x(), px.y(), black, 2)) << r;
    }
    // The curve runs across the whole panel, from the first record to the last.
    const double xFirst = pixelOf(page.panel[0], l, dens.t.front(), 0).x();
    const double xLast = pixelOf(page.panel[0], l, dens.t.back(), 0).x();
    EXPECT_GT(curveInkBetween(img, page.panel[0], xFirst + 2, xFirst + 10), 0);
    EXPECT_GT(curveInkBetween(img, page.panel[0], xLast - 10, xLast - 2), 0);

    const QString hours = path("hour24.cef");
    ASSERT_TRUE(rewrite(path("midnight.cef"), hours, [](int, QStringList& f) {
        if (f[0].startsWith(QLatin1String("2004-01-02T00"))) {
            f[0].replace(0, 13, QStringLiteral("2004-01-01T24"));
        }
        return true;
    }));
    EXPECT_EQ(draw(hours, {&sPML::n}), img);
}

TEST_F(MomentsPlot, FileOfMoreThanADay)
{
    // Records three hours apart over 45 hours.
    const QString longFile = path("days.cef");
    ASSERT_TRUE(rewrite(path("full.cef"), longFile, [](int r, QStringList& f) {
        f[0] = QDateTime(QDate(2004, 1, 1), QTime(0, 30), QTimeZone::utc()).addSecs(r * 10800).toString(Qt::ISODateWithMs);
        return true;
    }));
    const Track dens = track(longFile, "Data_Density", 0);
    ASSERT_GT(dens.t.back(), 2 * 86400 - 10800);
    const QImage img = draw(longFile, {&sPML::n});
    const Page page = pageOf(kW, kH, 1);
    const Limits l = limitsOf({&dens});
    for (size_t r = 0; r < dens.t.size(); ++r) {
        const QPointF px = pixelOf(page.panel[0], l, dens.t[r], dens.v[r]);
        EXPECT_TRUE(anyNear(img, px.x(), px.y(), black, 2)) << r;
    }
}

// Rows of column `x` inside the panel (ticks left out) that hold curve ink.
std::vector<int> curveRowsAt(const QImage& img, const QRectF& p, double x)
{
    std::vector<int> rows;
    for (int y = static_cast<int>(p.top()) + 9; y < static_cast<int>(p.bottom()) - 9; ++y)
        if (black(img.pixel(static_cast<int>(std::lround(x)), y)))
            rows.push_back(y);
    return rows;
}

// Files with too little in them still give a framed page with sound axes and no stray curve;
// a near-constant density (a relative spread of 1e-5 at several magnitudes) fills its axis.
TEST_F(MomentsPlot, FilesWithLittleInThem)
{
    const Columns cols = columnsOf(path("full.cef"));
    const int densCol = cols.column(QStringLiteral("Data_Density"));
    struct Case {
        const char* name;
        std::function<bool(int, QStringList&)> edit;
        enum { None, Line, Instant, Spread } curve;  // in the density panel
    };
    // Shares of the spread by record: low, middle, high, middle, ...
    auto share = [](int r) { return (r % 4 == 0 ? 0.0 : r % 4 == 2 ? 1.0 : 0.5); };
    auto spread = [&](double base) {
        return [&, base](int r, QStringList& f) {
            f[densCol] = QString::number(base * (1 + 1e-5 * share(r)), 'g', 9);
            return true;
        };
    };
    const std::vector<Case> cases = {
        {"one record", [](int r, QStringList&) { return r == 0; }, Case::None},
        {"header only", [](int, QStringList&) { return false; }, Case::None},
        {"only fill values",
         [&](int, QStringList& f) {
             for (int k = densCol; k < f.size(); ++k)
                 if (f[k].contains(QLatin1Char('.')))
                     f[k] = QStringLiteral("-3.4e+38");
             return true;
         },
         Case::None},
        {"constant value",
         [&](int, QStringList& f) {
             f[densCol] = QStringLiteral("5");
             return true;
         },
         Case::Line},
        {"equal times",
         [](int, QStringList& f) {
             f[0] = QStringLiteral("2004-01-01T12:00:00.000Z");
             return true;
         },
         Case::Instant},
        {"near-constant 5", spread(5), Case::Spread},
        {"near-constant 1e-3", spread(1e-3), Case::Spread},
        {"near-constant 3e4", spread(3e4), Case::Spread},
        {"near-constant -5", spread(-5), Case::Spread},
        {"near-constant -250", spread(-250), Case::Spread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("little.cef"));
        ASSERT_TRUE(rewrite(path("full.cef"), file, c.edit));
        const QImage img = draw(file, {&sPML::n, &sPML::v});
        expectPanels(img, 4);
        const Page page = pageOf(kW, kH, 4);
        for (int i = 0; i < 4; ++i) {
            const QRectF& p = page.panel[static_cast<size_t>(i)];
            // Value ticks on the left frame: the axis has a range.
            int ticks = 0;
            for (int y = static_cast<int>(p.top()) + 2; y < static_cast<int>(p.bottom()) - 1; ++y)
                if (isDark(img.pixel(static_cast<int>(p.left()) + 4, y)))
                    ++ticks;
            EXPECT_GE(ticks, 2) << "panel " << i;
            EXPECT_LE(ticks, 60) << "panel " << i;
        }
        const QRectF& d = page.panel[0];
        const int ink = curveInkBetween(img, d, d.left() + 10, d.right() - 10);
        if (c.curve == Case::Line) {
            EXPECT_GT(ink, 100);
        } else if (c.curve == Case::None) {
            EXPECT_EQ(ink, 0);
        } else if (c.curve == Case::Instant) {  // the records' values at one instant, mid-axis
            EXPECT_EQ(ink, curveInkBetween(img, d, d.center().x() - 3, d.center().x() + 3));
        }
        if (c.curve != Case::Spread)
            continue;
        img.save(artefactPath(QStringLiteral("moments-spread-%1.png").arg(QString::fromLatin1(c.name).section(' ', 1))));
        const Track dens = track(file, "Data_Density", 0);
        const Limits l = limitsOf({&dens});
        // The curve passes through every record, away from the frame: its low and high
        // records lie a third of the panel or more apart, its middle ones half-way.
        double low = 0, high = 1e9;
        std::vector<double> middle;
        for (size_t r = 0; r < dens.t.size(); ++r) {
            const QPointF px = pixelOf(d, l, dens.t[r], dens.v[r]);
            EXPECT_TRUE(anyNear(img, px.x(), px.y(), black, 2)) << r;
            if (px.x() < d.left() + 3 || px.x() > d.right() - 3)
                continue;  // the first and last records lie on the side frames
            const std::vector<int> rows = curveRowsAt(img, d, px.x());
            ASSERT_FALSE(rows.empty()) << "record " << r << " drawn on or next to the frame";
            // The smallest value is the base's for a positive base, the far end's for a negative one.
            const double fromBottom = dens.v[r] > 0 ? share(static_cast<int>(r)) : 1 - share(static_cast<int>(r));
            if (fromBottom == 0)
                low = std::max(low, static_cast<double>(rows.back()));
            else if (fromBottom == 1)
                high = std::min(high, static_cast<double>(rows.front()));
            else
                middle.push_back((rows.front() + rows.back()) / 2.0);
        }
        EXPECT_GT(low - high, d.height() / 3);
        for (double m : middle)
            EXPECT_NEAR(m, (low + high) / 2, 3);
    }
}

// The spectrogram switch is read but draws nothing into the moments plot: no energy scale on
// the first panel, no colour bar beside it.
TEST_F(MomentsPlot, SpectrogramSwitchChangesNothing)
{
    sPML s;
    s.n = s.b = true;
    s.plotWidth = kW;
    s.plotHeight = kH;
    s.spectroEmin = 10;
    s.spectroEmax = 3e4;
    s.spectroCmin = 1e3;
    s.spectroCmax = 1e9;
    PlotMaker without, with;
    without.mySettings = &s;
    ASSERT_EQ(without.makePlot(path("full.cef"), QString()), 100);
    s.includeSpectrogram = true;
    with.mySettings = &s;
    ASSERT_EQ(with.makePlot(path("full.cef"), QString()), 100);
    EXPECT_EQ(with.qPlot, without.qPlot);
}

TEST_F(MomentsPlot, NoSelectedVariableKeepsTheTitle)
{
    for (auto on : {std::vector<bool sPML::*>{}, std::vector<bool sPML::*>{&sPML::b, &sPML::j}}) {
        sPML s;
        for (bool sPML::*sw : on)
            s.*sw = true;
        s.plotWidth = kW;
        s.plotHeight = kH;
        PlotMaker m;
        m.mySettings = &s;
        ASSERT_EQ(m.makePlot(path("basic.cef"), QString()), 100);
        const QImage want = textsOf(kW, kH, kTitle, {}, {});
        EXPECT_GT(inkIn(m.qPlot, QRect(80, 0, kW - 80, 18)), 50);
        EXPECT_EQ(m.qPlot, want);
    }
}

TEST_F(MomentsPlot, OpeningSizeAndSaving)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    sPML s;
    s.n = true;
    s.plotWidth = 800.9;
    s.plotHeight = 600.9;
    PlotMaker m;
    m.mySettings = &s;

    // Names the reader facade refuses, and a missing file: -30 and the image stays as it was.
    QFile::copy(path("basic.cef"), out.filePath("moments.txt"));
    for (const QString& bad : {out.filePath("moments.txt"), out.filePath("missing.cef"), QString()}) {
        EXPECT_EQ(m.makePlot(bad, QString()), -30) << qPrintable(bad);
        EXPECT_TRUE(m.qPlot.isNull());
    }

    // A capital extension opens; the size is cut to whole pixels; the saved PNG is the image.
    ASSERT_TRUE(QFile::copy(path("basic.cef"), out.filePath("MOMENTS.CEF")));
    s.saveToFile = true;
    s.plotFileName = out.filePath("plot.png");
    ASSERT_EQ(m.makePlot(out.filePath("MOMENTS.CEF"), QString()), 100);
    EXPECT_EQ(m.qPlot.size(), QSize(800, 600));
    QImage saved(s.plotFileName);
    EXPECT_EQ(saved.convertToFormat(m.qPlot.format()), m.qPlot);

    // A save that fails is reported; the drawn image is kept.
    s.plotFileName = out.filePath("no/such/folder/plot.png");
    EXPECT_EQ(m.makePlot(path("basic.cef"), QString()), kStatusPlotSaveFailed);
    EXPECT_FALSE(m.qPlot.isNull());
    EXPECT_EQ(statusText(kStatusPlotSaveFailed), QStringLiteral("Unable to save the plot image"));
}


// A batch run that writes its moments file into a folder whose name holds an end-of-header
// keyword ("restart_data" holds "start_data"): the keyword stands inside the quoted file name
// texts of the header, and the moments plot of the file still has its panels.
TEST(MomentsPlotOfABatchRun, FolderNameHoldingAnEndOfHeaderKeyword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Output gen;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
    ASSERT_EQ(vzgen::generate(drivertest::smallConfig(), dir.filePath(QStringLiteral("in")), &gen), QString());
    for (const char* folder : {"restart_data", "RESTART_DATA", "run/DATA_UNTIL/x", "Data_Until"}) {
        SCOPED_TRACE(folder);
        const QString outDir = dir.filePath(QString::fromLatin1(folder));
        ASSERT_TRUE(QDir().mkpath(outDir));
        const QString out = outDir + QStringLiteral("/moments.cef");
        QProcess p;
        p.start(QStringLiteral(VZ_BATCH_EXE), {gen.tiru, gen.kova, gen.potential, gen.aux, gen.field, "-c", "GSE",
                                               "-s", "TL1L2B", "-o", out});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray said = p.readAllStandardOutput();

        // The folder stands in the header's quoted FILE_NAME and LOGICAL_FILE_ID texts.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains("FILE_NAME = \"" + out.toUtf8() + '"'));
        EXPECT_TRUE(text.contains("ENTRY = \"" + outDir.toUtf8() + "/moments\""));

        sPML s;
        s.n = s.t = true;
        s.plotWidth = kW;
        s.plotHeight = kH;
        PlotMaker m;
        m.mySettings = &s;
        ASSERT_EQ(m.makePlot(out, QString()), 100);
        expectPanels(m.qPlot, 2);
        // Every record the run wrote reads back.
        const std::size_t records = drivertest::readMoments(out).size();
        EXPECT_GT(records, 0u);
        EXPECT_EQ(said, "Done, written " + QByteArray::number(qulonglong(records)) + " records to the output file.\n");
    }
}

}  // namespace
