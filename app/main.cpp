// Program entry: sets the identity under which defaults are stored and chooses between the
// window application and one batch run.
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>

#include "batch.h"
#include "misc.h"
#include "window.h"

namespace {
bool choosesWindow(int argc, char** argv) {
    if (argc == 1) return true;
    if (argc == 2 && (std::strstr(argv[1], ".xml") || std::strstr(argv[1], "-psn"))) return true;
    return false;
}

int runWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    defaultFontSize = QApplication::font().pointSize();

    char empty[] = "";
    char* fileToLoad = (argc == 2 && std::strstr(argv[1], ".xml")) ? argv[1] : empty;
    Window window(fileToLoad);
    window.show();
    window.setMaximumSize(window.minimumWidth(), window.minimumHeight());
    return QApplication::exec();
}

// The batch run with whatever it throws outside the calculation (which reports its own
// failures) turned into its one error line; the text is formatted without allocating.
int runBatchGuarded(int argc, char** argv) {
    int status = kStatusInternalError;
    try {
        return runBatch(argc, argv);
    } catch (...) {
        status = statusOfCaughtException();
    }
    char message[100];
    statusHandler(status, message);
    std::fprintf(stderr, "ERROR: %s\n", message);
    std::fflush(stderr);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
    QCoreApplication::setOrganizationDomain(QStringLiteral("qorv-zuv.org"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));

    if (choosesWindow(argc, argv)) return runWindow(argc, argv);
    return runBatchGuarded(argc, argv);
}
