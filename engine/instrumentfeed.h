#pragma once
// The input files of a calculation run, and the records of an instrument file as the spin loop
// takes them: each record's time tag and the few values the loop matches spins by are read at
// once; the distributions and energy tables stay in a copy of the record, converted only when
// the spin is computed. A feed may read ahead on a thread of its own through a short ring of
// records, so that reading one file overlaps the work on the others.
#include <QString>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "getlocations.h"
#include "readfile.h"
#include "workerpool.h"

inline constexpr int kMaxAziBins = 64;

// One input file of the run: its reader, location table and classification.
struct Input {
    ReadFile reader;
    bool opened = false;
    int iWhat[kLocationSlots];
    int fileType = -1;
    int scn = -1;
    int sensors = -1;  // 30 one sensor, 31 both sensors
    QString begin, end, datasetId, timeDate;
    int badTimeTags = 0;
    double timeDay = 0.0;  // timeDate as a decimal day

    Input() { clearLocations(iWhat); }
    ~Input() { close(); }
    void close();
    int open(const char* path);
    int slot(int k) const { return iWhat[k]; }
    // Moves to the next record whose time tag is a time; records whose tag is not (a damaged
    // or spliced file) are skipped and counted. The reader's status when no record is left.
    int next();
    bool advance() { return next() == 100; }
    double time() const { return timeDay; }
};

// Quality and status flags of one instrument record (-1 when unreadable).
struct Statuses {
    int qua = -1, sta = -1, efw = -1, whi = -1, dse = -1, ecl = -1;
};

// Dimensions of one sensor as a record gives them (values of a failed read stay as here).
struct SensorHead {
    int size[3] = {0, 0, 0};  // azimuth, polar, energy bins
    int levels[2] = {0, 0};   // highest, lowest level
    int realBin = -1;
    int energyTableSize = -1;
};

// One record of an instrument file as the spin loop reads it.
struct InstrumentRecord {
    QString timeDate;
    double time = 0.0;
    float deltaLower = 0.0f, deltaUpper = 0.0f;
    bool deltasRead = false;
    int modeSensor = -1;       // -1 when unreadable
    SensorHead sensor[2];      // a one-sensor file: [0]; a two-sensor file: TIRU, KOVA
    int padTimingMaster = -1;  // two-sensor file: sensor whose azimuth table times the bins
    float aziBins[kMaxAziBins] = {}, aziBinsLower[kMaxAziBins] = {}, aziBinsUpper[kMaxAziBins] = {};
    int aziCount = 0;
    bool hasSpos = false;  // the file gives the sun-pulse offset itself, else the sun angle
    float sunAngle = 0.0f;
    bool sunAngleRead = false;
    int spos = 0;
    Statuses statuses;
    RecordCopy values;  // distributions, energy tables, sweep mode, data origin
};

// The records of one instrument file, in order. With a pool, a reader thread keeps up to `depth`
// records ready, and the records of a CEF file are split into fields and read on the pool's
// workers; without one, each advance reads on the caller's thread. Either way the caller sees
// the same records and counts. A reader thread that cannot be started is done without. A failure
// on the reader thread or in the pool (std::bad_alloc) is raised by next() on the caller's thread.
class InstrumentFeed {
public:
    InstrumentFeed(Input& in, WorkerPool* pool, int depth);
    ~InstrumentFeed();
    InstrumentFeed(const InstrumentFeed&) = delete;
    InstrumentFeed& operator=(const InstrumentFeed&) = delete;

    // Moves to the next record: 100, or the reader's status at the file's end (the last record
    // stays current).
    int next();
    bool advance() { return next() == 100; }
    // The current record; the caller may take its values (swapping in a spare copy).
    InstrumentRecord& current() { return current_; }
    double time() const { return current_.time; }
    const QString& timeDate() const { return current_.timeDate; }
    // Time tags skipped up to here; whether the file's end, met here, cut a record short.
    int badTimeTags() const { return badTimeTags_; }
    bool endedInsideRecord() const { return endedInside_; }
    // Ends the reader thread and waits for the records it handed to the pool.
    void stop();

private:
    struct Slot {
        InstrumentRecord record;
        int badTimeTags = 0;  // skipped before this record, in the whole file (read here)
        bool tagIsTime = true;
        PoolTask parse;       // finds fields and reads the record (deferred records)
        std::vector<float> scratch;
    };
    void readAhead();  // the reader thread: fillRing, keeping what it throws for next()
    void fillRing();
    void parse(Slot& slot);
    // Reads the input's current record into `rec`; `scratch` is reused between calls.
    void readRecord(InstrumentRecord& rec, std::vector<float>& scratch);

    Input& in_;
    WorkerPool* pool_;
    bool deferred_ = false;  // records are read on the pool's workers
    InstrumentRecord current_;
    int badTimeTags_ = 0;
    bool endedInside_ = false;
    std::vector<float> scratch_;
    std::vector<int> loaderVariables_;
    // Ring: ring_[(head_ + k) % size] for k < count_ are read and waiting for the caller.
    std::vector<std::unique_ptr<Slot>> ring_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t head_ = 0, count_ = 0;
    bool finished_ = false;  // the reader met the end
    int endStatus_ = -100;
    int endBadTimeTags_ = 0;
    bool endCut_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;  // what ended the reader thread, until next() raises it
    std::thread thread_;
};
