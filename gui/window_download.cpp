// The download's HTTP phases as the main window sees them: the phase in the status bar, and at
// the end the hand-over of the unpacked files into the input-files tab.
#include <QLineEdit>
#include <QStatusBar>

#include "archiveclient.h"
#include "datatab.h"
#include "filestab.h"
#include "handover.h"
#include "window.h"

void Window::httpRequestStarted(int)
{
    const QString text = downloadPhaseText(dataTabPage->downloadTracker);
    if (!text.isEmpty())
        statusBar()->showMessage(text);
}

void Window::httpRequestFinished(int, bool) {}

void Window::downloadHandler(bool error)
{
    // The tab reads the reply, fetches and unpacks; failures show their box and end in
    // downloadAborted(). Only a finished download reaches the hand-over.
    const DownloadStep step = dataTabPage->requestsDone(error);
    if (step.state != DownloadStep::Finished)
        return;
    applyHandOver(step.handOver, filesTabPage->editFileOrlix1, filesTabPage->editFileOrlix2,
                  filesTabPage->editFilePotential, filesTabPage->editFileAuxGSE, filesTabPage->editFileMagField);
    statusBar()->showMessage(downloadCompleteText(), 4000);
    dataTabPage->reportNotPlaced(step.handOver);
}

void Window::downloadAborted()
{
    dataTabPage->downloadTracker = -1;
    statusBar()->showMessage(downloadFailedText(), 4000);
}
