#pragma once
// JobThread: a worker thread that runs one job per start, for the window's calculation and
// spectrogram workers.
#include <QThread>

class JobThread : public QThread {
public:
    using QThread::QThread;

    // Starts the thread at the priority it inherits. When the system cannot start another thread
    // (no room for its stack under a memory limit) the job runs at once on the calling thread
    // instead: it emits its own signals, but QThread's started and finished are not emitted.
    void startJob()
    {
        start(QThread::InheritPriority);
        // A start that failed leaves the thread neither running nor finished.
        if (!isRunning() && !isFinished())
            run();
    }
};
