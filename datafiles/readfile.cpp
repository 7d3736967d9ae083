#include "readfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kCefReader = 333;
constexpr int kCdfReader = 444;
const QString kNull = QStringLiteral("NULL");
} // namespace

ReadFile::ReadFile() = default;
ReadFile::~ReadFile() = default;  // releases a reader left by a failed open or a missing close

int ReadFile::open(const QString& userFileName)
{
    return openNative(QFile::encodeName(userFileName));
}

int ReadFile::openNative(const QByteArray& path)
{
    const auto endsWith = [&](const char* suffix) {
        return path.size() >= 4 && qstrnicmp(path.constData() + path.size() - 4, suffix, 4) == 0;
    };
    int type = 0;
    if (endsWith(".cef"))
        type = kCefReader;
    else if (endsWith(".cdf"))
        type = kCdfReader;
    else
        return -100;
    // Only a regular file is read: a FIFO or a device would block or never end. The
    // descriptor is opened without blocking so that a FIFO cannot hold up the check.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -100;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -100;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fileCef.reset();
    fileCdf.reset();
    thisFileType = type;
    if (type == kCefReader) {
        fileCef = std::make_unique<ReadCef>();
        return fileCef->openFd(fd);
    }
    fileCdf = std::make_unique<ReadCdf>();
    return fileCdf->openFd(fd);
}

bool ReadFile::endedInsideRecord() const
{
    return thisFileType == kCefReader && fileCef && fileCef->endedInsideRecord();
}

// Every call goes to the reader chosen by open; without one it answers as a failure.
#define VZ_FORWARD(call, none)                                                                 \
    if (thisFileType == kCefReader && fileCef)                                                 \
        return fileCef->call;                                                                  \
    if (thisFileType == kCdfReader && fileCdf)                                                 \
        return fileCdf->call;                                                                  \
    return none

int ReadFile::readHeader() { VZ_FORWARD(readHeader(), -100); }
int ReadFile::getNumVariables() { VZ_FORWARD(getNumVariables(), -1); }
QString ReadFile::getVariableName(int index) { VZ_FORWARD(getVariableName(index), kNull); }
QString ReadFile::getVariableUnits(int index) { VZ_FORWARD(getVariableUnits(index), kNull); }
QString ReadFile::getVariableProperty(int index) { VZ_FORWARD(getVariableProperty(index), kNull); }
QString ReadFile::getPARAMETER_TYPE(int index) { VZ_FORWARD(getPARAMETER_TYPE(index), kNull); }
int ReadFile::getVariableDimension(int index) { VZ_FORWARD(getVariableDimension(index), 0); }
int ReadFile::getVariableSize(int index, int inIndex)
{
    VZ_FORWARD(getVariableSize(index, inIndex), -1);
}
int ReadFile::getVariableType(int index) { VZ_FORWARD(getVariableType(index), -1); }
double ReadFile::getVariableFill(int index) { VZ_FORWARD(getVariableFill(index), -1.0); }
QString ReadFile::getTimeBegin() { VZ_FORWARD(getTimeBegin(), kNull); }
QString ReadFile::getTimeEnd() { VZ_FORWARD(getTimeEnd(), kNull); }
QString ReadFile::getDATASET_ID() { VZ_FORWARD(getDATASET_ID(), QString()); }
QString ReadFile::getDATASET_TITLE() { VZ_FORWARD(getDATASET_TITLE(), QString()); }
QString ReadFile::getLOGICAL_SOURCE() { VZ_FORWARD(getLOGICAL_SOURCE(), QString()); }
QString ReadFile::getGlobalAttr(const QString& what) { VZ_FORWARD(getGlobalAttr(what), QString()); }
QString ReadFile::getVariableAttr(int index, const QString& what)
{
    VZ_FORWARD(getVariableAttr(index, what), QString());
}

int ReadFile::readRecord(bool dU)
{
    if (thisFileType == kCefReader && fileCef)
        return fileCef->readRecord(dU);
    if (thisFileType == kCdfReader && fileCdf)
        return fileCdf->readRecord();  // the CDF reader always moves on
    return -100;
}

int ReadFile::getDataValue(int index, short* ptr) { VZ_FORWARD(getDataValue(index, ptr), -100); }
int ReadFile::getDataValue(int index, int* ptr) { VZ_FORWARD(getDataValue(index, ptr), -100); }
int ReadFile::getDataValue(int index, float* ptr) { VZ_FORWARD(getDataValue(index, ptr), -100); }
int ReadFile::getDataValue(int index, double* ptr) { VZ_FORWARD(getDataValue(index, ptr), -100); }
int ReadFile::getDataValue(int index, QString* ptr) { VZ_FORWARD(getDataValue(index, ptr), -100); }

int ReadFile::getDataEpoch(int index, QString* ptr)
{
    if (thisFileType == kCefReader && fileCef)
        return fileCef->getDataValue(index, ptr);
    if (thisFileType == kCdfReader && fileCdf)
        return fileCdf->getEpochValue(index, ptr);
    return -100;
}

int ReadFile::getDataValueDelta(int index, int which, float* ptr)
{
    VZ_FORWARD(getDataValueDelta(index, which, ptr), -100);
}

#undef VZ_FORWARD

void ReadFile::close()
{
    if (fileCef)
        fileCef->close();
    if (fileCdf)
        fileCdf->close();
    fileCef.reset();
    fileCdf.reset();
}
