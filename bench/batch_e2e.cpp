// Speed and memory of whole batch runs on generated input sets: one hour of TIRU and KOVA data
// (900 spins each, 32 azimuth x 12 polar bins, 48 energies) in CEF and in CDF, and four hours in
// CEF, each at 1, 2 and all usable cores (the driver's thread count). Every run is a child
// process (forked before any thread exists) that reads the batch command line as the batch
// program does and calls the driver; printed are the instrument input MB/s, spins/s and the
// run's peak resident memory (getrusage of the child), best of the repeats, and as a floor the
// single-thread rate of a bare fast_float loop over the same CEF bytes.
// Usage: bench_batch_e2e [WORK_DIR [REPEATS]]   (build in Release; the sets take about 1.5 GB)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include <fast_float/fast_float.h>
#include <unistd.h>

#include <algorithm>

#include "batch.h"
#include "workerpool.h"

// Passed to posix_spawn so that each child gets this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The status stays -1 when the child could not start or did not exit normally. maxRssKb holds
// ru_maxrss, which Linux reports in kilobytes.
struct ChildRun {
    int status = -1;
    double seconds = 0.0;
    long maxRssKb = 0;
};

// Runs a program with its output discarded; its own peak resident memory from wait4.
ChildRun runChild(const QStringList& args) {
    // `store` keeps the encoded strings alive while argv points into them; argv must end with a
    // null pointer.
    std::vector<std::string> store;
    for (const QString& a : args) store.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; standard error still reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun r;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    // posix_spawn takes argv[0] as a path without searching PATH.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the resource use of this child alone, so the peak memory of an earlier run does
    // not carry over.
    wait4(pid, &status, 0, &usage);
    r.seconds = seconds(t0, Clock::now());
    posix_spawn_file_actions_destroy(&actions);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

// The first entry of the listing that matches, or empty text when there is none.
QString one(const QDir& d, const char* pattern) {
    const QStringList l = d.entryList({QString::fromLatin1(pattern)}, QDir::Files);
    return l.isEmpty() ? QString() : d.filePath(l.first());
}

qint64 sizeOf(const QStringList& files) {
    qint64 n = 0;
    for (const QString& f : files) n += QFileInfo(f).size();
    return n;
}

// The floor: the data lines of CEF files split at commas, every field parsed with fast_float.
double bareLoopSeconds(const QStringList& files, double& checksum) {
    checksum = 0.0;
    std::vector<char> buf(std::size_t(8) << 20);
    const auto t0 = Clock::now();
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return -1.0;
        std::size_t have = 0;
        bool inData = false;
        for (;;) {
            const qint64 n = f.read(buf.data() + have, qint64(buf.size() - have));
            if (n <= 0) break;
            have += std::size_t(n);
            char* p = buf.data();
            char* end = p + have;
            for (;;) {
                char* nl = static_cast<char*>(std::memchr(p, '\n', std::size_t(end - p)));
                if (!nl) break;
                if (!inData) {
                    inData = std::strncmp(p, "DATA_UNTIL", 10) == 0;
                } else {
                    char* q = static_cast<char*>(std::memchr(p, ',', std::size_t(nl - p)));
                    while (q && q < nl) {
                        ++q;
                        while (*q == ' ') ++q;
                        float v = 0;
                        const auto r = fast_float::from_chars(q, nl, v);
                        // The sum is printed by the caller, so every parsed value is used.
                        checksum += double(v);
                        q = static_cast<char*>(std::memchr(const_cast<char*>(r.ptr), ',', std::size_t(nl - r.ptr)));
                    }
                }
                p = nl + 1;
            }
            have = std::size_t(end - p);
            std::memmove(buf.data(), p, have);
        }
    }
    return seconds(t0, Clock::now());
}

// For example, 900 spins and cdf true make a one-hour set of 32 azimuth, 12 polar and 48 energy
// bins in CDF; the CEF set is written either way.
bool generate(const QString& dir, int spins, bool cdf) {
    QStringList args = {QStringLiteral(VZ_GENERATE_EXE), dir, "--spins", QString::number(spins), "--azimuths", "32",
                        "--polars", "12", "--energies", "48", "--order", "1", "--potential", "4"};
    if (cdf) args << "--cdf";
    return runChild(args).status == 0;
}

// One batch run inside a child process, with the driver on `threads` threads.
ChildRun runDriver(const QStringList& batchArgs, int threads) {
    // The child reads the arguments as the batch program does and sets the driver's thread count.
    // It exits with 0 for status 100, 1 for any other status, and 2 when prepareBatch refuses.
    // _exit skips exit handlers and static destructors in the child.
    ChildRun r;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        QList<QByteArray> args;
        for (const QString& a : batchArgs) args.append(QFile::encodeName(a));
        BatchSettings s;
        if (!prepareBatch(args, s).isEmpty()) _exit(2);
        VodozIrizora engine;
        engine.setThreadCount(threads);
        const QByteArray none;
        const auto path = [&](bool use, const QByteArray& p) { return use ? p.constData() : none.constData(); };
        int records = 0;
        const int status = engine.run_calc(
            0, s.useOrlix1, s.useOrlix2, s.useScPot, s.useB, s.useGSE, path(s.useOrlix1, s.fileOrlix[0]),
            path(s.useOrlix2, s.fileOrlix[1]), path(s.useScPot, s.fileScPot), path(s.useGSE, s.fileGSE),
            path(s.useB, s.fileB), s.iSensorCombination, s.iCoordinateSystem, s.myWML, sPML(), s.potentialOffset1,
            s.potentialOffset2, s.iPotentialOffset2units, s.energyRestrictStatus, s.energyRestrictScpType,
            s.energyRestrictType, s.energyRestrictLow, s.energyRestrictHigh, s.polarRestrictStatus,
            s.polarRestrictLow, s.polarRestrictHigh, s.filterQuality, s.filterEFW, s.filterWHI, s.filterStats,
            s.filterDataStream, s.userFileOut.constData(), &records, true);
        // The engine's last argument is true here, while the batch program passes false.
        _exit(status == 100 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = seconds(t0, Clock::now());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

void runBatch(const char* label, const QDir& d, const char* ext, int spins, int repeats) {
    const QString e = QString::fromLatin1(ext);
    const QStringList instruments = {one(d, ("C1_CP_ORX_CP3DRL_PSD__*" + e).toLatin1()),
                                     one(d, ("C1_CP_ORX_CP3DRH_PSD__*" + e).toLatin1())};
    const QStringList others = {one(d, ("C1_CP_EFW_L3_P__*" + e).toLatin1()), one(d, ("C1_CP_FGM_SPIN__*" + e).toLatin1()),
                                one(d, ("CL_SP_AUX__*" + e).toLatin1())};
    // The MB/s rate counts only the two instrument files, not the auxiliary ones.
    const double mb = static_cast<double>(sizeOf(instruments)) / 1e6;
    const QStringList args = instruments + others +
                             QStringList{"-s", "TL1L2B", "-c", "GSE", "-o", d.filePath("moments" + e + ".out.cef")};
    // For example, 8 usable cores give runs at 1, 2 and 8 threads; with 2 cores the repeated
    // neighbour is dropped, leaving 1 and 2.
    std::vector<int> counts = {1, 2, usableCores()};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (int threads : counts) {
        ChildRun best;
        for (int k = 0; k < repeats; ++k) {
            const ChildRun r = runDriver(args, threads);
            if (r.status != 0) {
                std::printf("%-8s %2d threads: batch run failed (exit %d)\n", label, threads, r.status);
                return;
            }
            // The time kept is the fastest repeat, while the memory kept is the highest peak of
            // all repeats.
            if (k == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
            best.maxRssKb = std::max(best.maxRssKb, r.maxRssKb);
        }
        std::printf("%-8s %2d threads: input %7.1f MB in %6.2f s: %7.1f MB/s, %7.1f spins/s, peak RSS %6.1f MB\n",
                    label, threads, mb, best.seconds, mb / best.seconds, spins / best.seconds,
                    static_cast<double>(best.maxRssKb) / 1024.0);
    }
    // The floor loop parses only CEF text, so it runs for the CEF sets alone.
    if (e == QLatin1String(".cef")) {
        double checksum = 0.0;
        double t = 0.0;
        for (int k = 0; k < repeats; ++k) {
            const double tk = bareLoopSeconds(instruments, checksum);
            t = k == 0 ? tk : std::min(t, tk);
        }
        std::printf("%-8s floor: bare fast_float loop over the same bytes, one thread: %7.1f MB/s (checksum %g)\n",
                    label, mb / t, checksum);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    // Without a work folder, the temporary folder is used, and QTemporaryDir removes it when main
    // returns.
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("usable cores: %d\n", usableCores());
    struct Set {
        int spins;
        const char* name;
    } sets[] = {{900, "1h"}, {3600, "4h"}};
    for (const Set& s : sets) {
        const QString dir = QDir(work).filePath(QString::fromLatin1(s.name));
        QDir().mkpath(dir);
        // Only the one-hour set is also generated and run in CDF. Each set's folder is removed
        // before the next set is generated.
        if (!generate(dir, s.spins, s.spins == 900)) {
            std::fprintf(stderr, "generating %s failed\n", s.name);
            return 1;
        }
        const QDir d(dir);
        runBatch((std::string(s.name) + " CEF").c_str(), d, ".cef", s.spins, repeats);
        if (s.spins == 900) runBatch("1h CDF", d, ".cdf", s.spins, repeats);
        QDir(dir).removeRecursively();
    }
    return 0;
}
