// The workers' reports: phases in the status bar, outcomes, error boxes, images into the image
// windows; and the buttons that bring the settings windows to the front.
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "integrationwindow.h"
#include "misc.h"
#include "outputwindow.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "threadmoments.h"
#include "threadspectro.h"
#include "window.h"

namespace {

// How long, in milliseconds, an outcome message stays in the status bar before it clears itself.
constexpr int kOutcomeMs = 4000;

// Shows the window and pins its size by setting its maximum to its minimum. It then lifts the
// window above the others and gives it the focus.
void bringToFront(QWidget* w) {
    w->show();
    w->setMaximumSize(w->minimumWidth(), w->minimumHeight());
    w->raise();
    w->activateWindow();
}

}  // namespace

// An empty list gets one empty string, so the prompt always has a first entry. Only the first two
// strings reach the prompt, such as a title and a text; any more are dropped.
void Window::errorBox(QStringList theMessage) {
    if (theMessage.isEmpty()) theMessage << QString();
    prompts.errorBox(theMessage.mid(0, 2));
}

// Connected to both the worker's start and its finish. The message is set only while the worker
// still reports itself running.
void Window::slotUpdateStatusBar() {
    if (calculationThread->isRunning()) statusBar()->showMessage(QStringLiteral("Calculating moments..."));
}

void Window::slotUpdateStatusBarSpectro() {
    if (spectrogramThread->isRunning()) statusBar()->showMessage(QStringLiteral("Generating spectrogram..."));
}

// Only progress code 2 changes the status text; every other code is ignored here.
void Window::slotUpdateStatusBarProgress(int iMessage) {
    if (iMessage == 2) statusBar()->showMessage(QStringLiteral("Generating moments plot..."));
}

// Does nothing once the window is closing. Either outcome re-enables the moments action and clears
// the plot window's moments-job flag. The progress bar is reset only on success.
void Window::displayMessage(int returnCode, QString message, int numRecords) {
    if (closing_) return;
    if (returnCode != kStatusOk) {
        statusBar()->showMessage(QStringLiteral("Error"), kOutcomeMs);
        errorBox({message});
    } else {
        // A count of 0 still reports "written 0 records"; -1 or below gives a plain "Done".
        statusBar()->showMessage(numRecords > -1
                                     ? QStringLiteral("Done, written %1 records to the output file").arg(numRecords)
                                     : QStringLiteral("Done"),
                                 kOutcomeMs);
        progressBar->reset();
    }
    generateMomentsAction->setEnabled(true);
    plotWindow->setMomentsJobRunning(false);
}

void Window::displayMessageSpectro(int returnCode) {
    if (closing_) return;
    if (returnCode != kStatusOk) {
        statusBar()->showMessage(QStringLiteral("Error"), kOutcomeMs);
        char text[100];
        // The status code is turned into message text here, and that text is then shown as
        // Latin-1.
        statusHandler(returnCode, text);
        errorBox({QString::fromLatin1(text)});
    } else {
        statusBar()->showMessage(QStringLiteral("Done"), kOutcomeMs);
    }
    plotWindow->setSpectrogramJobRunning(false);
    plotWindow->replotSpectro->setEnabled(true);
}

// The image becomes the moments window's pixmap, sized from the plot record's width and height.
// The window is then shown with its size pinned, repainted and brought to the front.
void Window::displayMomentsPlotImage(const QImage& image) {
    if (closing_) return;
    momentsWindow->plot = QPixmap::fromImage(image);
    momentsWindow->setMomentsWindowSize(static_cast<int>(myPML->plotWidth), static_cast<int>(myPML->plotHeight));
    momentsWindow->show();
    momentsWindow->setMaximumSize(momentsWindow->minimumWidth(), momentsWindow->minimumHeight());
    momentsWindow->update();
    momentsWindow->raise();
    momentsWindow->activateWindow();
}

void Window::displayIntegration() { bringToFront(integrationWindow); }

void Window::displayOutput() { bringToFront(outputWindow); }

void Window::displayPlot() { bringToFront(plotWindow); }
