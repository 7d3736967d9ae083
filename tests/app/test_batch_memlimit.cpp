// The batch run under an address-space limit (ulimit -v, as batch clusters set it), set by the
// test in the child process that runs the executable. Where the threads of a run cannot all be
// started the run does without them and writes the same moments file; where memory runs out it
// prints one error line, exits with 1, leaves no temporary file and keeps an earlier moments file.
// Never an abort. Sanitizer builds reserve far more address space than any such limit allows, so
// there these cases are skipped (injected failures test the same paths in the engine's tests).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <cstdio>

#include "batch_process.h"
#include "generator.h"
#include "moments_text.h"
#include "sanitizer.h"
#include "workerpool.h"

namespace {

constexpr rlim_t kStep = 256 * 1024;  // limits are whole multiples of this

using Outcome = BatchOutcome;

// The executable in `workDir` with its address space limited to `limit` bytes (0: no limit), on
// the first CPU of this process only (so that the run uses one thread) or on all of them.
Outcome runLimited(const QStringList& args, const QString& workDir, rlim_t limit, bool oneCpu) {
    QList<QByteArray> raw;
    for (const QString& a : args) raw << QFile::encodeName(a);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &cpus)) {
            CPU_SET(i, &first);
            break;
        }
    return runBatchProcess(raw, QFile::encodeName(workDir), [&] {
        if (oneCpu) ::sched_setaffinity(0, sizeof first, &first);
        if (limit > 0) {
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
        }
    });
}

const QByteArray kEarlier = "an earlier moments file\n";
const QByteArray kOutOfMemory = "ERROR: Out of memory: the process may not use the memory this needs\n";

class BatchMemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
        VZ_SKIP_UNDER_SANITIZERS("address-space limits cannot be tested under AddressSanitizer");
        ASSERT_TRUE(work.isValid());
        vzgen::Config c;
        c.spins = 24;
        c.tiru = {16, 12, 32, 74};
        c.kova = {16, 12, 32, 84};
        c.levelFactor = 1.12;
        c.scPotential = 5.0;
        c.auxIntervalSeconds = 12.0;
        const QString in = work.filePath(QStringLiteral("in"));
        QDir().mkpath(in);
        ASSERT_EQ(vzgen::generate(c, in, &gen), QString());
        args = {gen.tiru, gen.kova, gen.potential, gen.aux, gen.field,
                "-c", "GSE", "-s", "TL1L2B", "-o", "moments.cef"};
        const Outcome ref = run(0, true);
        ASSERT_EQ(ref.exitCode, 0) << ref.err.toStdString();
        reference = withoutGenerationDate(readAll(out()));
        ASSERT_FALSE(reference.isEmpty());
    }

    QString out() const { return work.filePath(QStringLiteral("moments.cef")); }

    // One run over an earlier moments file; checks what holds at every limit: the process ends
    // by itself, with the same moments file and no message, or with one error line, exit code 1
    // and the earlier file; no temporary file is left either way.
    Outcome run(rlim_t limit, bool oneCpu) {
        QFile f(out());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(kEarlier);
        f.close();
        const Outcome o = runLimited(args, work.path(), limit, oneCpu);
        const QString where = QStringLiteral("limit %1 KiB, %2").arg(limit / 1024).arg(oneCpu ? "one CPU" : "all CPUs");
        EXPECT_EQ(o.signal, 0) << where.toStdString() << ": " << o.err.toStdString();
        EXPECT_TRUE(QDir(work.path()).entryList({QStringLiteral(".moments-*")}, QDir::Files | QDir::Hidden).isEmpty())
            << where.toStdString();
        if (o.exitCode == 0) {
            EXPECT_TRUE(o.err.isEmpty()) << where.toStdString() << ": " << o.err.toStdString();
            if (!reference.isEmpty()) {
                EXPECT_TRUE(withoutGenerationDate(readAll(out())) == reference) << where.toStdString();
            }
        } else if (o.exitCode == 1) {
            EXPECT_TRUE(o.err.startsWith("ERROR: ") && o.err.count('\n') == 1) << where.toStdString() << ": "
                                                                                  << o.err.toStdString();
            EXPECT_EQ(readAll(out()), kEarlier) << where.toStdString();
        }
        return o;
    }

    // The smallest limit at which the run on one thread completes.
    rlim_t smallestCompletingLimit() {
        rlim_t fails = 16 * 1024 * 1024, completes = 1024ull * 1024 * 1024;
        EXPECT_NE(run(fails, true).exitCode, 0);
        EXPECT_EQ(run(completes, true).exitCode, 0);
        while (completes - fails > kStep) {
            const rlim_t mid = (fails + completes) / 2 / kStep * kStep;
            (run(mid, true).exitCode == 0 ? completes : fails) = mid;
        }
        return completes;
    }

    QTemporaryDir work;
    vzgen::Output gen;
    QStringList args;
    QByteArray reference;
};

// Rows: the limit relative to the smallest one at which the run on one thread completes, the
// CPUs the run may use (its thread count follows them), and what the run must do there.
TEST_F(BatchMemoryLimit, ThreadsThatCannotStartAndMemoryThatRunsOut) {
    const rlim_t least = smallestCompletingLimit();
    struct Case {
        const char* what;
        long long offset;  // bytes added to `least`
        bool oneCpu;
        int exitCode;
        QByteArray err;
    };
    const Case cases[] = {
        // No room for a single thread stack beyond what the run needs: every thread start
        // fails and the calling thread does the work alone.
        {"threads cannot be started, the run completes", 1024 * 1024, false, 0, {}},
        {"memory runs out in the run", -1024 * 1024, true, 1, kOutOfMemory},
        {"memory runs out with threads wanted", -1024 * 1024, false, 1, kOutOfMemory},
    };
    std::printf("smallest limit at which the run on one thread completes: %llu KiB\n",
                static_cast<unsigned long long>(least / 1024));
    // On a single CPU the run wants no thread of its own: the rows with all CPUs say nothing new.
    const bool severalCpus = usableCores() > 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.oneCpu && !severalCpus) continue;
        const Outcome o = run(static_cast<rlim_t>(static_cast<long long>(least) + c.offset), c.oneCpu);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err, c.err);
    }
    // Between those limits and well beyond, where only some of the threads start or start and
    // then leave too little memory, every outcome is one of the two above (checked by run()).
    if (severalCpus)
        for (rlim_t limit = least; limit < least + 96 * 1024 * 1024; limit += 4 * 1024 * 1024) run(limit, false);
}

}  // namespace
