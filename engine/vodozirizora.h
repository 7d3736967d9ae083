#pragma once
// The moments calculation driver: one call of run_calc is one complete run (inputs opened and
// cross-checked, moments file header, one record per spin, files closed).
#include <QObject>
#include <QString>

#include "vodozirizora_zud.h"

class VodozIrizora : public QObject {
    Q_OBJECT
public:
    // The argument is not used as parent: the owner keeps and deletes the driver itself.
    explicit VodozIrizora(QObject* parent = nullptr);
    ~VodozIrizora() override;

    // One run. Paths are 8-bit texts in the file-system encoding (QFile::encodeName); a path is
    // read only when its use flag is set. Returns 100 or a negative status code. The moments
    // file is written under a temporary name beside `fileName` and appears under its own name
    // only once it is complete; a run that fails its checks creates nothing.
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

signals:
    // Percentage of the input time span reached by the current instrument record.
    void progress(int);
};
