// The spectrogram of one hour of two-sensor data (900 spins of TIRU and KOVA, 32 azimuth x 12
// polar bins, 48 energies, with a potential file: the batch benchmark's input) against the time
// the reader needs to read the same files: every variable the spectrogram draws from, record by
// record, through ReadFile. Prints the best and the median of several runs of each and their
// ratios.
//
//   bench_spectro [DIR] [RUNS]
// DIR (default: a temporary folder) receives the generated files; existing files there are used.
#include "generator.h"
#include "getlocations.h"
#include "readfile.h"
#include "spectromaker.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Keeps the reads from being optimised away.
volatile double g_sink = 0;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Reads every record of an instrument file as the spectrogram does, without drawing.
bool readInstrument(const QString& path)
{
    ReadFile f;
    if (f.open(path) != 100)
        return false;
    f.readHeader();
    int w[50];
    std::fill(std::begin(w), std::end(w), -1);
    getOrlixLocations(&f, w);
    const int dataSize = f.getVariableSize(w[12], 0) * f.getVariableSize(w[12], 1) * f.getVariableSize(w[12], 2);
    const size_t ne = size_t(std::max(f.getVariableSize(w[9], 0), 1));
    std::vector<float> data(size_t(std::max(dataSize, 1)));
    std::vector<float> e(ne), el(ne), eu(ne);
    int sizes[3];
    float dl, du;
    QString t;
    double sum = 0;
    while (f.readRecord(true) == 100) {
        f.getDataValue(w[5], sizes);
        f.getDataEpoch(w[0], &t);
        f.getDataValue(w[1], &dl);
        f.getDataValue(w[2], &du);
        f.getDataValue(w[9], e.data());
        f.getDataValue(w[10], el.data());
        f.getDataValue(w[11], eu.data());
        f.getDataValue(w[12], data.data());
        sum += double(data[0]);
    }
    f.close();
    g_sink = g_sink + sum;
    return true;
}

bool readPotential(const QString& path)
{
    ReadFile f;
    if (f.open(path) != 100)
        return false;
    f.readHeader();
    int w[20];
    std::fill(std::begin(w), std::end(w), -1);
    getPotentialLocations(&f, w);
    QString t;
    float v = 0;
    double sum = 0;
    while (f.readRecord(true) == 100) {
        f.getDataEpoch(w[0], &t);
        f.getDataValue(w[13], &v);
        sum += double(v);
    }
    f.close();
    g_sink = g_sink + sum;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QDir().mkpath(dir);
    const QDir d(dir);
    auto find = [&](const char* pattern) {
        const QStringList n = d.entryList({QString::fromLatin1(pattern)}, QDir::Files);
        return n.isEmpty() ? QString() : d.filePath(n.front());
    };
    if (find("C1_CP_ORX_CP3DRL_PSD__*.cef").isEmpty()) {
        vzgen::Config c;
        c.spins = 900;
        c.tiru = {32, 12, 48, 94};
        c.kova = {32, 12, 48, 134};
        c.samplingOrder = 1;
        c.scPotential = 4;
        c.writeField = c.writeAux = false;
        vzgen::Output out;
        std::fputs("generating one hour of two-sensor data...\n", stderr);
        const QString err = vzgen::generate(c, dir, &out);
        if (!err.isEmpty()) {
            std::fprintf(stderr, "bench_spectro: %s\n", qPrintable(err));
            return 1;
        }
    }
    const QString tiru = find("C1_CP_ORX_CP3DRL_PSD__*.cef"), kova = find("C1_CP_ORX_CP3DRH_PSD__*.cef");
    const QString pot = find("C1_CP_EFW_L3_P__*.cef");
    const double mb = double(QFileInfo(tiru).size() + QFileInfo(kova).size() + QFileInfo(pot).size()) / 1e6;

    // The spectrogram as it is made (reading ahead on a second thread) and reading on the
    // builder's thread alone (reading plus drawing, one after the other).
    std::vector<double> readTimes, plotTimes, oneThreadTimes;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        const bool read = readInstrument(tiru) && readInstrument(kova) && readPotential(pot);
        readTimes.push_back(since(t0));
        if (!read) {
            std::fputs("bench_spectro: cannot read the input\n", stderr);
            return 1;
        }
        for (const bool ahead : {true, false}) {
            SpectroMaker s;
            s.fileOrlix1 = tiru;
            s.fileOrlix2 = kova;
            s.filePotential = pot;
            s.plotWidth = 1200;
            s.plotHeight = 600;
            s.yMin = 1;
            s.yMax = 3e4;
            s.cMin = 1e-6;
            s.cMax = 1e-2;
            s.unitsSpectro = 1;
            s.spectroEnergy = 1;
            s.readAhead = ahead;
            t0 = Clock::now();
            const int status = s.makePlot();
            (ahead ? plotTimes : oneThreadTimes).push_back(since(t0));
            if (status != 100) {
                std::fprintf(stderr, "bench_spectro: spectrogram status %d\n", status);
                return 1;
            }
        }
    }
    const double bestRead = *std::min_element(readTimes.begin(), readTimes.end());
    const double bestPlot = *std::min_element(plotTimes.begin(), plotTimes.end());
    const double medianRead = median(readTimes), medianPlot = median(plotTimes);
    std::printf("input %.1f MB (TIRU, KOVA, potential), %d runs, best and median\n", mb, runs);
    std::printf("reader alone:  %7.3f s (%6.1f MB/s), median %7.3f s\n", bestRead, mb / bestRead, medianRead);
    std::printf("spectrogram:   %7.3f s (%6.1f MB/s), median %7.3f s\n", bestPlot, mb / bestPlot, medianPlot);
    std::printf("one thread:    %7.3f s, median %7.3f s\n",
                *std::min_element(oneThreadTimes.begin(), oneThreadTimes.end()), median(oneThreadTimes));
    std::printf("ratio spectrogram / reader: %.2f best, %.2f median\n", bestPlot / bestRead,
                medianPlot / medianRead);
    return 0;
}
