#pragma once
// A temporary folder that is removed by the bytes of its names. QTemporaryDir removes its tree
// through Qt's file names, and a name that is not valid UTF-8 (legal on Linux, and made on
// purpose by some tests) cannot be spelled that way: its removal fails silently and leaves the
// folder behind. Tests that make such names use TempDirByBytes instead.
#include <QFile>
#include <QTemporaryDir>

#include <ftw.h>
#include <unistd.h>

#include <cstdio>

namespace vztest {
// Removes `path` and everything below it, without following symbolic links. True when nothing
// is left of it.
inline bool removeTreeByBytes(const QByteArray& path)
{
    const auto removeOne = [](const char* name, const struct stat*, int type, struct FTW*) {
        return (type == FTW_DP ? ::rmdir(name) : ::unlink(name)) == 0 ? 0 : -1;
    };
    return ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
}  // namespace vztest

class TempDirByBytes : public QTemporaryDir {
public:
    // Runs before QTemporaryDir's own removal, which then finds nothing left to remove.
    ~TempDirByBytes()
    {
        if (isValid() && autoRemove() && !vztest::removeTreeByBytes(QFile::encodeName(path())))
            std::fprintf(stderr, "could not remove the temporary folder %s\n",
                         QFile::encodeName(path()).constData());
    }
};
