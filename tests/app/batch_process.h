#pragma once
// The batch program (VZ_BATCH_EXE) run in a child process, its standard output and error caught.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

struct BatchOutcome {
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
    QByteArray out, err;
};

// The executable with its arguments as raw bytes (a path need not be valid text), in `workDir`
// (empty: this process's folder). `inChild` runs in the child just before the program starts
// (limits, CPUs, user); `whileRunning` is called here with the process id once it is started.
// `program` is a copy of the executable to run instead (empty: the one built).
inline BatchOutcome runBatchProcess(const QList<QByteArray>& args, const QByteArray& workDir,
                                    const std::function<void()>& inChild = {},
                                    const std::function<void(pid_t)>& whileRunning = {},
                                    const QByteArray& program = {}) {
    BatchOutcome o;
    QTemporaryDir logs;
    const QByteArray outLog = QFile::encodeName(logs.filePath("out")), errLog = QFile::encodeName(logs.filePath("err"));
    QList<QByteArray> storage{program.isEmpty() ? QByteArray(VZ_BATCH_EXE) : program};
    storage += args;
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outLog.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errLog.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const rlimit noCore{0, 0};  // a quit signal or an abort leaves no core file behind
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (!workDir.isEmpty() && ::chdir(workDir.constData()) != 0) ::_exit(126);
        if (inChild) inChild();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (whileRunning) whileRunning(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    QFile out(logs.filePath("out")), err(logs.filePath("err"));
    if (out.open(QIODevice::ReadOnly)) o.out = out.readAll();
    if (err.open(QIODevice::ReadOnly)) o.err = err.readAll();
    return o;
}
