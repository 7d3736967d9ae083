#pragma once
// Tests that read the real archive files (VZ_SHARED_DATA_DIR/real) skip themselves when that
// folder is missing, so that the rest of their executable still runs. Under CI the build
// refuses to configure without the folder (cmake/VzHelpers.cmake).
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace vztest {
inline bool haveRealData()
{
    return QDir(QStringLiteral(VZ_SHARED_DATA_DIR "/real")).exists();
}
}  // namespace vztest

#define VZ_REQUIRE_REAL_DATA()                                                                  \
    do {                                                                                        \
        if (!::vztest::haveRealData())                                                          \
            GTEST_SKIP() << "no real archive files in " VZ_SHARED_DATA_DIR "/real";             \
    } while (0)
