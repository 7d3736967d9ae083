#pragma once
// Variable locators: find each needed variable of an input file by a pattern in its name and
// write its index into the file's location table (kLocationSlots ints, preset to -1 by the owner).
#include <QString>
#include <QStringList>

class ReadFile;

inline constexpr int kLocationSlots = 49;

// Fills every slot of a location table with -1.
void clearLocations(int* iWhat);

// Locators on an open file whose header has been read.
void getOrlixLocations(ReadFile* inCef, int* iWhat);
void getPotentialLocations(ReadFile* inCef, int* iWhat);
void getMagFieldLocations(ReadFile* inCef, int* iWhat);
void getAuxGSELocations(ReadFile* inCef, int* iWhat);

// The same scans on a list of variable names (index = position in the list).
void locateOrlixVariables(const QStringList& names, int* iWhat);
void locatePotentialVariables(const QStringList& names, int* iWhat);
void locateMagFieldVariables(const QStringList& names, int* iWhat);
void locateAuxGSEVariables(const QStringList& names, int* iWhat);
