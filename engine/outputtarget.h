#pragma once
// Where the moments file goes. A regular file (new or existing) is written under a hidden
// temporary name beside it and gets its own name only once it is complete; a symbolic link is
// written through to the file it names; a FIFO or a device is written directly.
#include <QByteArray>

#include <utility>

class OutputTarget {
public:
    explicit OutputTarget(QByteArray finalPath) : final_(std::move(finalPath)) {}
    ~OutputTarget() { discard(); }
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Whether a moments file named `path` is written directly (a FIFO or a device, also through
    // links), so that what a run wrote there cannot be taken back.
    static bool writesDirectly(const char* path);

    // A descriptor to write to, -1 when the moments file cannot be written there.
    int open();
    // Gives the finished file its own name (replacing an older file of that name).
    bool commit();
    // Removes the temporary file, if any.
    void discard();

private:
    QByteArray final_;
    QByteArray target_;
    QByteArray temp_;
    bool direct_ = false;
};
