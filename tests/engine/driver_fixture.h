#pragma once
// Helpers of the driver tests: generated input sets, one call of the driver, and the moments
// file read back through the reader facade.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "generator.h"
#include "readfile.h"
#include "vodozirizora.h"

namespace drivertest {

// A small but complete set: 16 x 12 bins, 32 energies a sensor (25 % wide), the two energy
// tables overlapping over 27 levels.
inline vzgen::Config smallConfig() {
    vzgen::Config c;
    c.spins = 8;
    c.tiru = {16, 12, 32, 74};
    c.kova = {16, 12, 32, 84};
    c.levelFactor = 1.12;
    c.samplingOrder = 3;
    c.auxIntervalSeconds = 12.0;
    return c;
}

struct Inputs {
    QString orlix1, orlix2, potential, aux, field;
};

struct RunSettings {
    int sensorCombination = -1;
    int coordinateSystem = 0;
    bool usePotential = false;
    sWML wml = allMoments();
    double offset1 = 0.0, offset2 = 0.0;
    int offset2units = 1;
    int energyStatus = 0, energyScpType = 0, energyType = 0;
    double energyLow = 0.0, energyHigh = 0.0;
    int polarStatus = 0;
    double polarLow = 0.0, polarHigh = 0.0;
    bool filterQuality = false;

    static sWML allMoments() {
        sWML w;
        w.n = w.v = w.q = w.h = w.t = w.p = true;
        w.vpara = w.vperp = w.tpara = w.tperp = true;
        w.qpara = w.qperp = w.hpara = w.hperp = true;
        w.j = w.jpara = w.jperp = w.b = w.scp = true;
        return w;
    }
};

struct RunResult {
    int status = 0;
    int records = -999;
    std::vector<int> progress;
    bool progressOnCaller = true;  // every progress signal came from the thread that ran the driver
    RunGaps gaps;
};

// `threads` as VodozIrizora::setThreadCount takes it (0: the cores the process may use).
inline RunResult run(const Inputs& in, const RunSettings& s, const QString& out, int threads = 0) {
    VodozIrizora driver;
    driver.setThreadCount(threads);
    RunResult r;
    const auto caller = std::this_thread::get_id();
    QObject::connect(&driver, &VodozIrizora::progress, [&r, caller](int p) {
        r.progress.push_back(p);
        r.progressOnCaller = r.progressOnCaller && std::this_thread::get_id() == caller;
    });
    const QByteArray o1 = QFile::encodeName(in.orlix1), o2 = QFile::encodeName(in.orlix2),
                     p = QFile::encodeName(in.potential), a = QFile::encodeName(in.aux),
                     b = QFile::encodeName(in.field), f = QFile::encodeName(out);
    r.status = driver.run_calc(0, !in.orlix1.isEmpty(), !in.orlix2.isEmpty(), s.usePotential && !in.potential.isEmpty(),
                               !in.field.isEmpty(), !in.aux.isEmpty(), o1.constData(), o2.constData(),
                               p.constData(), a.constData(), b.constData(), s.sensorCombination,
                               s.coordinateSystem, s.wml, sPML(), s.offset1, s.offset2, s.offset2units,
                               s.energyStatus, s.energyScpType, s.energyType, s.energyLow, s.energyHigh,
                               s.polarStatus, s.polarLow, s.polarHigh, s.filterQuality, false, false,
                               false, false, f.constData(), &r.records, true);
    r.gaps = driver.gaps();
    return r;
}

// One record of the moments file: every numeric column by variable name.
struct Row {
    QString time;
    QHash<QString, std::vector<double>> values;
    double get(const char* name, int i = 0) const {
        const auto it = values.find(QLatin1String(name));
        return it == values.end() || static_cast<std::size_t>(i) >= it->size() ? -9e99 : (*it)[static_cast<std::size_t>(i)];
    }
};

inline std::vector<Row> readMoments(const QString& path) {
    std::vector<Row> rows;
    ReadFile f;
    if (f.open(path) != 100) return rows;
    f.readHeader();
    const int nv = f.getNumVariables();
    while (f.readRecord(true) == 100) {
        Row r;
        f.getDataEpoch(0, &r.time);
        for (int i = 1; i < nv; ++i) {
            int count = 1;
            for (int d = 0; d < f.getVariableDimension(i); ++d) count *= f.getVariableSize(i, d);
            std::vector<double> v(static_cast<std::size_t>(count > 0 ? count : 1));
            if (f.getDataValue(i, v.data()) == 100) r.values.insert(f.getVariableName(i), v);
        }
        rows.push_back(r);
    }
    f.close();
    return rows;
}

inline bool isFill(double v) { return v < -3e38; }

// The name of a parameterised case for the test list: its `name` text with every character that
// is neither a letter nor a digit turned into '_'.
struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string s;
        for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    }
};

// A FIFO for a run's moments file, made and opened for reading (without blocking) before the
// run, with room for a whole small moments file so that the run never waits on it.
class FifoReader {
public:
    explicit FifoReader(const QString& path) : path_(path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0 && errno != EEXIST) return;
        fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
    }
    ~FifoReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    // Everything written to it so far.
    QByteArray drain() {
        QByteArray bytes;
        char buffer[65536];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<qsizetype>(n));
        return bytes;
    }

private:
    QString path_;
    int fd_ = -1;
};

}  // namespace drivertest
