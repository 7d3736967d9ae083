/*
 * Opens a .cef or .cdf file with the reader its suffix selects, then forwards header, record and
 * value queries to that reader, answering a failure value when none is open. thisFileType and the
 * two reader pointers together pick the target. A file that passes the checks resets both pointers
 * and the cached layout, so a new file never sees the previous one's state. copyRecord fills a
 * RecordCopy with the current record and a layout of dimensions and sizes, built once per open and
 * shared by every copy. RecordCopy then reads values through the reader's record overloads. close
 * releases both readers and the layout.
 */
#include "readfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Tags stored in thisFileType to mark which reader open created; any other value makes every
// forwarded call take its failure answer.
constexpr int kCefReader = 333;
constexpr int kCdfReader = 444;
// Text answer when no reader is open, matching the "NULL" defaults the CEF reader keeps for unset
// variable texts.
const QString kNull = QStringLiteral("NULL");
} // namespace

ReadFile::ReadFile() = default;
ReadFile::~ReadFile() = default;  // releases a reader left by a failed open or a missing close

int ReadFile::open(const QString& userFileName)
{
    // encodeName gives the path in the local 8-bit file-name encoding that ::open takes.
    return openNative(QFile::encodeName(userFileName));
}

int ReadFile::openNative(const QByteArray& path)
{
    // Compares the last four bytes regardless of case, so "DATA.CEF" counts as CEF; a path shorter
    // than four bytes matches nothing and gets -100.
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
    // Old readers and layout are dropped only after the new path checks out, so a rejected path
    // leaves the previously open file usable.
    fileCef.reset();
    fileCdf.reset();
    layout.reset();
    thisFileType = type;
    if (type == kCefReader) {
        fileCef = std::make_unique<ReadCef>();
        // openFd's result becomes open's; the reader stays set even when it fails, and close or
        // the destructor releases it.
        return fileCef->openFd(fd);
    }
    fileCdf = std::make_unique<ReadCdf>();
    return fileCdf->openFd(fd);
}

// Answers from the layout snapshot, giving 0 for an index outside it, the same answer the
// forwarder gives without a reader.
int RecordCopy::getVariableDimension(int index) const
{
    if (!layout_ || index < 0 || std::size_t(index) >= layout_->dims.size())
        return 0;
    return layout_->dims[std::size_t(index)];
}

// -1 when either index is out of range, e.g. inIndex 2 of a variable with two dimensions.
int RecordCopy::getVariableSize(int index, int inIndex) const
{
    if (!layout_ || index < 0 || std::size_t(index) >= layout_->sizes.size())
        return -1;
    const std::vector<int>& s = layout_->sizes[std::size_t(index)];
    return inIndex >= 0 && std::size_t(inIndex) < s.size() ? s[std::size_t(inIndex)] : -1;
}

template <class T>
int RecordCopy::values(int index, T* ptr) const
{
    // Reads through whichever reader copyRecord set; with neither set the answer is -100.
    if (cef_)
        return cef_->getDataValue(cefRecord_, index, ptr);
    if (cdf_)
        return cdf_->getDataValue(cdfRecord_, index, ptr);
    return -100;
}

int RecordCopy::getDataValue(int index, int* ptr) const { return values(index, ptr); }
int RecordCopy::getDataValue(int index, float* ptr) const { return values(index, ptr); }
int RecordCopy::getDataValue(int index, double* ptr) const { return values(index, ptr); }

int RecordCopy::getDataEpoch(int index, QString* ptr) const
{
    // Only CEF copies carry epoch text; a CDF copy gives -100.
    return cef_ ? cef_->getDataValue(cefRecord_, index, ptr) : -100;
}

void RecordCopy::findFields()
{
    // Finds the fields of a CEF copy that readRecordDeferred left with fieldsPending; findFields
    // is const and may run on another thread. A CDF copy is left as it is.
    if (cef_)
        cef_->findFields(cefRecord_);
}

int ReadFile::readRecordDeferred()
{
    // Only the CEF reader defers field finding; a CDF file falls back to readRecord(true).
    if (thisFileType == kCefReader && fileCef)
        return fileCef->readRecordDeferred();
    return readRecord(true);
}

bool ReadFile::copyRecord(const std::vector<int>& variables, RecordCopy& out)
{
    // Built at the first copy after open and reused until open or close resets it, so the header
    // is queried once per file, not once per record.
    if (!layout) {
        // Dimensions and sizes as the reader answers them.
        auto made = std::make_shared<RecordLayout>();
        made->numVariables = getNumVariables();
        for (int i = 0; i < made->numVariables; ++i) {
            const int dims = getVariableDimension(i);
            std::vector<int> sizes;
            for (int d = 0; d < dims; ++d)
                sizes.push_back(getVariableSize(i, d));
            made->dims.push_back(dims);
            made->sizes.push_back(std::move(sizes));
        }
        layout = std::move(made);
    }
    out.layout_ = layout;
    // Both pointers are cleared so a RecordCopy reused across files never keeps a reader from an
    // earlier one.
    out.cef_ = nullptr;
    out.cdf_ = nullptr;
    if (thisFileType == kCefReader && fileCef) {
        out.cef_ = fileCef.get();
        // cef_ stays set even when no record is current and false is returned.
        return fileCef->copyRecord(out.cefRecord_);
    }
    if (thisFileType == kCdfReader && fileCdf) {
        out.cdf_ = fileCdf.get();
        // Only the CDF reader is given the variable list; a CEF copy holds the whole record.
        return fileCdf->copyRecord(variables, out.cdfRecord_);
    }
    return false;
}

bool ReadFile::endedInsideRecord() const
{
    // Always false for a CDF file.
    return thisFileType == kCefReader && fileCef && fileCef->endedInsideRecord();
}

// Every call goes to the reader chosen by open; without one it answers as a failure.
#define VZ_FORWARD(call, none)                                                                 \
    if (thisFileType == kCefReader && fileCef)                                                 \
        return fileCef->call;                                                                  \
    if (thisFileType == kCdfReader && fileCdf)                                                 \
        return fileCdf->call;                                                                  \
    return none

// Failure answers: -100 for actions and values, -1 for counts, types, sizes and fill, 0 for
// dimensions, "NULL" for variable texts and time bounds, and empty for dataset and attribute
// texts.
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
    // Each reader is closed before it is released; the layout reset makes the next copyRecord
    // rebuild it for the next file.
    if (fileCef)
        fileCef->close();
    if (fileCdf)
        fileCdf->close();
    fileCef.reset();
    fileCdf.reset();
    layout.reset();
}
