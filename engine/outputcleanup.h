#pragma once
// Removal of the moments file's unfinished temporary file when a signal ends the process
// (interrupt, termination, hang-up, quit). The driver names the file while it writes it; a
// program that wants the removal installs the handlers once.
#include <QByteArray>

#include <sys/types.h>

// Remembers the temporary file's path (in a fixed buffer, so that a signal handler may use it).
void armOutputCleanup(const QByteArray& tempPath);
// Creates the temporary file from `nameTemplate` (its trailing XXXXXX replaced in place by a
// name no file has yet) and remembers it at once, with the four signals held back in between,
// so that no signal can end the process after the file exists and before it is remembered. The
// file gets `mode` less the process umask, applied by the kernel as for any new file (the umask
// itself is never changed). Returns the descriptor or -1.
int createArmedTempFile(QByteArray& nameTemplate, mode_t mode = 0666);
// Forgets it again (the file was renamed or removed).
void disarmOutputCleanup();
// Handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT: remove the remembered file, then end the
// process by the same signal with its default action, so the exit status tells the signal.
void installOutputCleanupHandlers();
