#include "loaders.h"

#include <vector>

#include "orlixdata.h"
#include "readfile.h"

long long variableElementCount(ReadFile* reader, int index) {
    if (!reader || index < 0 || index >= reader->getNumVariables()) return -1;
    const int dims = reader->getVariableDimension(index);
    if (dims <= 0) return 1;
    long long count = 1;
    for (int d = 0; d < dims; ++d) {
        const int size = reader->getVariableSize(index, d);
        if (size <= 0) return -1;
        count *= size;
        if (count > (1LL << 40)) return -1;
    }
    return count;
}

namespace {
template <typename T>
int readBoundedT(ReadFile* reader, int index, T* dest, long long capacity) {
    const long long count = variableElementCount(reader, index);
    if (count < 1 || count > capacity) return -100;
    return reader->getDataValue(index, dest) == 100 ? 100 : -100;
}

template <typename T>
int readInto(ReadFile* reader, int index, std::vector<T>& dest) {
    return readBoundedT(reader, index, dest.data(), static_cast<long long>(dest.size()));
}

int readInto(ReadFile* reader, int index, int32_t& dest) { return readBoundedT(reader, index, &dest, 1); }

int loadSensor(ReadFile* r, int* iWhat, int sweepSlot, int energySlot, int originSlot, int dataSlot,
               int32_t& sweepMode, std::vector<float>& energy, std::vector<float>& energyLow,
               std::vector<float>& energyHigh, std::vector<float>& dataStore, int32_t* dataOrigin) {
    if (!r || !iWhat) return 1;
    bool ok = readInto(r, iWhat[sweepSlot], sweepMode) == 100;
    ok = readInto(r, iWhat[energySlot], energy) == 100 && ok;
    ok = readInto(r, iWhat[energySlot + 1], energyLow) == 100 && ok;
    ok = readInto(r, iWhat[energySlot + 2], energyHigh) == 100 && ok;
    ok = readInto(r, iWhat[dataSlot], dataStore) == 100 && ok;
    if (dataOrigin) ok = readInto(r, iWhat[originSlot], *dataOrigin) == 100 && ok;
    return ok ? 0 : 1;
}
}  // namespace

int readBounded(ReadFile* reader, int index, int* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}
int readBounded(ReadFile* reader, int index, float* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}
int readBounded(ReadFile* reader, int index, double* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}

int putOrlixDataIntoTIRU(ReadFile* orlixRead, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(orlixRead, iWhat, 4, 9, 7, 12, s->sweepModeTIRU, s->energyTIRU, s->energyLowTIRU,
                      s->energyHighTIRU, s->dataStoreTIRU, &s->dataOriginTIRU);
}

int putOrlixDataIntoKOVA(ReadFile* orlixRead, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(orlixRead, iWhat, 4, 9, 7, 12, s->sweepModeKOVA, s->energyKOVA, s->energyLowKOVA,
                      s->energyHighKOVA, s->dataStoreKOVA, &s->dataOriginKOVA);
}

int putOrlixDataIntoTIRUo(ReadFile* orlixRead, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(orlixRead, iWhat, 28, 34, -1, 26, s->sweepModeTIRU, s->energyTIRU, s->energyLowTIRU,
                      s->energyHighTIRU, s->dataStoreTIRU, nullptr);
}

int putOrlixDataIntoKOVAo(ReadFile* orlixRead, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(orlixRead, iWhat, 29, 37, -1, 27, s->sweepModeKOVA, s->energyKOVA, s->energyLowKOVA,
                      s->energyHighKOVA, s->dataStoreKOVA, nullptr);
}
