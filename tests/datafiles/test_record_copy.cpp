// Copies of records: a record read for copying (its fields found later, on the copy) gives the
// same records, values and end as the reader itself, whatever the record layout, and a copy
// keeps its values after the reader has moved on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "readfile.h"
#include "test_cef_support.h"

namespace {

// Builds a header with a time tag, a FLOAT v of three values and an INT k. With a null marker, the
// END_OF_RECORD_MARKER line is left out.
QByteArray header(const char* marker) {
    QByteArray h;
    if (marker) h += QByteArray("END_OF_RECORD_MARKER = \"") + marker + "\"\n";
    h += "START_VARIABLE = time_tags\n  VALUE_TYPE = ISO_TIME\nEND_VARIABLE = time_tags\n"
         "START_VARIABLE = v\n  VALUE_TYPE = FLOAT\n  SIZES = 3\nEND_VARIABLE = v\n"
         "START_VARIABLE = k\n  VALUE_TYPE = INT\nEND_VARIABLE = k\n"
         "DATA_UNTIL = EOF\n";
    return h;
}

// Holds one record as read back. The status of each getter is kept with its values, so a getter
// that fails on one path must fail the same way on the other. Floats are compared with == because
// both paths parse the same text.
struct Values {
    int status = 0;
    QString time;
    int vStatus = 0, kStatus = 0;
    float v[3] = {0, 0, 0};
    int k = 0;
    bool operator==(const Values& o) const {
        return status == o.status && time == o.time && vStatus == o.vStatus && kStatus == o.kStatus &&
               v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && k == o.k;
    }
};

// Reads with readRecord(true) and the reader's own getters, then records whether the file ended
// inside a record.
std::vector<Values> readDirectly(const QString& path, bool& cut) {
    std::vector<Values> out;
    ReadFile f;
    EXPECT_EQ(f.open(path), 100);
    f.readHeader();
    while (f.readRecord(true) == 100) {
        Values x;
        x.status = f.getDataEpoch(0, &x.time);
        x.vStatus = f.getDataValue(1, x.v);
        x.kStatus = f.getDataValue(2, &x.k);
        out.push_back(x);
    }
    cut = f.endedInsideRecord();
    return out;
}

// Every record copied first; the copies are read on another thread once the reader is at the end.
std::vector<Values> readFromCopies(const QString& path, bool& cut) {
    ReadFile f;
    EXPECT_EQ(f.open(path), 100);
    f.readHeader();
    std::vector<RecordCopy> copies;
    // readRecordDeferred leaves the fields of each record unfound, so copyRecord must take
    // everything the copy needs before the reader moves on.
    while (f.readRecordDeferred() == 100) {
        copies.emplace_back();
        EXPECT_TRUE(f.copyRecord({}, copies.back()));
    }
    cut = f.endedInsideRecord();
    std::vector<Values> out(copies.size());
    // The copies are read only after the reader has reached the end, and on another thread, with
    // findFields called on each copy before its getters. Any value still tied to the reader's
    // state would then differ from the direct read.
    std::thread([&] {
        for (std::size_t i = 0; i < copies.size(); ++i) {
            RecordCopy& c = copies[i];
            c.findFields();
            Values& x = out[i];
            x.status = c.getDataEpoch(0, &x.time);
            x.vStatus = c.getDataValue(1, x.v);
            x.kStatus = c.getDataValue(2, &x.k);
        }
    }).join();
    return out;
}

TEST(RecordCopy, SameRecordsAsTheReaderWhateverTheLayout) {
    struct Case {
        const char* what;
        const char* marker;  // nullptr: no marker line
        QByteArray data;
    };
    // The cases vary blanks, tabs, line breaks, marker place and length, CR LF endings, too few
    // values and a cut last record. Only agreement between the two paths is checked, not the
    // values themselves.
    const Case cases[] = {
        {"one record a line", "$", "2004-01-01T00:00:00Z, 1.5, 2, 3, 7 $\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $\n"},
        {"marker on the last value", "$", "2004-01-01T00:00:00Z,1.5,2,3,7$\n2004-01-01T00:00:04Z,4,5,6,8$\n"},
        {"blanks, tabs and a trailing comma", "$",
         "  2004-01-01T00:00:00Z , 1 .5,2,\t3 , 7 $ ,  \t\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $ \n"},
        {"record over two lines", "$", "2004-01-01T00:00:00Z, 1.5, 2,\n 3, 7 $\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $\n"},
        {"marker alone on the next line", "$", "2004-01-01T00:00:00Z, 1.5, 2, 3, 7\n$\n"},
        {"marker inside a field that is not the last", "$",
         "2004-01-01T00:00:00Z, 1.5$, 2, 3,\n 7 $\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $\n"},
        {"comment line before a record", "$", "! a comment\n2004-01-01T00:00:00Z, 1.5, 2, 3, 7 $\n"},
        {"marker of several characters, spaced", "EOR",
         "2004-01-01T00:00:00Z, 1.5, 2, 3, 7 E O R\n2004-01-01T00:00:04Z, 4, 5, 6, 8EOR\n"},
        {"no marker: every line a record", nullptr, "2004-01-01T00:00:00Z, 1.5, 2, 3, 7\n\n2004-01-01T00:00:04Z, 4, 5, 6, 8\n"},
        {"line ends CR LF", "$", "2004-01-01T00:00:00Z, 1.5, 2, 3, 7 $\r\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $\r\n"},
        {"too few values", "$", "2004-01-01T00:00:00Z, 1.5, 2 $\n2004-01-01T00:00:04Z, 4, 5, 6, 8 $\n"},
        {"cut inside the last record", "$", "2004-01-01T00:00:00Z, 1.5, 2, 3, 7 $\n2004-01-01T00:00:04Z, 4, 5,"},
        {"closing line", "$", "2004-01-01T00:00:00Z, 1.5, 2, 3, 7 $\nEND_OF_DATA\n"},
    };
    CefTempFiles tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.write(header(c.marker) + c.data);
        bool cutDirect = false, cutCopied = false;
        const std::vector<Values> direct = readDirectly(path, cutDirect);
        const std::vector<Values> copied = readFromCopies(path, cutCopied);
        // A non-empty result keeps the comparison from passing with no records at all.
        ASSERT_FALSE(direct.empty());
        ASSERT_EQ(copied.size(), direct.size());
        for (std::size_t i = 0; i < direct.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(copied[i] == direct[i]) << copied[i].time.toStdString() << " vs " << direct[i].time.toStdString();
        }
        EXPECT_EQ(cutCopied, cutDirect);
    }
}

}  // namespace
