// The download's HTTP phases as the main window sees them. Placeholder bodies: the phase texts
// only, until the download's hand-over into the input-files tab is wired here.
#include <QStatusBar>

#include "datatab.h"
#include "window.h"

void Window::httpRequestStarted(int) { statusBar()->showMessage(downloadPhaseText(dataTabPage->downloadTracker)); }

void Window::httpRequestFinished(int, bool) {}

void Window::downloadHandler(bool) {}

void Window::downloadAborted() { statusBar()->showMessage(downloadFailedText(), 4000); }
