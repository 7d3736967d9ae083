/*
 * Runs one spectrogram away from the window thread. run() copies every field into a fresh
 * SpectroMaker and turns the units text into a code before makePlot(). It keeps a copy of the
 * image whatever the status. It emits thePlot only on status 100, then returnedStatus with the
 * status in every case.
 */
#include "threadspectro.h"

#include "spectromaker.h"

generateSpectrogramThread::generateSpectrogramThread(QObject* parent) : JobThread(parent) {}

generateSpectrogramThread::~generateSpectrogramThread()
{
    // A thread object must not go away under a running spectrogram.
    wait();
}

int generateSpectrogramThread::unitsCode(const QString& units)
{
    // The text is matched case-sensitively anywhere in the units string, with phase space density
    // tested first. Any other text, including an empty one, falls through to 1. For example,
    // "Differential number flux [...]" gives 2.
    if (units.contains(QLatin1String("Phase space density"), Qt::CaseSensitive))
        return 0;
    if (units.contains(QLatin1String("Differential number flux"), Qt::CaseSensitive))
        return 2;
    return 1;
}

void generateSpectrogramThread::run()
{
    SpectroMaker mySpectro;
    mySpectro.yMin = yMin;
    mySpectro.yMax = yMax;
    mySpectro.cMin = cMin;
    mySpectro.cMax = cMax;
    mySpectro.plotHeight = plotHeight;
    mySpectro.plotWidth = plotWidth;
    mySpectro.fileOrlix1 = fileOrlix1;
    mySpectro.fileOrlix2 = fileOrlix2;
    mySpectro.filePotential = filePotential;
    mySpectro.fileSave = fileToSave;
    mySpectro.scpOff1 = scpOff1;
    mySpectro.scpOff2 = scpOff2;
    mySpectro.scpOff2units = scpOff2units;
    mySpectro.spectroEnergy = spectroEnergy;
    mySpectro.spectroPolars = spectroPolars;
    mySpectro.spectroSensors = spectroSensors;
    mySpectro.unitsSpectro = unitsCode(units);

    const int iSpectroStatus = mySpectro.makePlot();
    // copy() over the full rectangle gives an image that does not share data with mySpectro, which
    // is destroyed when run() returns; the window still receives the image through thePlot and
    // spectroQImage afterwards.
    spectroQImage = mySpectro.qPlot.copy(0, 0, mySpectro.qPlot.width(), mySpectro.qPlot.height());
    if (iSpectroStatus == 100)
        emit thePlot(spectroQImage);
    emit returnedStatus(iSpectroStatus);
}
