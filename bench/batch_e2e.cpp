// Speed and memory of whole batch runs on generated input sets, single-threaded as the batch
// runs today: one hour of TIRU and KOVA data (900 spins each, 32 azimuth x 12 polar bins,
// 48 energies) in CEF and in CDF, and four hours in CEF. Prints per run the instrument input
// MB/s, spins/s and the run's peak resident memory (getrusage of the child), and as a floor the
// single-thread rate of a bare fast_float loop over the same CEF bytes.
// Usage: bench_batch_e2e [WORK_DIR]   (build in Release; the sets take about 1.5 GB)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include <fast_float/fast_float.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct ChildRun {
    int status = -1;
    double seconds = 0.0;
    long maxRssKb = 0;
};

// Runs a program with its output discarded; its own peak resident memory from wait4.
ChildRun runChild(const QStringList& args) {
    std::vector<std::string> store;
    for (const QString& a : args) store.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun r;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = seconds(t0, Clock::now());
    posix_spawn_file_actions_destroy(&actions);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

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

bool generate(const QString& dir, int spins, bool cdf) {
    QStringList args = {QStringLiteral(VZ_GENERATE_EXE), dir, "--spins", QString::number(spins), "--azimuths", "32",
                        "--polars", "12", "--energies", "48", "--order", "1", "--potential", "4"};
    if (cdf) args << "--cdf";
    return runChild(args).status == 0;
}

void runBatch(const char* label, const QDir& d, const char* ext, int spins) {
    const QString e = QString::fromLatin1(ext);
    const QStringList instruments = {one(d, ("C1_CP_ORX_CP3DRL_PSD__*" + e).toLatin1()),
                                     one(d, ("C1_CP_ORX_CP3DRH_PSD__*" + e).toLatin1())};
    const QStringList others = {one(d, ("C1_CP_EFW_L3_P__*" + e).toLatin1()), one(d, ("C1_CP_FGM_SPIN__*" + e).toLatin1()),
                                one(d, ("CL_SP_AUX__*" + e).toLatin1())};
    const double mb = static_cast<double>(sizeOf(instruments)) / 1e6;
    const ChildRun r = runChild(QStringList{QStringLiteral(VZ_BATCH_EXE)} + instruments + others +
                                QStringList{"-s", "TL1L2B", "-c", "GSE", "-o", d.filePath("moments" + e + ".out.cef")});
    if (r.status != 0) {
        std::printf("%-12s batch run failed (exit %d)\n", label, r.status);
        return;
    }
    std::printf("%-12s instrument input %7.1f MB in %6.2f s: %7.1f MB/s, %7.1f spins/s, peak RSS %6.1f MB\n", label,
                mb, r.seconds, mb / r.seconds, spins / r.seconds, static_cast<double>(r.maxRssKb) / 1024.0);
    if (e == QLatin1String(".cef")) {
        double checksum = 0.0;
        const double t = bareLoopSeconds(instruments, checksum);
        std::printf("%-12s bare fast_float loop over the same bytes: %7.1f MB/s (checksum %g)\n", "", mb / t, checksum);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    struct Set {
        int spins;
        const char* name;
    } sets[] = {{900, "1h"}, {3600, "4h"}};
    for (const Set& s : sets) {
        const QString dir = QDir(work).filePath(QString::fromLatin1(s.name));
        QDir().mkpath(dir);
        if (!generate(dir, s.spins, s.spins == 900)) {
            std::fprintf(stderr, "generating %s failed\n", s.name);
            return 1;
        }
        const QDir d(dir);
        runBatch((std::string(s.name) + " CEF").c_str(), d, ".cef", s.spins);
        if (s.spins == 900) runBatch("1h CDF", d, ".cdf", s.spins);
        QDir(dir).removeRecursively();
    }
    return 0;
}
