#pragma once
// Code tables shared by the whole system: status messages, file types, spacecraft numbers,
// sensor combinations and coordinate systems. Free functions without state.
#include <QString>

// Writes the message of a status code into `message` (at least 100 characters) and returns 100;
// "Unexpected error" and -100 for a code without text.
int statusHandler(int status, char* message);
// Same text as a QString, for callers that do not need a buffer.
QString statusText(int status);

int checkForFileType(const QString& dataSetID);
int returnSpacecraftNumber(const QString& dataSetID);

int getSensorCombination(const char* in);
QString sensorCombinationToStr(int in);

int getCoordinateSystem(const char* in);
// Writes the COORDINATE_SYSTEM text, the FRAME text and the short name (buffers of at least 50);
// leaves them untouched for a code outside 0..6.
void coordinateSystemToStr(int in, char* C_S, char* F, char* C);

// The spectrogram's energy or colour limits are not positive, or the lower is not below the upper.
inline constexpr int kStatusSpectroLimits = -40;

// Identity of the per-user settings store (stored defaults, the archive address), shared by the
// program entry, the window and the download.
inline constexpr char kSettingsOrganisation[] = "qorv-zuv";
inline constexpr char kSettingsApplication[] = "vodozirizora_zud";

// Status codes used across the system.
inline constexpr int kStatusOk = 100;
inline constexpr int kStatusFail = -100;
// A write to the moments file failed after it was opened: the run fails and leaves no file.
inline constexpr int kStatusOutputWriteFailed = -37;
// The plot image could not be saved under the name the plot settings give.
inline constexpr int kStatusPlotSaveFailed = -38;
// An allocation failed (the process may not use more memory, e.g. under an address-space limit).
inline constexpr int kStatusOutOfMemory = -41;
// Anything else a run could not go on after (an exception no code path expects).
inline constexpr int kStatusInternalError = -42;
// The status of the exception being handled: kStatusOutOfMemory for std::bad_alloc,
// kStatusInternalError for anything else. Only inside a catch block.
int statusOfCaughtException() noexcept;
