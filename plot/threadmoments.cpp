#include "threadmoments.h"

#include <QByteArray>
#include <QFile>

#include "misc.h"
#include "plotmaker.h"
#include "vodozirizora.h"

namespace {

QString textOf(const QString* p) { return p ? *p : QString(); }

// A path text of one character or none names no file.
bool names(const QString* p) { return p && p->size() > 1; }

}  // namespace

calculateMomentsThread::calculateMomentsThread(QObject* parent)
    : JobThread(parent), vodozIrizora(new VodozIrizora(nullptr))
{
}

calculateMomentsThread::~calculateMomentsThread()
{
    wait();
    delete vodozIrizora;
}

void calculateMomentsThread::run()
{
    static const sWML kNoOutput{};
    static const sPML kNoPlot{};
    static const momCalcParams kDefaultParams{};
    const sWML& wml = myWML ? *myWML : kNoOutput;
    const momCalcParams& params = myParams ? *myParams : kDefaultParams;
    const bool plotOn = myPML && myPML->on;

    const bool useOrlix1 = names(fileOrlix1);
    const bool useOrlix2 = names(fileOrlix2);
    bool useScPot = names(filePotential);
    const bool useGSE = names(fileAuxGSE);
    const bool useB = names(fileMagField);
    const QString dir = textOf(dirOut);
    const QString myFileOut = dir.isEmpty() ? textOf(fileOut) : dir + QLatin1Char('/') + textOf(fileOut);
    if (!params.potentialCorrectionOnOff)
        useScPot = false;

    int numRecords = whatToDo == 0 ? -1 : 0;
    int ret = 100;
    QString message;

    // The run reports its own failures; what the plot (or anything else here) throws ends the
    // start with the failure status, so that the window shows its usual box.
    try {
        if (whatToDo == 1) {
            emit currentlyDoing(1);
            // The driver takes paths in the file-system encoding, as the batch run passes them.
            const QByteArray orlix1 = QFile::encodeName(textOf(fileOrlix1));
            const QByteArray orlix2 = QFile::encodeName(textOf(fileOrlix2));
            const QByteArray potential = QFile::encodeName(textOf(filePotential));
            const QByteArray aux = QFile::encodeName(textOf(fileAuxGSE));
            const QByteArray field = QFile::encodeName(textOf(fileMagField));
            const QByteArray out = QFile::encodeName(myFileOut);
            ret = vodozIrizora->run_calc(
                0, useOrlix1, useOrlix2, useScPot, useB, useGSE, orlix1.constData(), orlix2.constData(),
                potential.constData(), aux.constData(), field.constData(), params.sensorCombination,
                params.coordinateSystem, wml, myPML ? *myPML : kNoPlot, params.potentialOffset1,
                params.potentialOffset2, params.potentialOffset2Units, params.energyRestrictStatus,
                params.energyRestrictScpType, params.energyRestrictType, params.energyRestrictLow,
                params.energyRestrictHigh, params.polarRestrictStatus, params.polarRestrictLow,
                params.polarRestrictHigh, params.filterQuality, params.filterEFW, params.filterWHI,
                params.filterStats, params.filterDataStream, out.constData(), &numRecords, true);
            if (ret != 100)
                message = statusText(ret).left(99);
        }

        if (plotOn && ret == 100) {
            emit currentlyDoing(2);
            PlotMaker maker;
            maker.mySettings = myPML;
            const int plotStatus = maker.makePlot(myFileOut, textOf(filePotential));
            momentsQImage = maker.qPlot.copy();
            // An image that was drawn but not saved is still shown; the failure is reported below.
            if (plotStatus == 100 || (plotStatus == kStatusPlotSaveFailed && !momentsQImage.isNull()))
                emit thePlot(momentsQImage);
            if (plotStatus != 100) {
                ret = plotStatus;
                message = statusText(plotStatus).left(99);
            }
        }
    } catch (...) {
        ret = statusOfCaughtException();
        message = statusText(ret);
    }

    emit returnedMessage(ret, message, numRecords);
}
