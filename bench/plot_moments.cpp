// Draws the moments plot of a 24-hour moments file (21,600 records of 4-second spins, every
// quantity written and selected: 44 series in 29 panels) and reports the time of makePlot.
//
//   QT_QPA_PLATFORM=offscreen bench_plot_moments [runs]
// The file is made once in a temporary folder: the calculation driver writes the moments of a
// short generated set, whose records are then repeated every 4 s over the day.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "generator.h"
#include "plotmaker.h"
#include "vodozirizora.h"

namespace {

// 24 h × 3600 s / 4 s per spin.
constexpr int kRecords = 21600;

// Sets every moment flag, so the driver writes every quantity.
sWML everyMoment()
{
    sWML w;
    w.n = w.v = w.q = w.h = w.t = w.p = w.vpara = w.vperp = w.tpara = w.tperp = true;
    w.qpara = w.qperp = w.hpara = w.hperp = w.j = w.jpara = w.jperp = w.b = w.scp = true;
    return w;
}

bool writeDay(const QString& dir, const QString& out)
{
    vzgen::Config cfg;
    cfg.spins = 16;
    cfg.tiru = {16, 12, 32, 74};
    cfg.kova = {16, 12, 32, 84};
    cfg.levelFactor = 1.12;
    vzgen::Output gen;
    // A non-empty answer from generate counts as failure.
    if (!vzgen::generate(cfg, dir, &gen).isEmpty())
        return false;
    const QString shortFile = dir + QStringLiteral("/short.cef");
    const QByteArray t = QFile::encodeName(gen.tiru), k = QFile::encodeName(gen.kova),
                     p = QFile::encodeName(gen.potential), a = QFile::encodeName(gen.aux),
                     b = QFile::encodeName(gen.field), o = QFile::encodeName(shortFile);
    VodozIrizora driver;
    int n = 0;
    if (driver.run_calc(0, true, true, true, true, true, t.constData(), k.constData(), p.constData(), a.constData(),
                        b.constData(), 2, 2, everyMoment(), sPML(), 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, false, false,
                        false, false, false, o.constData(), &n, true) != 100)
        return false;

    QFile in(shortFile), dst(out);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !dst.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream r(&in), w(&dst);
    QStringList header, records;
    bool data = false;
    // Keeps header lines up to and including the DATA_UNTIL line; after it, each record line
    // ending in " $" is kept from its first comma, without its time tag.
    while (!r.atEnd()) {
        const QString line = r.readLine();
        if (data && line.endsWith(QLatin1String(" $")))
            records << line.mid(line.indexOf(QLatin1Char(',')));
        else if (!data)
            header << line;
        if (line.startsWith(QLatin1String("DATA_UNTIL")))
            data = true;
    }
    if (records.isEmpty())
        return false;
    for (const QString& h : header)
        w << h << '\n';
    // Repeats the short set's records in a cycle with fresh tags 4 s apart; i = 21599 gives s =
    // 86396, so the tag is 23:59:56.
    for (int i = 0; i < kRecords; ++i) {
        const int s = i * 4;
        w << QString::asprintf("2004-01-01T%02d:%02d:%02d.000Z", s / 3600, s / 60 % 60, s % 60)
          << records[i % records.size()] << '\n';
    }
    // Closes the data section after the generated records, since the header's DATA_UNTIL line is
    // kept.
    w << "End_of_Data\n";
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The plot code runs inside a GUI application; with the offscreen platform from the usage
    // line, no display is needed.
    QGuiApplication app(argc, argv);
    // Clamped to at least one run, so times is never empty when the median is taken.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("day.cef"));
    if (!dir.isValid() || !writeDay(dir.path(), file)) {
        std::fprintf(stderr, "could not make the moments file\n");
        return 1;
    }
    sPML s;
    s.on = true;
    s.n = s.v = s.q = s.h = s.t = s.vpara = s.vperp = s.tpara = s.tperp = true;
    s.qpara = s.qperp = s.hpara = s.hperp = s.j = s.jpara = s.jperp = s.b = s.scp = true;
    s.plotWidth = 1000;
    s.plotHeight = 2400;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A fresh PlotMaker per run; it points at s, which lives longer than every run.
        PlotMaker m;
        m.mySettings = &s;
        const auto t0 = std::chrono::steady_clock::now();
        const int status = m.makePlot(file, QString());
        const auto t1 = std::chrono::steady_clock::now();
        if (status != 100) {
            std::fprintf(stderr, "makePlot returned %d\n", status);
            return 1;
        }
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    // For an even run count, size/2 picks the upper of the two middle times.
    std::printf("moments plot of %d records, 44 series in 29 panels: median %.3f s, best %.3f s (%d runs)\n",
                kRecords, times[times.size() / 2], times.front(), runs);
    return 0;
}
