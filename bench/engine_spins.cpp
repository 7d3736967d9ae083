// Integrates and converts many two-sensor spins (32 azimuth x 12 polar x 48 energies per
// sensor) and prints the spins per second, single-threaded:
//  - "chain": integrate + convert + rotate to GSE + currents + units on one record;
//  - "chain, potential": the same with a different potential in every azimuth bin (the speed
//    integrals are then recomputed per azimuth bin), with energy tables whose neighbouring
//    bins share their edge and with tables whose bins share none;
//  - "per spin record": a fresh record per spin as the calculation driver makes it (allocation
//    and the copying of the tables and distributions included).
// Usage: bench_engine_spins [spins]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "maxwellian.h"
#include "orlixdata.h"

namespace {

struct Input {
    vzsample::SensorGrid tiru, kova;
    std::vector<float> dataTiru, dataKova;
};

Input makeInput()
{
    Input in;
    in.tiru = {0, 32, 12, vzsample::logEnergyTable(1.0, 2000.0, 46, 2)};
    in.kova = {1, 32, 12, vzsample::logEnergyTable(60.0, 28000.0, 46, 2)};
    vzsample::Plasma p;
    p.density = 5.0;
    p.velocity[0] = 150.0;
    p.velocity[1] = -80.0;
    p.tPara = 2e6;
    p.tPerp = 1.5e6;
    p.bDir[0] = 0.3;
    in.dataTiru.assign(static_cast<std::size_t>(kDataStoreSize), 0.0f);
    in.dataKova.assign(static_cast<std::size_t>(kDataStoreSize), 0.0f);
    vzsample::FillOptions opt;
    opt.sampling = vzsample::Sampling::Centre;
    vzsample::fillSensor(p, in.tiru, opt, in.dataTiru);
    vzsample::fillSensor(p, in.kova, opt, in.dataKova);
    return in;
}

std::unique_ptr<OrlixData> makeSpin(const Input& in)
{
    const int size = static_cast<int>(in.tiru.energies.centre.size());
    // Level ranges: TIRU levels 60..13 (below), KOVA levels 80..33 (above); they overlap.
    auto s = std::make_unique<OrlixData>(true, true, size, size, 32, 12, size, size - 2, 13, 61,
                                         QStringLiteral("C1_CP_ORX_BENCH_L"), 32, 12, size,
                                         size - 2, 33, 81, QStringLiteral("C1_CP_ORX_BENCH_H"));
    s->energyTIRU = in.tiru.energies.centre;
    s->energyLowTIRU = in.tiru.energies.deltaLower;
    s->energyHighTIRU = in.tiru.energies.deltaUpper;
    s->energyKOVA = in.kova.energies.centre;
    s->energyLowKOVA = in.kova.energies.deltaLower;
    s->energyHighKOVA = in.kova.energies.deltaUpper;
    // As the record loaders do: only the values the record holds.
    const auto loaded = static_cast<std::ptrdiff_t>(in.tiru.samples());
    std::copy_n(in.dataTiru.begin(), loaded, s->dataStoreTIRU.begin());
    std::copy_n(in.dataKova.begin(), loaded, s->dataStoreKOVA.begin());
    s->sweepModeTIRU = s->sweepModeKOVA = 1;
    s->dataOriginTIRU = s->dataOriginKOVA = 0;
    s->spinAxisLatitudeGSE = -62.0;
    s->spinAxisLongitudeGSE = 275.0;
    s->spos = 1234.0;
    s->fgmB[0] = 10.0;
    s->fgmB[1] = -3.0;
    s->fgmB[2] = 7.0;
    return s;
}

double chain(OrlixData& s, int usePotential, double& sink)
{
    if (s.integrate(2, usePotential, 0) != 100)
        return -1.0;
    s.convertToRelativeMoments();
    s.applyRotation(2);
    s.calculateCurrents();
    s.adjustUnits();
    sink += s.n + s.T;
    return s.n;
}

template <typename F> double spinsPerSecond(int spins, F&& body)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < spins; ++i)
        body(i);
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return spins / sec;
}

}  // namespace

int main(int argc, char** argv)
{
    const int spins = argc > 1 ? std::atoi(argv[1]) : 20000;
    const Input in = makeInput();
    double sink = 0.0;

    auto s = makeSpin(in);
    const double a = spinsPerSecond(spins, [&](int) { chain(*s, 0, sink); });

    auto sp = makeSpin(in);
    const double b = spinsPerSecond(spins, [&](int i) {
        for (std::size_t k = 0; k < sp->potentialTIRU.size(); ++k) {
            sp->potentialTIRU[k] = -4.0f - 0.01f * static_cast<float>((k + static_cast<std::size_t>(i)) % 17);
            sp->potentialKOVA[k] = sp->potentialTIRU[k];
        }
        chain(*sp, 1, sink);
    });

    // Energy tables whose neighbouring bins share no edge value: no power can be reused.
    Input gaps = in;
    for (float& d : gaps.tiru.energies.deltaUpper)
        d *= 0.999f;
    for (float& d : gaps.kova.energies.deltaUpper)
        d *= 0.999f;
    auto sg = makeSpin(gaps);
    const double d = spinsPerSecond(spins, [&](int i) {
        for (std::size_t k = 0; k < sg->potentialTIRU.size(); ++k) {
            sg->potentialTIRU[k] = -4.0f - 0.01f * static_cast<float>((k + static_cast<std::size_t>(i)) % 17);
            sg->potentialKOVA[k] = sg->potentialTIRU[k];
        }
        chain(*sg, 1, sink);
    });

    const double c = spinsPerSecond(spins / 4, [&](int) {
        auto fresh = makeSpin(in);
        chain(*fresh, 0, sink);
    });

    std::printf("two-sensor spins of 32 x 12 x 48 bins, %d spins per run\n", spins);
    std::printf("chain, no potential correction:    %10.0f spins/s\n", a);
    std::printf("chain, potential per azimuth bin:  %10.0f spins/s\n", b);
    std::printf("  same, bins sharing no edge:      %10.0f spins/s\n", d);
    std::printf("per spin record (alloc + copy):    %10.0f spins/s\n", c);
    std::printf("(checksum %g)\n", sink);
    return 0;
}
