// vz_momentsplot: runs the batch run's calculation on the example data (both sensors,
// spacecraft-potential correction, GSE) and draws the moments plot of the result as a PNG.
//
//   QT_QPA_PLATFORM=offscreen build/tools/momentsplot/vz_momentsplot [EXAMPLES_DIR] [OUT.png]
//
// Defaults: examples and docs/images/moments-plot.png. The moments file is written beside the
// image under a temporary folder and removed again.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "misc.h"
#include "plotmaker.h"
#include "vodozirizora.h"

namespace {

// The one file in `dir` whose name matches `pattern`, or an empty text.
QString findOne(const QDir& dir, const QString& pattern)
{
    const QStringList hits = dir.entryList({pattern}, QDir::Files, QDir::Name);
    return hits.size() == 1 ? dir.filePath(hits.first()) : QString();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir examples(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("examples"));
    const QString image = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("docs/images/moments-plot.png");

    const QString tiru = findOne(examples, QStringLiteral("C1_CP_ORX_CP3DRL_PSD__*.cef"));
    const QString kova = findOne(examples, QStringLiteral("C1_CP_ORX_CP3DRH_PSD__*.cef"));
    const QString potential = findOne(examples, QStringLiteral("C1_CP_EFW_L3_P__*.cef"));
    const QString field = findOne(examples, QStringLiteral("C1_CP_FGM_SPIN__*.cef"));
    const QString aux = findOne(examples, QStringLiteral("CL_SP_AUX__*.cef"));
    for (const QString& f : {tiru, kova, potential, field, aux})
        if (f.isEmpty()) {
            std::fprintf(stderr, "ERROR: the example files are not complete in %s\n",
                         qPrintable(examples.absolutePath()));
            return 1;
        }

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "ERROR: no temporary folder\n");
        return 1;
    }
    const QString moments = work.filePath(QStringLiteral("moments.cef"));

    // The batch run's quantities, and the field-aligned temperatures, field and potential.
    sWML wml;
    wml.n = wml.v = wml.t = wml.vpara = wml.vperp = true;
    wml.tpara = wml.tperp = wml.b = wml.scp = true;
    VodozIrizora driver;
    int records = 0;
    const QByteArray o1 = QFile::encodeName(tiru), o2 = QFile::encodeName(kova),
                     p = QFile::encodeName(potential), a = QFile::encodeName(aux), b = QFile::encodeName(field),
                     out = QFile::encodeName(moments);
    const int status = driver.run_calc(0, true, true, true, true, true, o1.constData(), o2.constData(), p.constData(),
                                       a.constData(), b.constData(), getSensorCombination("TL1L2B"),
                                       getCoordinateSystem("GSE"), wml, sPML(), 0.0, 0.0, 1, 0, 0, 0, 0.0, 0.0, 0,
                                       0.0, 0.0, false, false, false, false, false, out.constData(), &records, true);
    if (status != 100) {
        std::fprintf(stderr, "ERROR: %s\n", qPrintable(statusText(status)));
        return 1;
    }

    sPML pml;
    pml.on = true;
    pml.n = pml.v = pml.t = pml.vpara = pml.vperp = pml.tpara = pml.tperp = pml.b = pml.scp = true;
    // Eleven panels: tall enough that each value-axis label fits beside its own panel.
    pml.plotWidth = 900;
    pml.plotHeight = 1650;
    pml.saveToFile = true;
    pml.plotFileName = image;
    QDir().mkpath(QFileInfo(image).absolutePath());
    PlotMaker maker;
    maker.mySettings = &pml;
    const int plotStatus = maker.makePlot(moments, QString());
    if (plotStatus != 100) {
        std::fprintf(stderr, "ERROR: %s\n", qPrintable(statusText(plotStatus)));
        return 1;
    }
    std::printf("%d records plotted into %s\n", records, qPrintable(image));
    return 0;
}
