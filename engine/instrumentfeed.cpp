/*
 * Opens instrument files, steps through their records and turns each record into an
 * InstrumentRecord: the time tag, status flags, sensor dimensions and azimuth tables are read at
 * once, while the loaders' variables stay in a RecordCopy. Input::next skips records whose tag is
 * not a time. Without a pool, InstrumentFeed reads on the caller's thread. With one, a reader
 * thread fills a ring of slots guarded by mutex_ and changed_, and next() takes the slots from
 * head_ in order. For file type 333 the reader only copies the record and posts a parse task, so
 * next() waits for that task before using the slot; the end status, bad-tag counts and any
 * exception from the reader thread reach next() through shared fields.
 */
#include "instrumentfeed.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>
#include <system_error>

#include "faultinjection.h"
#include "loaders.h"
#include "timeutil.h"
#include "workerpool.h"

// The reader is closed only after a successful open(), and opened is cleared, so a second call
// does nothing.
void Input::close() {
    if (opened) reader.close();
    opened = false;
}

// A null path is passed on as an empty name; only status 100 marks the input as opened.
int Input::open(const char* path) {
    const int r = reader.openNative(QByteArray(path ? path : ""));
    opened = r == 100;
    return r;
}

// A failed epoch read and a tag that qTimeToDec rejects both count as bad tags, and timeDate and
// timeDay then keep their earlier values; any reader status other than 100 is returned unchanged.
int Input::next() {
    QString tag;
    for (;;) {
        const int r = reader.readRecord(true);
        if (r != 100) return r;
        if (reader.getDataEpoch(iWhat[0], &tag) == 100) {
            const double t = qTimeToDec(tag);
            if (t != kBadDecimalDay) {
                timeDate = tag;
                timeDay = t;
                return 100;
            }
        }
        ++badTimeTags;
    }
}

namespace {

// A reader (ReadFile*) or a copy of its record (const RecordCopy*): the head reads below take
// either, with the same results.
template <typename Source>
int firstAsInt(Source src, int index, std::vector<float>& scratch) {
    // The whole variable is read into scratch, so scratch is grown to its element count first;
    // only element 0 is used.
    const long long count = variableElementCount(src, index);
    if (count < 1 || count > 1'000'000) return -1;
    if (scratch.size() < static_cast<std::size_t>(count)) scratch.resize(static_cast<std::size_t>(count));
    if (src->getDataValue(index, scratch.data()) != 100) return -1;
    const double v = static_cast<double>(scratch[0]);
    if (std::isnan(v)) return -1;
    // Converting a double outside int's range is undefined in C++, so such values are clamped: 3e9
    // gives INT_MAX.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

template <typename Source>
Statuses readStatuses(Source src, const Input& in, std::vector<float>& scratch) {
    Statuses s;
    s.qua = firstAsInt(src, in.slot(25), scratch);
    s.sta = firstAsInt(src, in.slot(18), scratch);
    s.efw = firstAsInt(src, in.slot(19), scratch);
    s.whi = firstAsInt(src, in.slot(20), scratch);
    s.dse = firstAsInt(src, in.slot(21), scratch);
    s.ecl = firstAsInt(src, in.slot(48), scratch);
    return s;
}

template <typename Source>
void readSensorHead(Source src, const Input& in, int sizeSlot, int levelSlot, int realBinSlot, int energySlot,
                    SensorHead& h) {
    // Reset first, so any field whose read fails keeps the default that SensorHead declares.
    h = SensorHead{};
    readBounded(src, in.slot(sizeSlot), h.size, 3);
    readBounded(src, in.slot(levelSlot), h.levels, 2);
    readBounded(src, in.slot(realBinSlot), &h.realBin, 1);
    h.energyTableSize = src->getVariableSize(in.slot(energySlot), 0);
}

// Azimuth tables of a two-sensor record, from the sensor that times the bins.
template <typename Source>
void readAzimuthTables(Source src, const Input& in, InstrumentRecord& rec) {
    std::fill(std::begin(rec.aziBins), std::end(rec.aziBins), 0.0f);
    std::fill(std::begin(rec.aziBinsLower), std::end(rec.aziBinsLower), 0.0f);
    std::fill(std::begin(rec.aziBinsUpper), std::end(rec.aziBinsUpper), 0.0f);
    rec.aziCount = 0;
    // The three tables sit in consecutive slots: master 1 uses slots 43 to 45, any other master (0
    // or -1) uses 40 to 42.
    const int a0 = rec.padTimingMaster == 1 ? 43 : 40;
    // A bin has a time only where all three tables give it a value.
    const long long n = std::min({variableElementCount(src, in.slot(a0)), variableElementCount(src, in.slot(a0 + 1)),
                                  variableElementCount(src, in.slot(a0 + 2))});
    if (readBounded(src, in.slot(a0), rec.aziBins, kMaxAziBins) == 100) {
        rec.aziCount = static_cast<int>(n);
        if (readBounded(src, in.slot(a0 + 1), rec.aziBinsLower, kMaxAziBins) != 100 ||
            readBounded(src, in.slot(a0 + 2), rec.aziBinsUpper, kMaxAziBins) != 100)
            rec.aziCount = 0;
    }
}

// Everything but the time tag and the values the spin's computation loads.
template <typename Source>
void readHead(Source src, const Input& in, InstrumentRecord& rec, std::vector<float>& scratch) {
    float dl = 0.0f, du = 0.0f;
    // The deltas count as read only if both reads succeed; otherwise both are 0.
    rec.deltasRead = readBounded(src, in.slot(1), &dl, 1) == 100 && readBounded(src, in.slot(2), &du, 1) == 100;
    rec.deltaLower = rec.deltasRead ? dl : 0.0f;
    rec.deltaUpper = rec.deltasRead ? du : 0.0f;
    int ms = -1;
    rec.modeSensor = readBounded(src, in.slot(3), &ms, 1) == 100 ? ms : -1;
    if (in.sensors == 31) {
        readSensorHead(src, in, 30, 46, 32, 34, rec.sensor[0]);
        readSensorHead(src, in, 31, 47, 33, 37, rec.sensor[1]);
        const int m = rec.modeSensor;
        // Mode sensor 2 gives master 1, 0 or 1 gives master 0, and anything else, including -1 for
        // an unread mode, gives -1.
        rec.padTimingMaster = m == 2 ? 1 : (m >= 0 && m <= 2 ? 0 : -1);
        readAzimuthTables(src, in, rec);
    } else {
        readSensorHead(src, in, 5, 8, 6, 9, rec.sensor[0]);
        rec.sensor[1] = SensorHead{};
        rec.padTimingMaster = -1;
        rec.aziCount = 0;
    }
    // The choice follows the location table, not the record: when slot 17 exists, the sun angle is
    // not read and sunAngleRead stays false.
    rec.hasSpos = in.slot(17) != -1;
    rec.sunAngle = 0.0f;
    rec.spos = 0;
    rec.sunAngleRead = false;
    if (rec.hasSpos)
        readBounded(src, in.slot(17), &rec.spos, 1);
    else
        rec.sunAngleRead = readBounded(src, in.slot(16), &rec.sunAngle, 1) == 100;
    rec.statuses = readStatuses(src, in, scratch);
}

// Variables the record loaders take from a file of this kind, ascending.
std::vector<int> loaderVariables(const Input& in) {
    // These slots are the ones loadSensor reads: 4 sweep, 7 origin, 9 to 11 energies and 12 data
    // for one sensor; 26 to 29 and 34 to 39 for the two sensors' data, sweeps and energies.
    static const int kOneSensor[] = {4, 7, 9, 10, 11, 12};
    static const int kTwoSensors[] = {26, 27, 28, 29, 34, 35, 36, 37, 38, 39};
    std::vector<int> vars;
    if (in.sensors == 31)
        for (int k : kTwoSensors) vars.push_back(in.slot(k));
    else
        for (int k : kOneSensor) vars.push_back(in.slot(k));
    // Absent slots (-1) are dropped, then the list is sorted and made unique, so copyRecord
    // receives ascending indices without repeats.
    vars.erase(std::remove_if(vars.begin(), vars.end(), [](int v) { return v < 0; }), vars.end());
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    return vars;
}

}  // namespace

// The time comes from the Input, which already parsed it; the head is read from the live reader
// before its loader variables are copied for later loading.
void InstrumentFeed::readRecord(InstrumentRecord& rec, std::vector<float>& scratch) {
    rec.timeDate = in_.timeDate;
    rec.time = in_.time();
    readHead(&in_.reader, in_, rec, scratch);
    in_.reader.copyRecord(loaderVariables_, rec.values);
}

InstrumentFeed::InstrumentFeed(Input& in, WorkerPool* pool, int depth)
    : in_(in), pool_(pool), loaderVariables_(loaderVariables(in)) {
    if (!pool_) return;
    deferred_ = in_.reader.fileType() == 333;  // CEF: split into fields on the workers
    // A depth below 2 still gives two slots. Each parse task captures its slot's address, which
    // stays valid while ring_ grows because the slots are held by unique_ptr.
    for (int i = 0; i < std::max(depth, 2); ++i) {
        auto slot = std::make_unique<Slot>();
        Slot* s = slot.get();
        slot->parse.run = [this, s] { parse(*s); };
        ring_.push_back(std::move(slot));
    }
    try {
        // The thread starts only after the ring is built, because readAhead uses ring_ at once.
        thread_ = startQuietThread("vz-reader", [this] { readAhead(); });
    } catch (const std::system_error&) {
        // No room for a reader thread: each advance reads on the caller's thread, as without
        // a pool; the records are the same.
        pool_ = nullptr;
        // With pool_ null, next() takes the direct path and never touches the emptied ring.
        deferred_ = false;
        ring_.clear();
    }
}

InstrumentFeed::~InstrumentFeed() { stop(); }

void InstrumentFeed::stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting stopping_ under the lock lets fillRing's wait see it; the thread is joined
        // before the parse tasks are waited on, so no new task can be posted meanwhile.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Records handed to the pool are finished before their slots may go.
    if (deferred_) {
        for (std::size_t k = 0; k < count_; ++k) {
            try {
                // Errors from pending tasks are dropped, because stop() also runs from the
                // destructor; clearing count_ afterwards keeps a second stop() from waiting again.
                pool_->wait(ring_[(head_ + k) % ring_.size()]->parse);
            } catch (...) {
            }
        }
        count_ = 0;
    }
}

int InstrumentFeed::next() {
    if (!pool_) {
        const int r = in_.next();
        // Input::next counts the skipped tags, so its running total is copied on every call.
        badTimeTags_ = in_.badTimeTags;
        if (r != 100) {
            endedInside_ = in_.reader.endedInsideRecord();
            return r;
        }
        readRecord(current_, scratch_);
        return 100;
    }
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return count_ > 0 || finished_; });
            if (count_ == 0) {
                // What ended the reader thread early is raised here, on the caller's thread.
                if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
                // In deferred mode the bad tags are counted here, one skipped slot at a time, so
                // the reader's total is not used.
                if (!deferred_) badTimeTags_ = endBadTimeTags_;
                endedInside_ = endCut_;
                return endStatus_;
            }
            slot = ring_[head_].get();
        }
        // The reader only writes the slot at head_ + count_, outside the ready range, so this slot
        // stays the caller's until head_ moves.
        if (deferred_) pool_->wait(slot->parse);
        const bool taken = slot->tagIsTime;
        if (taken) {
            // The record moves out of the ring: the reader may refill the slot at once.
            std::swap(current_, slot->record);
            if (!deferred_) badTimeTags_ = slot->badTimeTags;
        } else {
            ++badTimeTags_;
        }
        {
            std::lock_guard lock(mutex_);
            // head_ moves only after the record is taken, and the notify wakes a reader that is
            // waiting for a free slot.
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
        changed_.notify_all();
        if (taken) return 100;
    }
}

void InstrumentFeed::parse(Slot& slot) {
    allocationFaultPoint(FaultSite::Worker);
    InstrumentRecord& rec = slot.record;
    rec.values.findFields();
    // tagIsTime is cleared before the epoch read, so a record whose tag cannot be read is skipped
    // and counted by next().
    slot.tagIsTime = false;
    if (rec.values.getDataEpoch(in_.slot(0), &rec.timeDate) != 100) return;
    rec.time = qTimeToDec(rec.timeDate);
    slot.tagIsTime = rec.time != kBadDecimalDay;
    // Passing a const RecordCopy pointer selects the RecordCopy overloads of the head reads.
    if (slot.tagIsTime) readHead(&std::as_const(rec.values), in_, rec, slot.scratch);
}

void InstrumentFeed::readAhead() {
    try {
        fillRing();
    } catch (...) {
        // An allocation that failed (or any other failure) ends the reading here; the caller
        // meets it once it has taken the records read before.
        std::lock_guard lock(mutex_);
        // finished_ is set together with the exception, so next() raises it only once the ring is
        // empty.
        failure_ = std::current_exception();
        finished_ = true;
        endStatus_ = -100;
    }
    changed_.notify_all();
}

void InstrumentFeed::fillRing() {
    for (;;) {
        std::size_t at = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || count_ < ring_.size(); });
            if (stopping_) return;
            // Example: with 3 slots, head_ 2 and count_ 2, the next slot to fill is (2 + 2) % 3 =
            // 1.
            at = (head_ + count_) % ring_.size();
        }
        Slot& slot = *ring_[at];
        allocationFaultPoint(FaultSite::FeedReader);
        const int r = deferred_ ? in_.reader.readRecordDeferred() : in_.next();
        if (r != 100) {
            std::lock_guard lock(mutex_);
            // The end status, bad-tag total and cut flag are stored under the lock before waking
            // next(), which reads them only once it sees finished_ and an empty ring.
            finished_ = true;
            endStatus_ = r;
            endBadTimeTags_ = in_.badTimeTags;
            endCut_ = in_.reader.endedInsideRecord();
            changed_.notify_all();
            return;
        }
        if (deferred_) {
            in_.reader.copyRecord(loaderVariables_, slot.record.values);
            // count_ is raised only after the post, so next() never waits on a task that was not
            // posted.
            pool_->post(slot.parse, true);
        } else {
            readRecord(slot.record, slot.scratch);
            slot.badTimeTags = in_.badTimeTags;
        }
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
}
