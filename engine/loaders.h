#pragma once
// Record loaders: copy one sensor's sweep mode, energy tables, distribution and (one-sensor files)
// data origin from an instrument file's current record into the spin record. Result 0 when every
// read succeeded, else 1. A variable holding more values than its destination has room for is
// not copied at all and counts as a failed read.
class ReadFile;
class RecordCopy;
class OrlixData;

int putOrlixDataIntoTIRU(ReadFile* orlixRead, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoKOVA(ReadFile* orlixRead, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoTIRUo(ReadFile* orlixRead, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoKOVAo(ReadFile* orlixRead, OrlixData* orlixSpin, int* iWhat);
// The same from a copy of a record, with the same results.
int putOrlixDataIntoTIRU(const RecordCopy* record, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoKOVA(const RecordCopy* record, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoTIRUo(const RecordCopy* record, OrlixData* orlixSpin, int* iWhat);
int putOrlixDataIntoKOVAo(const RecordCopy* record, OrlixData* orlixSpin, int* iWhat);

// Number of values variable `index` holds per record (product of its sizes; 1 for a variable
// without sizes); -1 for an unknown variable or a size that is not positive.
long long variableElementCount(ReadFile* reader, int index);

// Bounded reads: copy the variable into `dest` only when it holds between 1 and `capacity`
// values. 100 on success, -100 otherwise (dest untouched).
int readBounded(ReadFile* reader, int index, int* dest, long long capacity);
int readBounded(ReadFile* reader, int index, float* dest, long long capacity);
int readBounded(ReadFile* reader, int index, double* dest, long long capacity);
// The same on a copy of a record.
long long variableElementCount(const RecordCopy* record, int index);
int readBounded(const RecordCopy* record, int index, int* dest, long long capacity);
int readBounded(const RecordCopy* record, int index, float* dest, long long capacity);
int readBounded(const RecordCopy* record, int index, double* dest, long long capacity);
