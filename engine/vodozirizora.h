#pragma once
// The moments calculation driver: one call of run_calc is one complete run (inputs opened and
// cross-checked, moments file header, one record per spin, files closed).
#include <QObject>
#include <QString>

#include "vodozirizora_zud.h"

// What a run could not take from its inputs, per input in the order first and second
// instrument file, potential file, magnetic-field file, spin-axis file.
struct InputGaps {
    int fillRecords = 0;      // records that hold fill values for want of this input's value
    QString firstFill, lastFill;  // time tags of the first and the last such record
    int skippedTimeTags = 0;  // records skipped because their time tag is not a time
    bool endedInsideRecord = false;  // the instrument file ends inside a record (cut short)
    QString lastTime, spanEnd;       // then: its last whole record's time, its time span's end
};
struct RunGaps {
    int records = 0;                // records written
    int recordsWithoutMoments = 0;  // of these, records whose density (and so every moment) is fill
    InputGaps input[5];
};

class VodozIrizora : public QObject {
    Q_OBJECT
public:
    // The argument is not used as parent: the owner keeps and deletes the driver itself.
    explicit VodozIrizora(QObject* parent = nullptr);
    ~VodozIrizora() override;

    // One run. Paths are 8-bit texts in the file-system encoding (QFile::encodeName); a path is
    // read only when its use flag is set; inputs must be regular files. Returns 100 or a
    // negative status code. The moments file is written under a temporary name beside
    // `fileName` (beside the file a symbolic link names) and appears under its own name only
    // once it is complete; a FIFO or a device is written directly. A run that fails its checks,
    // or writes no record that holds a moment (-22: none at all, or every one fill), creates
    // nothing and leaves an earlier file as it was; a FIFO or a device has had the records.
    int run_calc(int guiOrNot, bool useOrlix1, bool useOrlix2, bool usePotential, bool useMagField,
                 bool useAuxGSE, const char* fileOrlix1, const char* fileOrlix2,
                 const char* filePotential, const char* fileAuxGSE, const char* fileMagField,
                 int sensorCombination, int coordinateSystem, sWML WML, sPML PML,
                 double potentialOffset1, double potentialOffset2, int potentialOffset2units,
                 int energyRestrictStatus, int energyRestrictScpType, int energyRestrictType,
                 double energyRestrictLow, double energyRestrictHigh, int polarRestrictStatus,
                 double polarRestrictLow, double polarRestrictHigh, bool filterQuality,
                 bool filterEFW, bool filterWHI, bool filterStats, bool filterDataStream,
                 const char* fileName, int* numRecordsReturned, bool guiOnOff);

    // What the last run that opened its output could not take from its inputs.
    const RunGaps& gaps() const { return gaps_; }

    // Threads a run uses: 1 runs everything on the calling thread; with n > 1 each instrument
    // file is read ahead on a thread of its own and workers (n, or n - 1 from four on) convert
    // its records and compute the spins. 0 (the default) follows the cores the process may run
    // on (its CPU affinity). The moments file is the same for every count.
    void setThreadCount(int threads);
    int threadCount() const;

signals:
    // Percentage of the input time span reached by the current instrument record; emitted by
    // the thread that calls run_calc, in the order of the spins.
    void progress(int);

private:
    RunGaps gaps_;
    int threads_ = 0;
};
