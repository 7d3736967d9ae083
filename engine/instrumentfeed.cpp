#include "instrumentfeed.h"

#include <algorithm>
#include <limits>

#include "loaders.h"
#include "timeutil.h"
#include "workerpool.h"

void Input::close() {
    if (opened) reader.close();
    opened = false;
}

int Input::open(const char* path) {
    const int r = reader.openNative(QByteArray(path ? path : ""));
    opened = r == 100;
    return r;
}

int Input::next() {
    QString tag;
    for (;;) {
        const int r = reader.readRecord(true);
        if (r != 100) return r;
        if (reader.getDataEpoch(iWhat[0], &tag) == 100 && qTimeToDec(tag) != kBadDecimalDay) {
            timeDate = tag;
            return 100;
        }
        ++badTimeTags;
    }
}

double Input::time() const { return qTimeToDec(timeDate); }

namespace {

int firstAsInt(Input& in, int slot, std::vector<float>& scratch) {
    const long long count = variableElementCount(&in.reader, in.slot(slot));
    if (count < 1 || count > 1'000'000) return -1;
    if (scratch.size() < static_cast<std::size_t>(count)) scratch.resize(static_cast<std::size_t>(count));
    if (in.reader.getDataValue(in.slot(slot), scratch.data()) != 100) return -1;
    const double v = static_cast<double>(scratch[0]);
    if (std::isnan(v)) return -1;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

Statuses readStatuses(Input& in, std::vector<float>& scratch) {
    Statuses s;
    s.qua = firstAsInt(in, 25, scratch);
    s.sta = firstAsInt(in, 18, scratch);
    s.efw = firstAsInt(in, 19, scratch);
    s.whi = firstAsInt(in, 20, scratch);
    s.dse = firstAsInt(in, 21, scratch);
    s.ecl = firstAsInt(in, 48, scratch);
    return s;
}

void readSensorHead(Input& in, int sizeSlot, int levelSlot, int realBinSlot, int energySlot, SensorHead& h) {
    h = SensorHead{};
    readBounded(&in.reader, in.slot(sizeSlot), h.size, 3);
    readBounded(&in.reader, in.slot(levelSlot), h.levels, 2);
    readBounded(&in.reader, in.slot(realBinSlot), &h.realBin, 1);
    h.energyTableSize = in.reader.getVariableSize(in.slot(energySlot), 0);
}

// Azimuth tables of a two-sensor record, from the sensor that times the bins.
void readAzimuthTables(Input& in, InstrumentRecord& rec) {
    std::fill(std::begin(rec.aziBins), std::end(rec.aziBins), 0.0f);
    std::fill(std::begin(rec.aziBinsLower), std::end(rec.aziBinsLower), 0.0f);
    std::fill(std::begin(rec.aziBinsUpper), std::end(rec.aziBinsUpper), 0.0f);
    rec.aziCount = 0;
    const int a0 = rec.padTimingMaster == 1 ? 43 : 40;
    const long long n = variableElementCount(&in.reader, in.slot(a0));
    if (readBounded(&in.reader, in.slot(a0), rec.aziBins, kMaxAziBins) == 100) {
        rec.aziCount = static_cast<int>(n);
        if (readBounded(&in.reader, in.slot(a0 + 1), rec.aziBinsLower, kMaxAziBins) != 100 ||
            readBounded(&in.reader, in.slot(a0 + 2), rec.aziBinsUpper, kMaxAziBins) != 100)
            rec.aziCount = 0;
    }
}

// Variables the record loaders take from a file of this kind, ascending.
std::vector<int> loaderVariables(const Input& in) {
    static const int kOneSensor[] = {4, 7, 9, 10, 11, 12};
    static const int kTwoSensors[] = {26, 27, 28, 29, 34, 35, 36, 37, 38, 39};
    std::vector<int> vars;
    if (in.sensors == 31)
        for (int k : kTwoSensors) vars.push_back(in.slot(k));
    else
        for (int k : kOneSensor) vars.push_back(in.slot(k));
    vars.erase(std::remove_if(vars.begin(), vars.end(), [](int v) { return v < 0; }), vars.end());
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    return vars;
}

}  // namespace

void readInstrumentRecord(Input& in, InstrumentRecord& rec, std::vector<float>& scratch) {
    rec.timeDate = in.timeDate;
    rec.time = in.time();
    float dl = 0.0f, du = 0.0f;
    rec.deltasRead = readBounded(&in.reader, in.slot(1), &dl, 1) == 100 &&
                     readBounded(&in.reader, in.slot(2), &du, 1) == 100;
    rec.deltaLower = rec.deltasRead ? dl : 0.0f;
    rec.deltaUpper = rec.deltasRead ? du : 0.0f;
    int ms = -1;
    rec.modeSensor = readBounded(&in.reader, in.slot(3), &ms, 1) == 100 ? ms : -1;
    if (in.sensors == 31) {
        readSensorHead(in, 30, 46, 32, 34, rec.sensor[0]);
        readSensorHead(in, 31, 47, 33, 37, rec.sensor[1]);
        const int m = rec.modeSensor;
        rec.padTimingMaster = m == 2 ? 1 : (m >= 0 && m <= 2 ? 0 : -1);
        readAzimuthTables(in, rec);
    } else {
        readSensorHead(in, 5, 8, 6, 9, rec.sensor[0]);
        rec.sensor[1] = SensorHead{};
        rec.padTimingMaster = -1;
        rec.aziCount = 0;
    }
    rec.hasSpos = in.slot(17) != -1;
    rec.sunAngle = 0.0f;
    rec.spos = 0;
    if (rec.hasSpos) {
        rec.sunAngleRead = false;
        readBounded(&in.reader, in.slot(17), &rec.spos, 1);
    } else {
        rec.sunAngleRead = readBounded(&in.reader, in.slot(16), &rec.sunAngle, 1) == 100;
    }
    rec.statuses = readStatuses(in, scratch);
    in.reader.copyRecord(loaderVariables(in), rec.values);
}

InstrumentFeed::InstrumentFeed(Input& in, bool threaded, int depth) : in_(in), threaded_(threaded) {
    const int ringSize = threaded ? std::max(depth, 2) : 1;
    for (int i = 0; i < ringSize; ++i) ring_.push_back(std::make_unique<Slot>());
    current_ = &ring_[0]->record;
    if (threaded_) thread_ = startQuietThread([this] { readAhead(); });
}

InstrumentFeed::~InstrumentFeed() { stop(); }

void InstrumentFeed::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int InstrumentFeed::next() {
    if (!threaded_) {
        const int r = in_.next();
        badTimeTags_ = in_.badTimeTags;
        if (r != 100) {
            endedInside_ = in_.reader.endedInsideRecord();
            return r;
        }
        readInstrumentRecord(in_, *current_, scratch_);
        return 100;
    }
    std::unique_lock lock(mutex_);
    if (taken_) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
        taken_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return count_ > 0 || finished_; });
    if (count_ == 0) {
        badTimeTags_ = endBadTimeTags_;
        endedInside_ = endCut_;
        return endStatus_;
    }
    Slot& slot = *ring_[head_];
    current_ = &slot.record;
    badTimeTags_ = slot.badTimeTags;
    taken_ = true;
    return 100;
}

void InstrumentFeed::readAhead() {
    for (;;) {
        std::size_t at = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || count_ < ring_.size(); });
            if (stopping_) return;
            at = (head_ + count_) % ring_.size();
        }
        const int r = in_.next();
        if (r != 100) {
            std::lock_guard lock(mutex_);
            finished_ = true;
            endStatus_ = r;
            endBadTimeTags_ = in_.badTimeTags;
            endCut_ = in_.reader.endedInsideRecord();
            changed_.notify_all();
            return;
        }
        Slot& slot = *ring_[at];
        readInstrumentRecord(in_, slot.record, scratch_);
        slot.badTimeTags = in_.badTimeTags;
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
}
