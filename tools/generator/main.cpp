// vz_generate: writes a consistent example set of input files from physical parameters.
#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "generator.h"

namespace {
// Prints the option summary to standard error; each caller returns 1 right after it.
void usage() {
    std::fputs(
        "usage: vz_generate OUTDIR [--spins N] [--start ISO] [--potential V] [--density N]\n"
        "                   [--velocity VX VY VZ] [--tpara K] [--tperp K] [--field BX BY BZ]\n"
        "                   [--azimuths A] [--polars P] [--energies E] [--order K]\n"
        "                   [--kova-offset S] [--pitch] [--fixed-attitude]\n"
        "                   [--cdf] [--cdf-epoch16] [--cdf-column-major]\n"
        "Writes TIRU, KOVA (or a pitch-angle file), potential, field and spin-axis files\n"
        "in CEF (with --cdf also as CDF files), and truth.txt with the true moments in GSE.\n",
        stderr);
}

// Accepts a number only if strtod uses the whole text, so "12x" and "" fail while "1e3" gives
// 1000; on failure *out is left unchanged.
bool number(const char* text, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0') return false;
    *out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The output folder must come first; a leading '-' means an option was given in its place.
    if (argc < 2 || argv[1][0] == '-') {
        usage();
        return 1;
    }
    vzgen::Config c;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        // Reads the n numbers after option i and advances i past them only when all n exist and
        // parse; a short or bad list returns false, and the option is reported.
        const auto values = [&](int n, double* out) {
            if (i + n >= argc) return false;
            for (int k = 0; k < n; ++k)
                if (!number(argv[i + 1 + k], &out[k])) return false;
            i += n;
            return true;
        };
        double v[3] = {0, 0, 0};
        bool ok = true;
        // ok is assigned inside each condition, so an option whose values are missing or bad fails
        // its branch and ends in the final else, which also catches unknown options. Grid options
        // set both sensors, and counts are truncated toward zero, e.g. 3.7 becomes 3.
        if (!std::strcmp(a, "--spins") && (ok = values(1, v))) c.spins = static_cast<int>(v[0]);
        else if (!std::strcmp(a, "--start") && (ok = i + 1 < argc)) c.start = QString::fromLatin1(argv[++i]);
        else if (!std::strcmp(a, "--potential") && (ok = values(1, v))) c.scPotential = v[0];
        else if (!std::strcmp(a, "--density") && (ok = values(1, v))) c.density = v[0];
        else if (!std::strcmp(a, "--velocity") && (ok = values(3, v))) for (int k = 0; k < 3; ++k) c.velocity[k] = v[k];
        else if (!std::strcmp(a, "--tpara") && (ok = values(1, v))) c.tPara = v[0];
        else if (!std::strcmp(a, "--tperp") && (ok = values(1, v))) c.tPerp = v[0];
        else if (!std::strcmp(a, "--field") && (ok = values(3, v))) for (int k = 0; k < 3; ++k) c.bField[k] = v[k];
        else if (!std::strcmp(a, "--azimuths") && (ok = values(1, v))) c.tiru.numA = c.kova.numA = static_cast<int>(v[0]);
        else if (!std::strcmp(a, "--polars") && (ok = values(1, v))) c.tiru.numP = c.kova.numP = static_cast<int>(v[0]);
        else if (!std::strcmp(a, "--energies") && (ok = values(1, v))) c.tiru.numE = c.kova.numE = static_cast<int>(v[0]);
        else if (!std::strcmp(a, "--order") && (ok = values(1, v))) c.samplingOrder = static_cast<int>(v[0]);
        else if (!std::strcmp(a, "--kova-offset") && (ok = values(1, v))) c.kovaOffsetSeconds = v[0];
        else if (!std::strcmp(a, "--pitch")) { c.writePitch = true; c.writeTiru = c.writeKova = false; }
        else if (!std::strcmp(a, "--cdf")) c.writeCdf = true;
        else if (!std::strcmp(a, "--cdf-epoch16")) c.writeCdf = c.cdfEpoch16 = true;
        else if (!std::strcmp(a, "--cdf-column-major")) { c.writeCdf = true; c.cdfRowMajor = false; }
        else if (!std::strcmp(a, "--fixed-attitude")) { c.rotateSpinPhase = false; c.varySpinAxis = false; }
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "vz_generate: bad argument \"%s\"\n", a);
            usage();
            return 1;
        }
    }
    // Only TIRU is checked because the grid options set both sensors alike; numE + 1 counts the
    // fly-back entry, e.g. the default 32 x 12 x 48 = 18432 samples.
    if (c.tiru.numA < 1 || c.tiru.numA > 64 || c.tiru.numP < 1 || c.tiru.numP > 13 || c.tiru.numE < 2 ||
        c.tiru.numA * c.tiru.numP * (c.tiru.numE + 1) > 49152 || c.spins < 1) {
        std::fputs("vz_generate: grid or spin count out of range (at most 64 x 13 bins, 49152 samples)\n", stderr);
        return 1;
    }
    // TIRU spans about 1 eV to 1.5 keV; KOVA starts about 30 times higher, so that the two
    // tables overlap over their common levels.
    c.tiru.levelHigh = 2 * c.tiru.numE;
    c.levelFactor = std::pow(1500.0, 1.0 / (2.0 * c.tiru.numE - 2.0));
    c.e0 = 1.0 / c.levelFactor;
    // The offset is rounded down to an even number of levels so KOVA bins fall on TIRU's step-2
    // levels; f ≈ 1.083 gives 42.8, so 42 levels, about 28 times higher.
    c.kova.levelHigh = c.tiru.levelHigh + 2 * static_cast<int>(std::log(30.0) / std::log(c.levelFactor) / 2.0);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "vz_generate: cannot create %s\n", argv[1]);
        return 1;
    }
    vzgen::Output out;
    const QString err = vzgen::generate(c, dir, &out);
    if (!err.isEmpty()) {
        std::fprintf(stderr, "vz_generate: %s\n", err.toLocal8Bit().constData());
        return 1;
    }
    // Only written files have non-empty paths, so this lists exactly the outputs of this run.
    for (const QString& f : {out.tiru, out.kova, out.pitch, out.potential, out.field, out.aux, out.truth,
                             out.tiruCdf, out.kovaCdf, out.pitchCdf, out.potentialCdf, out.fieldCdf, out.auxCdf})
        if (!f.isEmpty()) std::printf("%s\n", QDir::toNativeSeparators(f).toLocal8Bit().constData());
    return 0;
}
