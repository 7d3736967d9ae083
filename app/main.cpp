// Program entry: sets the identity under which defaults are stored and chooses between the
// window application and one batch run.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "batch.h"

namespace {
bool choosesWindow(int argc, char** argv) {
    if (argc == 1) return true;
    if (argc == 2 && (std::strstr(argv[1], ".xml") || std::strstr(argv[1], "-psn"))) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("qorv-zuv"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("qorv-zuv.org"));
    QCoreApplication::setApplicationName(QStringLiteral("vodozirizora_zud"));

    if (choosesWindow(argc, argv)) {
        std::fputs("ERROR: this build has no window; run a batch calculation with data files and options, "
                   "or -run and a settings file\n",
                   stderr);
        return 1;
    }
    return runBatch(argc, argv);
}
