/*
 * Reads record variables into fixed buffers after checking their element counts, from either a
 * live ReadFile or a RecordCopy through the same templates. elementCountOf multiplies a variable's
 * dimension sizes, and readBoundedT refuses any variable whose count exceeds the destination's
 * capacity before getDataValue writes. loadSensor fills one sensor's sweep mode, energy tables,
 * data and optional origin from the location table, and the into* wrappers choose the slots for
 * one-sensor and two-sensor files.
 */
#include "loaders.h"

#include <vector>

#include "orlixdata.h"
#include "readfile.h"

namespace {
template <typename Source>
long long elementCountOf(Source* reader, int index) {
    // An empty location slot (-1) or an index past the last variable gives -1, as does a null
    // reader.
    if (!reader || index < 0 || index >= reader->getNumVariables()) return -1;
    const int dims = reader->getVariableDimension(index);
    // A variable without dimensions counts as one element.
    if (dims <= 0) return 1;
    long long count = 1;
    for (int d = 0; d < dims; ++d) {
        const int size = reader->getVariableSize(index, d);
        // A size of zero or less makes the whole variable unreadable; the count is also refused
        // once the running product passes 2^40.
        if (size <= 0) return -1;
        count *= size;
        if (count > (1LL << 40)) return -1;
    }
    return count;
}

template <typename Source, typename T>
int readBoundedT(Source* reader, int index, T* dest, long long capacity) {
    const long long count = elementCountOf(reader, index);
    // Only counts from 1 to capacity are read, and any read status other than 100 becomes -100.
    if (count < 1 || count > capacity) return -100;
    return reader->getDataValue(index, dest) == 100 ? 100 : -100;
}

template <typename Source, typename T>
int readInto(Source* reader, int index, std::vector<T>& dest) {
    // The capacity is the vector's current size, and the read never resizes it, so the loaders'
    // vectors must already be sized; an empty vector makes every read fail.
    return readBoundedT(reader, index, dest.data(), static_cast<long long>(dest.size()));
}

template <typename Source>
int readInto(Source* reader, int index, int32_t& dest) { return readBoundedT(reader, index, &dest, 1); }

template <typename Source>
int loadSensor(Source* r, int* iWhat, int sweepSlot, int energySlot, int originSlot, int dataSlot,
               int32_t& sweepMode, std::vector<float>& energy, std::vector<float>& energyLow,
               std::vector<float>& energyHigh, std::vector<float>& dataStore, int32_t* dataOrigin) {
    if (!r || !iWhat) return 1;
    bool ok = readInto(r, iWhat[sweepSlot], sweepMode) == 100;
    // Each read happens before `&& ok` is tested, so every variable is attempted even after an
    // earlier failure; the result is 1 if any failed, else 0.
    ok = readInto(r, iWhat[energySlot], energy) == 100 && ok;
    ok = readInto(r, iWhat[energySlot + 1], energyLow) == 100 && ok;
    ok = readInto(r, iWhat[energySlot + 2], energyHigh) == 100 && ok;
    ok = readInto(r, iWhat[dataSlot], dataStore) == 100 && ok;
    // Without an origin destination the origin slot is never used, which lets the two-sensor
    // wrappers pass -1 for it.
    if (dataOrigin) ok = readInto(r, iWhat[originSlot], *dataOrigin) == 100 && ok;
    return ok ? 0 : 1;
}
}  // namespace

long long variableElementCount(ReadFile* reader, int index) { return elementCountOf(reader, index); }
long long variableElementCount(const RecordCopy* record, int index) { return elementCountOf(record, index); }
int readBounded(const RecordCopy* record, int index, int* dest, long long capacity) {
    return readBoundedT(record, index, dest, capacity);
}
int readBounded(const RecordCopy* record, int index, float* dest, long long capacity) {
    return readBoundedT(record, index, dest, capacity);
}
int readBounded(const RecordCopy* record, int index, double* dest, long long capacity) {
    return readBoundedT(record, index, dest, capacity);
}

int readBounded(ReadFile* reader, int index, int* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}
int readBounded(ReadFile* reader, int index, float* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}
int readBounded(ReadFile* reader, int index, double* dest, long long capacity) {
    return readBoundedT(reader, index, dest, capacity);
}

namespace {
template <typename Source>
int intoTIRU(Source* r, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    // intoTIRU and intoKOVA read the same slots into different fields; the caller decides which
    // sensor a one-sensor file holds.
    return loadSensor(r, iWhat, 4, 9, 7, 12, s->sweepModeTIRU, s->energyTIRU, s->energyLowTIRU, s->energyHighTIRU,
                      s->dataStoreTIRU, &s->dataOriginTIRU);
}

template <typename Source>
int intoKOVA(Source* r, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(r, iWhat, 4, 9, 7, 12, s->sweepModeKOVA, s->energyKOVA, s->energyLowKOVA, s->energyHighKOVA,
                      s->dataStoreKOVA, &s->dataOriginKOVA);
}

template <typename Source>
int intoTIRUo(Source* r, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    // In two-sensor files the sensors have separate slots: TIRU uses sweep 28, energies 34 to 36
    // and data 26; KOVA uses 29, 37 to 39 and 27. Neither reads an origin.
    return loadSensor(r, iWhat, 28, 34, -1, 26, s->sweepModeTIRU, s->energyTIRU, s->energyLowTIRU, s->energyHighTIRU,
                      s->dataStoreTIRU, nullptr);
}

template <typename Source>
int intoKOVAo(Source* r, OrlixData* s, int* iWhat) {
    if (!s) return 1;
    return loadSensor(r, iWhat, 29, 37, -1, 27, s->sweepModeKOVA, s->energyKOVA, s->energyLowKOVA, s->energyHighKOVA,
                      s->dataStoreKOVA, nullptr);
}
}  // namespace

// Each public entry point has a ReadFile* and a const RecordCopy* overload sharing one template,
// so a record loads the same way from the live reader or from its copy.
int putOrlixDataIntoTIRU(ReadFile* orlixRead, OrlixData* s, int* iWhat) { return intoTIRU(orlixRead, s, iWhat); }
int putOrlixDataIntoKOVA(ReadFile* orlixRead, OrlixData* s, int* iWhat) { return intoKOVA(orlixRead, s, iWhat); }
int putOrlixDataIntoTIRUo(ReadFile* orlixRead, OrlixData* s, int* iWhat) { return intoTIRUo(orlixRead, s, iWhat); }
int putOrlixDataIntoKOVAo(ReadFile* orlixRead, OrlixData* s, int* iWhat) { return intoKOVAo(orlixRead, s, iWhat); }
int putOrlixDataIntoTIRU(const RecordCopy* record, OrlixData* s, int* iWhat) { return intoTIRU(record, s, iWhat); }
int putOrlixDataIntoKOVA(const RecordCopy* record, OrlixData* s, int* iWhat) { return intoKOVA(record, s, iWhat); }
int putOrlixDataIntoTIRUo(const RecordCopy* record, OrlixData* s, int* iWhat) { return intoTIRUo(record, s, iWhat); }
int putOrlixDataIntoKOVAo(const RecordCopy* record, OrlixData* s, int* iWhat) { return intoKOVAo(record, s, iWhat); }
