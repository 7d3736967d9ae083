// vz_spectrogram_image: draws the energy-time spectrogram of the example data (both sensors,
// differential energy flux, with the spacecraft potential curve) and saves it as PNG.
//
//   vz_spectrogram_image EXAMPLES_DIR OUTPUT.png
#include "misc.h"
#include "spectromaker.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The one file in `dir` whose name matches `pattern`, or an empty text.
QString onlyFile(const QDir& dir, const QString& pattern)
{
    const QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name);
    return names.size() == 1 ? dir.filePath(names.front()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: vz_spectrogram_image EXAMPLES_DIR OUTPUT.png\n", stderr);
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    SpectroMaker s;
    s.fileOrlix1 = onlyFile(dir, QStringLiteral("C?_CP_ORX_CP3DRL_PSD__*.cef"));
    s.fileOrlix2 = onlyFile(dir, QStringLiteral("C?_CP_ORX_CP3DRH_PSD__*.cef"));
    s.filePotential = onlyFile(dir, QStringLiteral("C?_CP_EFW_L3_P__*.cef"));
    if (s.fileOrlix1.isEmpty() || s.fileOrlix2.isEmpty() || s.filePotential.isEmpty()) {
        std::fprintf(stderr, "vz_spectrogram_image: %s lacks the TIRU, KOVA or potential file\n", argv[1]);
        return 1;
    }
    s.fileSave = QString::fromLocal8Bit(argv[2]);
    s.plotWidth = 900;
    s.plotHeight = 420;
    s.yMin = 1.0;
    s.yMax = 3.0e4;
    s.cMin = 1.0e-6;
    s.cMax = 1.0e-2;
    s.unitsSpectro = 1;
    s.spectroEnergy = 0;
    s.spectroSensors = 0;
    s.scpOff1 = 0.0;
    const int status = s.makePlot();
    if (status != kStatusOk) {
        std::fprintf(stderr, "vz_spectrogram_image: %s\n", qPrintable(statusText(status)));
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", argv[2], s.qPlot.width(), s.qPlot.height());
    return 0;
}
