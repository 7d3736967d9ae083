#pragma once
// The batch run: one moments calculation from the command line or from a settings file.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "vodozirizora.h"
#include "vodozirizora_zud.h"

// Every engine argument of a batch run, with the value it holds before the command line is read.
struct BatchSettings {
    bool runFromXML = false;
    int iSensorCombination = -1;
    int iCoordinateSystem = 0;
    int iPotentialOffset2units = 1;
    double potentialOffset1 = 0.0;
    double potentialOffset2 = 0.0;
    QByteArray fileOrlix[2];
    QByteArray fileScPot;
    QByteArray fileGSE;
    QByteArray fileB;
    QByteArray fileOut;
    QByteArray settingsFile;
    int iNumOrlix = 0;
    bool useOrlix1 = false;
    bool useOrlix2 = false;
    bool useScPot = false;
    bool useGSE = false;
    bool useB = false;
    bool userSpecifiedOutFile = false;
    bool twoSensorData = false;
    sWML myWML{};
    bool filterQuality = false;
    bool filterEFW = false;
    bool filterWHI = false;
    bool filterStats = false;
    bool filterDataStream = false;
    int energyRestrictStatus = 0;
    int energyRestrictScpType = 0;
    int energyRestrictType = 0;
    double energyRestrictLow = 0.0;
    double energyRestrictHigh = 0.0;
    int polarRestrictStatus = 0;
    double polarRestrictLow = 0.0;
    double polarRestrictHigh = 0.0;
    QByteArray userFileOut;
};

// File type of a command-line argument (quickCheckFileType by default; tests may replace it).
using FileTypeFunction = int (*)(const QByteArray& path);

// Reads the command line (arguments after the program name) into `s`. Returns an empty text
// when the batch run may go on, else the error text (without the "ERROR: " prefix).
QString prepareBatch(const QList<QByteArray>& args, BatchSettings& s, FileTypeFunction fileType = nullptr);

// Every input file in use must open and be a regular, readable CEF or CDF file. Empty when
// all are, else the error text naming the file and the reason.
QString checkInputFiles(const BatchSettings& s);

// Lines for standard error after a run's result line, or before the error of a run without a
// moment: records skipped for time tags that are not times, instrument files cut inside a
// record, and per optional input how many records hold fill values for want of its values.
// `files`: the paths in the order of RunGaps::input.
QStringList gapReport(const RunGaps& gaps, const QByteArray (&files)[5]);

// The whole batch run: prepares, calls the engine, prints the outcome. Returns the exit code.
int runBatch(int argc, char** argv);
