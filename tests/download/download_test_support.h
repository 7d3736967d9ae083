#pragma once
// Helpers of the download tests: ZIP archives built with libzip, and a catcher that records and
// closes the modal message boxes the download shows.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ostream>
#include <string>
#include <vector>

// Readable test messages for Qt strings.
#ifndef VZ_TEST_PRINT_QSTRING   // also defined by the window tests' support header
#define VZ_TEST_PRINT_QSTRING
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{\"" << l.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace dltest {

struct ZipEntry {
    std::string name;
    std::string data;
    enum Kind { File, Folder, Link } kind = File;
};

// The bytes of a ZIP archive holding the entries in order.
QByteArray makeZip(const std::vector<ZipEntry>& entries);
bool writeFile(const QString& path, const QByteArray& bytes);

// A usable data file text for a dataset (its content is not read by the download).
inline std::string cefText(const std::string& dataset)
{
    return "!ACKNOWLEDGEMENT\nSTART_META = DATASET_ID\n  ENTRY = \"" + dataset + "\"\nEND_META = DATASET_ID\n";
}

// Closes every modal message box as it appears and keeps its texts ("text | informative").
class BoxCatcher : public QObject {
public:
    BoxCatcher();
    QStringList boxes;

private:
    QTimer timer_;
};

}  // namespace dltest
