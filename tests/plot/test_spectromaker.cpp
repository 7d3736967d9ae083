// The spectrogram builder on generated instrument and potential files: cell colours against
// values computed from the files, the potential curve and the energy modes, sensor filters, the
// pitch-angle product, a span across midnight, potential files of other days, the texts of the
// page, and every failure status.
#include "spectromaker.h"

#include "faultinjection.h"
#include "generator.h"
#include "misc.h"
#include "plot_test_support.h"
#include "spectro_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace spectrotest;

namespace {

constexpr int kWidth = 900, kHeight = 420;
constexpr double kEMin = 1.0, kEMax = 1.0e3;

// Names of the drawn variables of a single-sensor file, or of the TIRU overlap region.
struct Drawn {
    QString data, energy, lower, upper;
};
const Drawn kSingle{"Data__", "Energy__", "Energy_DeltaLower__", "Energy_DeltaUpper__"};
const Drawn kOverlap{"Data_Overlap_TIRU", "Energy_Overlap_TIRU__", "Energy_Overlap_TIRU_DeltaLower",
                     "Energy_Overlap_TIRU_DeltaUpper"};

// Small grids, so that every cell spans several pixels: 4 azimuths x 3 polar bins, 16 TIRU
// energies from about 7 to 90 eV, KOVA from about 60 eV up.
vzgen::Config smallSet(int spins = 3)
{
    vzgen::Config c;
    c.spins = spins;
    c.tiru = {4, 3, 16, 60};
    c.kova = {4, 3, 16, 90};
    c.tPara = c.tPerp = 2.0e7;
    c.scPotential = 10.0;
    c.writeField = c.writeAux = false;
    return c;
}

QString fileSpan(const QString& path, int which)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromLatin1(f.read(20000));
    const QRegularExpression re(QStringLiteral("FILE_TIME_SPAN\\s+VALUE_TYPE\\s*=\\s*\\S+\\s+ENTRY\\s*=\\s*(\\S+)/(\\S+)"));
    return re.match(text).captured(which + 1);
}

void replaceInFile(const QString& path, const QString& from, const QString& to)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(f.readAll());
    f.close();
    text.replace(from, to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

class Spectro : public ::testing::Test {
protected:
    QTemporaryDir dir;
    vzgen::Output out;

    void generate(const vzgen::Config& c)
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(vzgen::generate(c, dir.path(), &out), QString());
    }

    SpectroMaker maker(const QString& f1, const QString& f2, const QString& pot)
    {
        SpectroMaker s;
        s.fileOrlix1 = f1;
        s.fileOrlix2 = f2;
        s.filePotential = pot;
        s.plotWidth = kWidth;
        s.plotHeight = kHeight;
        s.yMin = kEMin;
        s.yMax = kEMax;
        s.cMin = 1e-6;
        s.cMax = 1e-2;
        return s;
    }
};

// What one cell of the file should look like, computed from the file's text.
struct Cell {
    double xBegin = 0, xEnd = 0, lower = 0, upper = 0;
    bool hidden = false;  // hidden by the energy mode, or no polar value to average
    double z = 0;
};

double unitFactor(int units, double e)
{
    const double toEnergyFlux = 9.907880889867832e-12;
    if (units == 0)
        return 1.0;
    return units == 1 ? toEnergyFlux * e * e : toEnergyFlux / 1.602e-12 * e;
}

// `potential` NaN: no potential for the slice.
Cell expectedCell(const CefTable& t, const Drawn& d, const QDate& day, int r, int jA, int jE,
                  int units, int mode, double potential)
{
    const std::vector<double> sizes =
        t.values(r, d.data == kSingle.data ? QStringLiteral("Mode_RealSize__") : QStringLiteral("Mode_RealSize_Overlap_TIRU"));
    const int A = int(sizes[0]), P = int(sizes[1]);
    const std::vector<double> e = t.values(r, d.energy), lo = t.values(r, d.lower), up = t.values(r, d.upper);
    const std::vector<double> data = t.values(r, d.data);
    const int ne = int(e.size());
    const double dl = t.values(r, QStringLiteral("time_tags_DeltaLower__"))[0];
    const double du = t.values(r, QStringLiteral("time_tags_DeltaUpper__"))[0];
    const double begin = secondsSince(day, t.text(r, QStringLiteral("time_tags__"))) - dl;
    Cell c;
    c.xBegin = begin + jA * (dl + du) / A;
    c.xEnd = begin + (jA + 1) * (dl + du) / A;
    const double ec = e[size_t(jE)];
    c.lower = ec - lo[size_t(jE)];
    c.upper = ec + up[size_t(jE)];
    double weight = ec;
    const bool have = !std::isnan(potential);
    if (mode == 2 && have) {
        c.lower = std::max(0.0, c.lower - potential);
        c.upper -= potential;
        weight = ec - potential;
        c.hidden = c.upper < 0;
    }
    if (mode == 1 && have && c.lower <= potential)
        c.hidden = true;
    double sum = 0;
    int n = 0;
    for (int jP = 0; jP < P; ++jP) {
        const double v = data[size_t((jA * P + jP) * ne + jE)];
        if (v == t.fill(d.data))
            continue;
        ++n;
        if (v * unitFactor(units, weight) > 0)
            sum += v * unitFactor(units, weight);
    }
    c.hidden = c.hidden || n == 0;
    c.z = n ? sum / n : 0;
    return c;
}

struct Probe {
    double x, y;
    bool usable;
};

// The pixel in the middle of a cell, usable when the cell spans at least 5 pixels each way.
Probe probeOf(const Page& page, const Cell& c)
{
    const double x1 = page.px(c.xBegin), x2 = page.px(c.xEnd);
    if (c.lower <= 0 || c.upper <= 0)
        return {0, 0, false};
    const double y1 = page.py(c.lower), y2 = page.py(c.upper);
    const bool inside = x1 >= page.x0 && x2 <= page.x0 + page.w && y2 >= page.y0 && y1 <= page.y0 + page.h;
    return {(x1 + x2) / 2, (y1 + y2) / 2, inside && x2 - x1 >= 5 && y1 - y2 >= 5};
}

// Checks every usable cell of records `records` of one file; returns how many were checked and
// how many of them were coloured.
std::pair<int, int> checkCells(const QImage& img, const Page& page, const CefTable& t, const Drawn& d,
                               const QDate& day, std::initializer_list<int> records, int units, int mode,
                               double potential, double cMin, double cMax)
{
    int checked = 0, coloured = 0;
    for (int r : records)
        for (int jA = 0; jA < 4; ++jA)
            for (int jE = 0; jE < 17; ++jE) {
                if (t.values(r, d.energy)[size_t(jE)] < 0)
                    continue;  // fly-back entry
                const Cell c = expectedCell(t, d, day, r, jA, jE, units, mode, potential);
                const Probe p = probeOf(page, c);
                if (!p.usable)
                    continue;
                ++checked;
                const QRgb got = img.pixel(int(p.x), int(p.y));
                const QColor want = c.hidden ? QColor(Qt::white) : scaleColour(c.z, cMin, cMax);
                if (want != QColor(Qt::white))
                    ++coloured;
                EXPECT_TRUE(sameColour(got, want))
                    << "record " << r << " azimuth " << jA << " energy " << jE << " (" << c.lower << "-"
                    << c.upper << " eV): got " << qPrintable(QColor(got).name()) << ", want "
                    << qPrintable(want.name()) << " for z " << c.z;
            }
    return {checked, coloured};
}

// The colour range of a unit: four decades below the largest cell of the first record.
std::pair<double, double> rangeFor(const CefTable& t, const Drawn& d, const QDate& day, int units)
{
    double mx = 0;
    for (int jE = 0; jE < 17; ++jE)
        if (t.values(0, d.energy)[size_t(jE)] > 0)
            mx = std::max(mx, expectedCell(t, d, day, 0, 0, jE, units, 0, NAN).z);
    const double top = std::pow(10.0, std::ceil(std::log10(mx)));
    return {top / 1e4, top};
}

}  // namespace

// Every unit in every energy mode: each cell has the colour of the polar mean of its values
// times the unit's factor (weighted with the corrected energy in mode 2); mode 1 hides the bins
// at or below the potential, mode 2 moves them down by it.
TEST_F(Spectro, CellColoursForEachUnitAndEnergyMode)
{
    generate(smallSet());
    const CefTable t(out.tiru), pot(out.potential);
    const QDate day(2004, 1, 1);
    const double potential = 0.0 - pot.values(0, QStringLiteral("Spacecraft_potential__"))[0];
    ASSERT_DOUBLE_EQ(potential, 10.0);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);
    for (int units : {0, 1, 2})
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "units " << units << ", mode " << mode);
            SpectroMaker s = maker(out.tiru, QString(), out.potential);
            std::tie(s.cMin, s.cMax) = rangeFor(t, kSingle, day, units);
            s.unitsSpectro = units;
            s.spectroEnergy = mode;
            ASSERT_EQ(s.makePlot(), 100);
            ASSERT_EQ(s.qPlot.size(), QSize(kWidth, kHeight));
            const auto [checked, coloured] = checkCells(s.qPlot, page, t, kSingle, day, {0, 1, 2}, units,
                                                        mode, potential, s.cMin, s.cMax);
            EXPECT_GT(checked, 60);
            EXPECT_GT(coloured, checked / 2);
            if (units == 1 && mode == 2)
                s.qPlot.save(plottest::artefactPath(QStringLiteral("spectro_units1_mode2.png")));
        }
}

// Fill values are left out of the polar mean; values of zero or below count as zero; a cell
// whose values are all fill draws nothing.
TEST_F(Spectro, PolarMeanLeavesFillValuesOut)
{
    generate(smallSet(1));
    // Record 0, azimuth 1, energies 5 and 6 (entries 6 and 7 after the fly-back entry):
    // energy 5 keeps one polar value and gets a negative one; energy 6 is all fill.
    {
        const CefTable before(out.tiru);
        const std::vector<double> d = before.values(0, kSingle.data);
        const int ne = 17, P = 3, jA = 1;
        auto at = [&](int jP, int jE) { return size_t((jA * P + jP) * ne + jE); };
        QFile f(out.tiru);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(f.readAll());
        f.close();
        const qsizetype body = text.indexOf(QLatin1String("DATA_UNTIL"));
        QStringList fields = text.mid(body).split(QLatin1Char(','));
        // The data block is the record's last A*P*NE fields; the last one ends with the marker.
        const qsizetype first = fields.size() - qsizetype(d.size());
        auto set = [&](size_t i, const char* v) { fields[first + qsizetype(i)] = QLatin1String(" ") + QLatin1String(v); };
        set(at(0, 6), "-1.0E31");
        set(at(1, 6), "-5.0");
        set(at(0, 7), "-1.0E31");
        set(at(1, 7), "-1.0E31");
        set(at(2, 7), "-1.0E31");
        text = text.left(body) + fields.join(QLatin1Char(','));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
    }
    const CefTable t(out.tiru);
    const QDate day(2004, 1, 1);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);
    SpectroMaker s = maker(out.tiru, QString(), QString());
    s.unitsSpectro = 0;
    std::tie(s.cMin, s.cMax) = rangeFor(t, kSingle, day, 0);
    ASSERT_EQ(s.makePlot(), 100);

    const Cell one = expectedCell(t, kSingle, day, 0, 1, 6, 0, 0, NAN);
    const double kept = t.values(0, kSingle.data)[size_t((1 * 3 + 2) * 17 + 6)];
    EXPECT_DOUBLE_EQ(one.z, kept / 2);  // one value and one zero: fill left out of the count
    const Probe p1 = probeOf(page, one);
    ASSERT_TRUE(p1.usable);
    EXPECT_TRUE(sameColour(s.qPlot.pixel(int(p1.x), int(p1.y)), scaleColour(kept / 2, s.cMin, s.cMax)));
    EXPECT_FALSE(sameColour(s.qPlot.pixel(int(p1.x), int(p1.y)), scaleColour(kept / 3, s.cMin, s.cMax)));

    const Probe p2 = probeOf(page, expectedCell(t, kSingle, day, 0, 1, 7, 0, 0, NAN));
    ASSERT_TRUE(p2.usable);
    EXPECT_TRUE(plottest::isWhite(s.qPlot.pixel(int(p2.x), int(p2.y))));
    // Its neighbours in azimuth are drawn.
    const Probe p3 = probeOf(page, expectedCell(t, kSingle, day, 0, 2, 7, 0, 0, NAN));
    EXPECT_FALSE(plottest::isWhite(s.qPlot.pixel(int(p3.x), int(p3.y))));
}

// The potential is drawn as a black curve at its energy in modes 0 and 1, not in mode 2; with
// no potential file there is no curve and mode 1 hides nothing.
TEST_F(Spectro, PotentialCurveAndNoPotentialFile)
{
    generate(smallSet());
    const QDate day(2004, 1, 1);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);
    struct Case { int mode; bool curve; };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SpectroMaker s = maker(out.tiru, QString(), out.potential);
        s.spectroEnergy = c.mode;
        s.scpOff1 = -1.0;  // the file's -10 V gives a potential of 9 V
        ASSERT_EQ(s.makePlot(), 100);
        // Along the row of 9 eV: the colour scale has no black, the curve is black.
        const int y = int(page.py(9.0));
        int black = 0, probes = 0;
        for (int x = int(page.x0) + 12; x < int(page.x0 + page.w) - 12; x += 7, ++probes)
            black += plottest::anyNear(s.qPlot, x, y, plottest::isBlack, 1) ? 1 : 0;
        s.qPlot.save(plottest::artefactPath(QStringLiteral("spectro_curve_mode%1.png").arg(c.mode)));
        if (c.curve)
            EXPECT_GT(black, probes * 3 / 4) << "mode " << c.mode;
        else
            EXPECT_EQ(black, 0) << "mode " << c.mode;
    }
    // No potential file: nothing hidden in mode 1.
    const CefTable t(out.tiru);
    SpectroMaker s = maker(out.tiru, QString(), QString());
    s.spectroEnergy = 1;
    s.unitsSpectro = 0;
    std::tie(s.cMin, s.cMax) = rangeFor(t, kSingle, day, 0);
    ASSERT_EQ(s.makePlot(), 100);
    const auto [checked, coloured] = checkCells(s.qPlot, page, t, kSingle, day, {1}, 0, 1, NAN, s.cMin, s.cMax);
    EXPECT_GT(checked, 20);
    EXPECT_EQ(coloured, checked);
}

// Sensor filter: 1 leaves the KOVA file out, 2 the TIRU file; a filter that leaves no file is
// refused; a pitch-angle file is never left out.
TEST_F(Spectro, SensorFilters)
{
    generate(smallSet());
    const QDate day(2004, 1, 1);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);
    // TIRU alone reaches down to about 7 eV, KOVA alone up to about 600 eV.
    const double xMid = page.px((page.tMin + page.tMax) / 2);
    const QRect tiruOnly(int(xMid) - 20, int(page.py(14.0)), 40, int(page.py(9.0) - page.py(14.0)));
    const QRect kovaOnly(int(xMid) - 20, int(page.py(400.0)), 40, int(page.py(200.0) - page.py(400.0)));
    struct Case { int filter; bool tiru, kova; };
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}}) {
        SpectroMaker s = maker(out.tiru, out.kova, QString());
        s.unitsSpectro = 0;
        s.cMin = 1e-2;
        s.cMax = 1e3;
        s.spectroSensors = c.filter;
        ASSERT_EQ(s.makePlot(), 100);
        EXPECT_EQ(plottest::inkIn(s.qPlot, tiruOnly) > 100, c.tiru) << "filter " << c.filter;
        EXPECT_EQ(plottest::inkIn(s.qPlot, kovaOnly) > 100, c.kova) << "filter " << c.filter;
    }
    SpectroMaker kovaOfTiru = maker(out.tiru, QString(), QString());
    kovaOfTiru.spectroSensors = 2;
    EXPECT_EQ(kovaOfTiru.makePlot(), -27);
    EXPECT_TRUE(kovaOfTiru.qPlot.isNull());
    // Only the second file given: the same picture as with it first.
    SpectroMaker first = maker(out.kova, QString(), QString());
    SpectroMaker second = maker(QString(), out.kova, QString());
    ASSERT_EQ(first.makePlot(), 100);
    ASSERT_EQ(second.makePlot(), 100);
    EXPECT_EQ(first.qPlot, second.qPlot);
}

// The pitch-angle product is drawn from its TIRU overlap region, also with the KOVA filter, and
// beside a single-sensor file each file is read with its own variables.
TEST_F(Spectro, PitchAngleProduct)
{
    vzgen::Config c = smallSet();
    c.writePitch = true;
    c.writeTiru = c.writeKova = false;
    generate(c);
    QTemporaryDir single;
    vzgen::Output singleOut;
    vzgen::Config cs = smallSet();
    cs.writeKova = cs.writePotential = false;
    cs.tiru = {4, 3, 6, 80};  // about 200 to 500 eV
    ASSERT_EQ(vzgen::generate(cs, single.path(), &singleOut), QString());

    const CefTable t(out.pitch);
    const QDate day(2004, 1, 1);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.pitch, 0)),
                    secondsSince(day, fileSpan(out.pitch, 1)), kEMin, kEMax);
    for (int filter : {0, 2}) {
        SpectroMaker s = maker(out.pitch, QString(), QString());
        s.unitsSpectro = 0;
        s.spectroSensors = filter;
        std::tie(s.cMin, s.cMax) = rangeFor(t, kOverlap, day, 0);
        ASSERT_EQ(s.makePlot(), 100);
        const auto [checked, coloured] = checkCells(s.qPlot, page, t, kOverlap, day, {0, 2}, 0, 0, NAN, s.cMin, s.cMax);
        EXPECT_GT(checked, 40);
        EXPECT_GT(coloured, checked / 2);
    }
    // Single-sensor file first, pitch file second: both drawn, each from its own variables.
    SpectroMaker s = maker(singleOut.tiru, out.pitch, QString());
    s.unitsSpectro = 0;
    std::tie(s.cMin, s.cMax) = rangeFor(t, kOverlap, day, 0);
    ASSERT_EQ(s.makePlot(), 100);
    s.qPlot.save(plottest::artefactPath(QStringLiteral("spectro_single_and_pitch.png")));
    const auto [checked, coloured] = checkCells(s.qPlot, page, t, kOverlap, day, {1}, 0, 0, NAN, s.cMin, s.cMax);
    EXPECT_GT(checked, 15);
    EXPECT_GT(coloured, 0);
    const CefTable ts(singleOut.tiru);
    const Cell high = expectedCell(ts, kSingle, day, 1, 2, 3, 0, 0, NAN);
    const Probe p = probeOf(page, high);
    ASSERT_TRUE(p.usable);
    EXPECT_TRUE(sameColour(s.qPlot.pixel(int(p.x), int(p.y)), scaleColour(high.z, s.cMin, s.cMax)));
}

// Reading the instrument files ahead on a second thread draws the very image of reading them on
// the builder's thread: many more records than are read ahead, both sensors (drawn over each
// other where their energies meet), the pitch-angle product, CDF files, a file cut inside a
// record, a file without its data variable, every energy mode.
TEST_F(Spectro, ReadAheadDrawsTheSameImage)
{
    vzgen::Config c = smallSet(40);
    c.writePitch = c.writeCdf = true;
    c.tiruGaps = {7, 8, 30};
    generate(c);
    const QString cut = dir.filePath(QStringLiteral("C1_CP_ORX_CP3DRL_PSD__cut.cef"));
    ASSERT_TRUE(QFile::copy(out.tiru, cut));
    QFile(cut).resize(QFileInfo(out.tiru).size() * 2 / 3);
    const QString noData = dir.filePath(QStringLiteral("C1_CP_ORX_CP3DRL_PSD__nodata.cef"));
    ASSERT_TRUE(QFile::copy(out.tiru, noData));
    replaceInFile(noData, QStringLiteral("= Data__"), QStringLiteral("= Dat__"));

    struct Case {
        const char* what;
        QString f1, f2;
        int mode, units, sensors;
    };
    const Case cases[] = {
        {"TIRU and KOVA", out.tiru, out.kova, 0, 1, 0},
        {"KOVA and TIRU, bins above the potential", out.kova, out.tiru, 1, 0, 0},
        {"TIRU and KOVA, corrected energies", out.tiru, out.kova, 2, 2, 0},
        {"pitch-angle product and KOVA", out.pitch, out.kova, 1, 1, 0},
        {"CDF files", out.tiruCdf, out.kovaCdf, 2, 1, 0},
        {"TIRU filtered out", out.tiru, out.kova, 1, 1, 2},
        {"first file cut inside a record", cut, out.kova, 1, 1, 0},
        {"first file without data", noData, out.kova, 0, 1, 0},
    };
    // Without read-ahead; with it; with it asked for but its thread refused by the system.
    for (const Case& k : cases) {
        QImage images[3];
        for (int way : {0, 1, 2}) {
            SpectroMaker s = maker(k.f1, k.f2, out.potential);
            s.spectroEnergy = k.mode;
            s.unitsSpectro = k.units;
            s.spectroSensors = k.sensors;
            s.cMin = 1e-8;
            s.cMax = 1e3;
            s.readAhead = way > 0;
            limitThreadStarts(way == 2 ? 0 : -1);
            const int status = s.makePlot();
            limitThreadStarts(-1);
            ASSERT_EQ(status, 100) << k.what;
            images[way] = s.qPlot;
        }
        images[1].save(plottest::artefactPath(QStringLiteral("spectro_read_ahead_%1.png").arg(&k - cases)));
        EXPECT_GT(plottest::inkIn(images[1], images[1].rect()), 20000) << k.what;
        EXPECT_EQ(images[0], images[1]) << k.what;
        EXPECT_EQ(images[0], images[2]) << k.what << ", read-ahead thread refused";
    }
}

// A span across midnight keeps its time order, and the potential applies on both days; a
// potential file of another day, or with a gap, is matched by its full times.
TEST_F(Spectro, MidnightAndPotentialTimes)
{
    vzgen::Config c = smallSet(4);
    c.start = QStringLiteral("2004-01-01T23:59:56.000Z");
    generate(c);
    const CefTable t(out.tiru);
    const QDate day(2004, 1, 1);
    const double b = secondsSince(day, fileSpan(out.tiru, 0)), e = secondsSince(day, fileSpan(out.tiru, 1));
    ASSERT_GT(e, 86400.0);
    const Page page(kWidth, kHeight, b, e, kEMin, kEMax);
    EXPECT_GT(page.tMax, 86400.0);

    SpectroMaker s = maker(out.tiru, QString(), out.potential);
    s.unitsSpectro = 0;
    s.spectroEnergy = 1;
    std::tie(s.cMin, s.cMax) = rangeFor(t, kSingle, day, 0);
    ASSERT_EQ(s.makePlot(), 100);
    s.qPlot.save(plottest::artefactPath(QStringLiteral("spectro_midnight_mode1.png")));
    const auto [checked, coloured] =
        checkCells(s.qPlot, page, t, kSingle, day, {0, 1, 2, 3}, 0, 1, 10.0, s.cMin, s.cMax);
    EXPECT_GT(checked, 150);
    EXPECT_LT(coloured, checked);  // some hidden under the potential on both days
    EXPECT_GT(coloured, checked / 2);

    // The same potential samples a day later: no sample of this span, nothing hidden.
    replaceInFile(out.potential, QStringLiteral("2004-01-02T"), QStringLiteral("2004-01-03T"));
    replaceInFile(out.potential, QStringLiteral("2004-01-01T"), QStringLiteral("2004-01-02T"));
    SpectroMaker other = maker(out.tiru, QString(), out.potential);
    other.unitsSpectro = 0;
    other.spectroEnergy = 1;
    std::tie(other.cMin, other.cMax) = rangeFor(t, kSingle, day, 0);
    ASSERT_EQ(other.makePlot(), 100);
    const auto [checked2, coloured2] =
        checkCells(other.qPlot, page, t, kSingle, day, {0, 1, 2, 3}, 0, 1, NAN, other.cMin, other.cMax);
    EXPECT_EQ(coloured2, checked2);
}

// A gap in the potential series leaves the slices after it their potential; more samples than
// a day of one a second are all held.
TEST_F(Spectro, PotentialGapAndLongSeries)
{
    vzgen::Config c = smallSet(8);
    c.start = QStringLiteral("2004-01-02T00:30:00.000Z");
    generate(c);
    const CefTable t(out.tiru);
    const QDate day(2004, 1, 2);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);

    // Samples once a second from the previous midnight on, leaving out 00:30:02 to 00:30:17.
    QFile in(out.potential);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(in.readAll());
    in.close();
    text = text.left(text.indexOf(QLatin1Char('\n'), text.indexOf(QLatin1String("DATA_UNTIL"))) + 1);
    const QDateTime from(QDate(2004, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime gapBegin(day, QTime(0, 30, 2), Qt::UTC), gapEnd(day, QTime(0, 30, 17), Qt::UTC);
    int samples = 0;
    for (QDateTime at = from; at < QDateTime(day, QTime(1, 0), Qt::UTC); at = at.addSecs(1)) {
        if (at >= gapBegin && at <= gapEnd)
            continue;
        text += at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) + QLatin1String(", -10 $\n");
        ++samples;
    }
    text += QLatin1String("END_OF_DATA\n");
    ASSERT_GT(samples, 86400 + 1800);
    QFile f(out.potential);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
    f.close();

    SpectroMaker s = maker(out.tiru, QString(), out.potential);
    s.unitsSpectro = 0;
    s.spectroEnergy = 1;
    std::tie(s.cMin, s.cMax) = rangeFor(t, kSingle, day, 0);
    ASSERT_EQ(s.makePlot(), 100);
    s.qPlot.save(plottest::artefactPath(QStringLiteral("spectro_potential_gap.png")));
    // Spins 0 and 5..7 have samples near them; spins 2 and 3 lie in the gap (more than 6 s from
    // any sample) and hide nothing.
    auto [c0, k0] = checkCells(s.qPlot, page, t, kSingle, day, {0, 6, 7}, 0, 1, 10.0, s.cMin, s.cMax);
    EXPECT_GT(c0, 100);
    EXPECT_LT(k0, c0);
    auto [c1, k1] = checkCells(s.qPlot, page, t, kSingle, day, {2, 3}, 0, 1, NAN, s.cMin, s.cMax);
    EXPECT_GT(c1, 60);
    EXPECT_EQ(k1, c1);
}

// The search for a slice's potential: inside, between near neighbours, a miss; and where the
// cursor is left for the next slice.
TEST(SpacecraftPotential, SearchAndCursor)
{
    const double pX[] = {0, 4, 8, 12, 30, 34, 38};
    const double pA[] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        double begin, end;
        int cursor;
        double potential;  // NaN: none
        int cursorAfter;
    };
    const Case cases[] = {
        {4.0, 5.0, 0, 2.0, 1},          // sample at the slice begin: max(1 - 8, 0) + 1
        {12.0, 13.0, 0, 4.0, 1},
        {5.0, 6.0, 0, 2.375, 0},       // between 4 and 8 at 5.5; later sample at 2: max(2 - 7, 0)
        {13.0, 14.0, 0, NAN, 0},       // neighbours 12 and 30: 16 s after the slice end
        {13.0, 14.0, 3, NAN, 3},       // a miss leaves the cursor where it began
        {31.0, 32.0, 3, 5.375, 0},
        {38.5, 39.0, 0, NAN, 0},       // no sample after the slice
        {-5.0, -4.5, 0, NAN, 0},       // no sample before it
        {8.0, 8.0, 2, NAN, 2},         // a slice of no length holds no sample
    };
    for (const Case& c : cases) {
        int cursor = c.cursor;
        double potential = 123.0;
        SpectroMaker::getSpacecraftPotential(c.begin, c.end, &cursor, 7, pX, pA, &potential);
        if (std::isnan(c.potential))
            EXPECT_EQ(potential, SpectroMaker::kNoPotential) << c.begin;
        else
            EXPECT_DOUBLE_EQ(potential, c.potential) << c.begin;
        EXPECT_EQ(cursor, c.cursorAfter) << c.begin;
    }
    // Slices in order: a miss in the middle does not cost the slices after it their potential.
    int cursor = 0;
    double p = 0;
    SpectroMaker::getSpacecraftPotential(8.0, 9.0, &cursor, 7, pX, pA, &p);
    EXPECT_EQ(p, 3.0);
    SpectroMaker::getSpacecraftPotential(20.0, 21.0, &cursor, 7, pX, pA, &p);
    EXPECT_EQ(p, SpectroMaker::kNoPotential);
    SpectroMaker::getSpacecraftPotential(34.0, 35.0, &cursor, 7, pX, pA, &p);
    EXPECT_EQ(p, 6.0);
    // An empty series.
    cursor = 0;
    SpectroMaker::getSpacecraftPotential(0.0, 1.0, &cursor, 0, pX, pA, &p);
    EXPECT_EQ(p, SpectroMaker::kNoPotential);
}

// The texts of the page, pixel for pixel against the same texts written where they belong on a
// white page: the colour bar's label of each unit (between the panel and the bar, reading
// upwards, centred on the panel's height), "energy (eV)" left of the energy axis, the title from
// the dataset identifiers, and the date of the span's begin under the first time label.
TEST_F(Spectro, TextsOfThePage)
{
    vzgen::Config c = smallSet(4);
    c.writePitch = true;
    c.start = QStringLiteral("2004-01-01T23:59:56.000Z");  // ends on the next day
    generate(c);
    struct Case {
        int units;
        QString f1, f2;
        const char* label;
        const char* title;
    };
    const Case cases[] = {
        {0, out.tiru, QString(), "Phase space density (s^3/km^6)", "C1_CP_ORX_CP3DRL"},
        {1, out.tiru, out.kova, "Differential energy flux (ergs/cm^2-s-str-eV)", "C1_CP_ORX_CP3DRL + C1_CP_ORX_CP3DRH"},
        {2, QString(), out.kova, "Differential number flux (1/cm^2-s-str-eV)", "C1_CP_ORX_CP3DRH"},
        {7, out.pitch, QString(), "Differential energy flux (ergs/cm^2-s-str-eV)",
         "C1_CP_ORX_PITCH_3D (energy overlap region only shown)"},
    };
    const QDate day(2004, 1, 1);
    const Page page(kWidth, kHeight, secondsSince(day, fileSpan(out.tiru, 0)),
                    secondsSince(day, fileSpan(out.tiru, 1)), kEMin, kEMax);
    const double right = page.x0 + page.w, bottom = page.y0 + page.h;
    const QFont labels(QStringLiteral("Arial"), 13), small(QStringLiteral("Arial"), 11);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "units " << k.units << ": " << k.label);
        SpectroMaker s = maker(k.f1, k.f2, QString());
        s.unitsSpectro = k.units;
        ASSERT_EQ(s.makePlot(), 100);
        const QImage& got = s.qPlot;
        QImage want = plottest::blankLike(got);
        plottest::writeText(&want, QString::fromLatin1(k.label), small, 2, QPointF(right + 10, page.y0 + page.h / 2), 270);
        plottest::writeText(&want, QStringLiteral("energy (eV)"), labels, 2, QPointF(15, page.y0 + page.h / 2), 270, true);
        plottest::writeText(&want, QString::fromLatin1(k.title), labels, 0, QPointF(80, 13));
        const double dateRow = bottom + 11 + 1.1 * QFontMetrics(small, &want).boundingRect(QStringLiteral("00:00:00")).height();
        plottest::writeText(&want, QStringLiteral("2004-01-01"), small, 2, QPointF(page.x0, dateRow));
        want.save(plottest::artefactPath(QStringLiteral("spectro_texts_%1_expected.png").arg(k.units)));
        got.save(plottest::artefactPath(QStringLiteral("spectro_texts_%1.png").arg(k.units)));
        struct Region {
            const char* what;
            QRect r;
        };
        const Region regions[] = {
            {"colour bar label", QRect(int(right) + 2, int(page.y0), 17, int(page.h))},
            {"energy axis label", QRect(0, 0, 40, kHeight)},
            {"title", QRect(78, 0, 760, int(page.y0) - 2)},
            {"date", QRect(int(page.x0) - 50, int(bottom) + 22, 100, kHeight - int(bottom) - 22)},
        };
        for (const Region& g : regions) {
            EXPECT_GT(plottest::inkIn(want, g.r), 30) << g.what;
            const plottest::Difference d = plottest::difference(got, want, g.r);
            EXPECT_EQ(d.pixels, 0) << g.what << ": differences within x " << d.box.left() << ".." << d.box.right()
                                   << ", y " << d.box.top() << ".." << d.box.bottom();
        }
    }
}

// Every failure: its status, nothing drawn, the image left as it was.
TEST_F(Spectro, Failures)
{
    vzgen::Config c = smallSet(1);
    c.writeField = true;
    generate(c);
    const QString missing = dir.filePath(QStringLiteral("missing.cef"));
    // An instrument identifier of too few parts to make a title of, though of the TIRU type.
    const QString shortId = dir.filePath(QStringLiteral("short.cef"));
    ASSERT_TRUE(QFile::copy(out.tiru, shortId));
    replaceInFile(shortId, QStringLiteral("\"C1_CP_ORX_CP3DRL_PSD\""), QStringLiteral("\"ORX_CP3DRL_\""));

    struct Case {
        const char* what;
        QString f1, f2, pot;
        int status;
    };
    const Case cases[] = {
        {"first file missing", missing, out.kova, out.potential, -30},
        {"second file missing", out.tiru, missing, out.potential, -30},
        {"potential file missing", out.tiru, out.kova, missing, -30},
        {"not a .cef or .cdf name", out.tiru, QString(), out.truth, -30},
        {"field file as potential, before the instrument types", out.potential, QString(), out.field, -3},
        {"potential file as instrument", out.tiru, out.potential, out.potential, -1},
        {"identifier too short for a title", shortId, QString(), QString(), -1},
        {"no instrument file", QString(), QString(), out.potential, -27},
    };
    for (const Case& k : cases) {
        SpectroMaker s = maker(k.f1, k.f2, k.pot);
        EXPECT_EQ(s.makePlot(), k.status) << k.what;
        EXPECT_TRUE(s.qPlot.isNull()) << k.what;
    }

    struct Limits {
        double yMin, yMax, cMin, cMax;
    };
    const Limits limits[] = {
        {0, 1e3, 1e-6, 1e-2},   {-1, 1e3, 1e-6, 1e-2}, {10, 10, 1e-6, 1e-2}, {1e3, 10, 1e-6, 1e-2},
        {1, 1e3, 0, 1e-2},      {1, 1e3, 1e-2, 1e-6},  {1, 1e3, 1e-2, 1e-2}, {1, NAN, 1e-6, 1e-2},
        {1, 1e3, 1e-6, INFINITY},
    };
    for (const Limits& l : limits) {
        SpectroMaker s = maker(out.tiru, QString(), QString());
        s.yMin = l.yMin, s.yMax = l.yMax, s.cMin = l.cMin, s.cMax = l.cMax;
        s.qPlot = QImage(2, 2, QImage::Format_RGB32);
        EXPECT_EQ(s.makePlot(), kStatusSpectroLimits) << l.yMin << " " << l.yMax << " " << l.cMin << " " << l.cMax;
        EXPECT_EQ(s.qPlot.size(), QSize(2, 2));
    }
    EXPECT_EQ(statusText(kStatusSpectroLimits),
              QStringLiteral("Spectrogram energy and colour limits must be positive, lower below upper"));

    // Saving: the file holds the image; a file that cannot be written is reported, the image kept.
    SpectroMaker saved = maker(out.tiru, QString(), QString());
    saved.fileSave = dir.filePath(QStringLiteral("spectrogram.png"));
    ASSERT_EQ(saved.makePlot(), 100);
    EXPECT_EQ(QImage(saved.fileSave).convertToFormat(saved.qPlot.format()), saved.qPlot);
    SpectroMaker unsaved = maker(out.tiru, QString(), QString());
    unsaved.fileSave = dir.filePath(QStringLiteral("no/such/folder/spectrogram.png"));
    EXPECT_EQ(unsaved.makePlot(), kStatusPlotSaveFailed);
    EXPECT_EQ(unsaved.qPlot, saved.qPlot);
    SpectroMaker plain = maker(out.tiru, QString(), QString());
    ASSERT_EQ(plain.makePlot(), 100);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 1);
}

// A 300 x 200 page of one spectrogram panel: time 0..100 s, energy 1..1e4 eV logarithmic.
static std::unique_ptr<VuqPlot> cellPage()
{
    auto v = std::make_unique<VuqPlot>(300, 200, QString(), -1, false);
    v->setBackgroundColor(Qt::white);
    v->setLayout(1, 1, QStringLiteral("t"), QString());
    v->setPlotType(0, 0, 2);
    v->setScaleTypeY(0, 0, 1);
    v->setPlotAxisLimits(0, 0, 0.0, 100.0, 1.0, 1e4);
    v->drawFrame(0, 0, false);
    return v;
}

// Cells written in a batch cover the pixels of cells painted one by one, for cells of at least
// a pixel each way, but for the odd edge within a fraction of a pixel of a pixel border; thinner
// cells still leave their column.
TEST(CellBatch, SamePixelsAsSingleCells)
{
    auto page = cellPage;
    auto one = page(), batch = page();
    batch->beginCells();
    unsigned state = 7;
    auto next = [&state] { state = state * 1103515245u + 12345u; return double((state >> 8) % 10000) / 10000.0; };
    for (int i = 0; i < 400; ++i) {
        const double x = next() * 95, w = 0.5 + next() * 6, e = std::pow(10.0, next() * 3.5), f = 1.2 + next();
        const double z = std::pow(10.0, next() * 5 - 1);
        one->drawSpectrogramSlice(0, 0, z, x, x + w, e, e * f, 1.0, 1e4);
        batch->drawSpectrogramSlice(0, 0, z, x, x + w, e, e * f, 1.0, 1e4);
    }
    batch->endCells();
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differ += one->plot->pixel(x, y) != batch->plot->pixel(x, y) ? 1 : 0;
    // Only an edge within a fraction of a pixel of a pixel border may fall on the other side.
    EXPECT_LT(differ, 20);
    EXPECT_GT(plottest::inkIn(*batch->plot, QRect(0, 0, 300, 200)), 5000);

    // A cell a tenth of a pixel wide.
    auto thin = page();
    thin->beginCells();
    thin->drawSpectrogramSlice(0, 0, 100.0, 50.0, 50.03, 10.0, 100.0, 1.0, 1e4);
    thin->endCells();
    const double x = thin->plotStartsX[0] + 0.5 * thin->plotWidths[0];
    const double y = thin->plotStartsY[0] + 0.625 * thin->plotHeights[0];  // 30 eV
    EXPECT_FALSE(plottest::isWhite(thin->plot->pixel(int(x), int(y))));
}

// Cells drawn a record at a time, a cell left out where the next azimuth paints over it, give
// the very page of the cells drawn one by one: thin and wide cells, cells partly or wholly off
// the panel, azimuths running back in time, missing values, values at, just above and below the
// bottom of the colour range (white, not painted) and above its top; in a batch and outside one.
TEST(CellBatch, RecordsOfCellsSameAsOneByOne)
{
    auto page = cellPage;
    constexpr double cMin = 1e-3, cMax = 1e2;
    // The value just above the bottom has the bottom's logarithm: white.
    const double special[] = {NAN,  0.0,  -5.0, INFINITY, cMin, std::nextafter(cMin, 1.0), cMin * (1 + 2e-9),
                              cMin * 0.999, cMax, 1e300};
    unsigned state = 11;
    auto next = [&state] { state = state * 1103515245u + 12345u; return double((state >> 8) % 10000) / 10000.0; };
    for (bool batch : {true, false}) {
        auto one = page(), records = page();
        if (batch)
            one->beginCells(), records->beginCells();
        std::vector<VuqPlot::SpectrogramCell> cells;
        double t = -3.0;
        for (int r = 0; r < 60; ++r) {
            const int A = 4 + int(next() * 30), E = 3 + int(next() * 10);
            const double spin = r % 7 == 0 ? 20.0 : 0.3 + next() * 3;  // some spins many pixels wide
            const double shift = r % 5 == 0 ? 1.0 + next() : 1.0;       // edges moved per azimuth
            const bool back = r % 3 == 1;
            cells.clear();
            for (int jA = 0; jA < A; ++jA)
                for (int jE = 0; jE < E; ++jE) {
                    const double e = 0.5 * std::pow(2.2, jE) * (jA % 2 ? shift : 1.0);
                    const double z = next() < 0.25 ? special[int(next() * 10) % 10] : std::pow(10.0, next() * 7 - 4);
                    const int slot = back ? A - 1 - jA : jA;
                    cells.push_back({z, t + slot * spin / A, t + (slot + 1) * spin / A, e, e * 2.3});
                }
            t += spin;
            for (const VuqPlot::SpectrogramCell& c : cells)
                one->drawSpectrogramSlice(0, 0, c.z, c.xBegin, c.xEnd, c.yBegin, c.yEnd, cMin, cMax);
            records->drawSpectrogramCells(0, 0, cells.data(), int(cells.size()), E, cMin, cMax);
        }
        if (batch)
            one->endCells(), records->endCells();
        EXPECT_EQ(*one->plot, *records->plot) << (batch ? "in a batch" : "one by one");
        EXPECT_GT(plottest::inkIn(*records->plot, QRect(0, 0, 300, 200)), 5000);
        records->plot->save(plottest::artefactPath(batch ? QStringLiteral("cell_records_batch.png")
                                                         : QStringLiteral("cell_records_single.png")));
    }
}
