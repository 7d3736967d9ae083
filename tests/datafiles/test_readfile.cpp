/*
 * Tests the ReadFile facade and quickCheckFileType. ReadFile picks a reader from the file name's
 * extension and passes header, variable and record calls on to it, while quickCheckFileType
 * classifies a file from its identifier. A ReadFile is used in the order open, readHeader, then
 * readRecord with getDataEpoch or getDataValue for each record, and close. After a failed open or
 * a close, every call answers as a failure. The CEF cases write the small text in
 * kPotentialByLogicalSource into a temporary folder, while the archive and CDF cases need the real
 * data files named through realCef or VZ_SHARED_DATA_DIR.
 */
#include "quickcheckfiletype.h"
#include "readfile.h"
#include "test_cef_support.h"
#include "real_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The header has an end-of-record marker, a LOGICAL_SOURCE but no DATASET_ID, and two variables
// (an ISO_TIME tag and a FLOAT in volts), followed by two records. The first tag has six fraction
// digits and the second has none, so the checks can see the tag text exactly as the file writes
// it.
const QByteArray kPotentialByLogicalSource =
    "END_OF_RECORD_MARKER = \"$\"\n"
    "START_META = LOGICAL_SOURCE\n  ENTRY = \"C2_CP_EFW_L2_P\"\nEND_META = LOGICAL_SOURCE\n"
    "START_META = OBSERVATORY\n  ENTRY = \"Cluster-2\"\nEND_META = OBSERVATORY\n"
    "START_VARIABLE = time_tags\n  VALUE_TYPE = ISO_TIME\nEND_VARIABLE = time_tags\n"
    "START_VARIABLE = pot\n  VALUE_TYPE = FLOAT\n  UNITS = \"V\"\nEND_VARIABLE = pot\n"
    "DATA_UNTIL = EOF\n"
    "2004-01-01T00:00:00.123456Z, -4.5 $\n2004-01-01T00:00:04Z, -5.5 $\n";
} // namespace

TEST(ReadFileFacade, ChoosesTheReaderByExtension)
{
    CefTempFiles tmp;
    struct Case { const char* name; int open; int type; };
    // Extension matching ignores case, so DATA.CEF opens, and it looks only at the last suffix.
    // That is why x.cef.txt, x.cdfx and a bare cef with no dot all fail with -100 and leave
    // fileType at 0, while names taken by the CEF reader report 333.
    const Case cases[] = {
        {"DATA.CEF", 100, 333},
        {"x.cef", 100, 333},
        {"x.cef.txt", -100, 0},
        {"x.cdfx", -100, 0},
        {"cef", -100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.write(kPotentialByLogicalSource, QString::fromLatin1(c.name));
        ReadFile f;
        EXPECT_EQ(f.open(path), c.open);
        EXPECT_EQ(f.fileType(), c.type);
        if (c.open == 100)
            f.close();
    }
    // A ".Cdf" name goes to the CDF reader, which answers for itself.
    const QString cdf = tmp.write("not a cdf", QStringLiteral("x.Cdf"));
    // The content is no CDF, so the facade's answer is compared with whatever a ReadCdf opened
    // directly returns. fileType still shows 444, because the reader was chosen by the name.
    ReadFile f;
    ReadCdf direct;
    EXPECT_EQ(f.open(cdf), direct.open(cdf));
    EXPECT_EQ(f.fileType(), 444);
}

TEST(ReadFileFacade, MissingFilesAndCallsWithoutAReader)
{
    CefTempFiles tmp;
    for (const char* name : {"missing.cdf", "missing.cef"}) {
        ReadFile f;
        // A file that does not exist fails for either extension and leaves fileType at 0.
        EXPECT_EQ(f.open(tmp.path(QString::fromLatin1(name))), -100) << name;
        EXPECT_EQ(f.fileType(), 0) << name;
        // No reader exists: every call answers as a failure.
        float v[2];
        QString s;
        EXPECT_EQ(f.readHeader(), -100);
        EXPECT_EQ(f.getNumVariables(), -1);
        // Without a reader, the name lookup returns the literal text NULL, not an empty string,
        // while getDATASET_ID returns an empty QString.
        EXPECT_EQ(f.getVariableName(0), QStringLiteral("NULL"));
        EXPECT_EQ(f.getVariableType(0), -1);
        EXPECT_EQ(f.getVariableSize(0, 0), -1);
        EXPECT_EQ(f.readRecord(true), -100);
        EXPECT_EQ(f.getDataValue(0, v), -100);
        EXPECT_EQ(f.getDataEpoch(0, &s), -100);
        EXPECT_EQ(f.getDATASET_ID(), QString());
        // Closing twice, with no reader at all, must do nothing.
        f.close();
        f.close();
    }
}

TEST(ReadFileFacade, ForwardsToTheCefReader)
{
    CefTempFiles tmp;
    ReadFile f;
    ASSERT_EQ(f.open(tmp.write(kPotentialByLogicalSource)), 100);
    EXPECT_EQ(f.readHeader(), 100);
    EXPECT_EQ(f.getNumVariables(), 2);
    EXPECT_EQ(f.getVariableName(1), QStringLiteral("pot"));
    EXPECT_EQ(f.getVariableUnits(1), QStringLiteral("V"));
    EXPECT_EQ(f.getVariableType(1), 2);
    // SIZES is absent from this file, and the lower-case units key finds nothing even though the
    // variable has UNITS, so both give an empty string.
    EXPECT_EQ(f.getVariableAttr(1, QStringLiteral("SIZES")), QString());
    EXPECT_EQ(f.getVariableAttr(1, QStringLiteral("units")), QString());
    // With no DATASET_ID in the header, getDATASET_ID is empty. The logical source is served only
    // by its own getter, not through getGlobalAttr, and the OBSERVATORY entry comes back with one
    // trailing blank.
    EXPECT_EQ(f.getDATASET_ID(), QString());
    EXPECT_EQ(f.getLOGICAL_SOURCE(), QStringLiteral("C2_CP_EFW_L2_P"));
    EXPECT_EQ(f.getGlobalAttr(QStringLiteral("LOGICAL_SOURCE")), QString());
    EXPECT_EQ(f.getGlobalAttr(QStringLiteral("OBSERVATORY")), QStringLiteral("Cluster-2 "));

    // readRecord(false) then readRecord(true): the same record twice.
    QString tag;
    float pot = 0;
    ASSERT_EQ(f.readRecord(false), 100);
    ASSERT_EQ(f.getDataEpoch(0, &tag), 100);
    EXPECT_EQ(tag, QStringLiteral("2004-01-01T00:00:00.123456Z"));  // as the file writes it
    ASSERT_EQ(f.readRecord(true), 100);
    ASSERT_EQ(f.getDataEpoch(0, &tag), 100);
    EXPECT_EQ(tag, QStringLiteral("2004-01-01T00:00:00.123456Z"));
    // Only this second readRecord(true) moves on to the second record, whose value -5.5 is read
    // from column 1.
    ASSERT_EQ(f.readRecord(true), 100);
    ASSERT_EQ(f.getDataValue(1, &pot), 100);
    EXPECT_FLOAT_EQ(pot, -5.5f);
    // A third readRecord(true) finds no record left and returns -100.
    EXPECT_EQ(f.readRecord(true), -100);
    f.close();
    EXPECT_EQ(f.getNumVariables(), -1);  // the reader is gone
}

TEST(QuickCheckFileType, ClassifiesFilesByTheirIdentifier)
{
    CefTempFiles tmp;
    struct Case { QString path; int type; };
    // Each path is tried both as a QString and as a local 8-bit char pointer, and the two
    // overloads must agree. A name with another extension, a missing file and a text with no
    // header all give -1.
    const Case cases[] = {
        {QStringLiteral("notes.txt"), -1},
        {tmp.path(QStringLiteral("missing.cef")), -1},
        {tmp.write(kPotentialByLogicalSource), 101},  // empty DATASET_ID: LOGICAL_SOURCE
        {tmp.write("just text\n"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quickCheckFileType(c.path), c.type) << c.path.toStdString();
        EXPECT_EQ(quickCheckFileType(c.path.toLocal8Bit().constData()), c.type);
    }
    // A null char pointer gives -1 instead of being read.
    EXPECT_EQ(quickCheckFileType(static_cast<const char*>(nullptr)), -1);
}

TEST(QuickCheckFileType, ClassifiesArchiveFiles)
{
    VZ_REQUIRE_REAL_DATA();
    struct Case { QString path; int type; };
    // The archive files give 102, 100 or -1 as listed, so -1 also covers real CEF files that this
    // check does not accept.
    const Case cases[] = {
        {realCef("C4_CP_FGM_SPIN__20010706_211607_20010709_062406_V01.cef"), 102},
        {realCef("C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef"), 100},
        {realCef("C4_CP_EFW_L1_P12__20010706_060000_064341_V01.cef"), -1},
        {realCef("C3_CP_EDI_QZC__20111021_000000_20111022_000000_V121103.cef"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quickCheckFileType(c.path), c.type) << c.path.toStdString();
        EXPECT_EQ(quickCheckFileType(c.path.toLocal8Bit().constData()), c.type);
    }
}

TEST(ReadFileFacade, ForwardsToTheCdfReader)
{
    VZ_REQUIRE_REAL_DATA();
    ReadFile f;
    ASSERT_EQ(f.open(QStringLiteral(VZ_SHARED_DATA_DIR "/real/cdf/"
                                    "C4_CP_EFW_L1_P34__20010226_051830_20010226_051836_V110503.cdf")),
              100);
    EXPECT_EQ(f.fileType(), 444);
    EXPECT_EQ(f.readHeader(), 100);
    // Unlike the CEF file, the CDF reader fills DATASET_ID and reports a SIZES attribute for
    // variable 1. The lower-case units key is empty here too.
    EXPECT_EQ(f.getDATASET_ID(), QStringLiteral("C4_CP_EFW_L1_P34"));
    EXPECT_EQ(f.getVariableName(1), QStringLiteral("P34__C4_CP_EFW_L1_P34"));
    EXPECT_FALSE(f.getVariableAttr(1, QStringLiteral("SIZES")).isEmpty());
    EXPECT_EQ(f.getVariableAttr(1, QStringLiteral("units")), QString());
    // The CDF reader takes no hold: false then true gives two successive records.
    QString first, second;
    ASSERT_EQ(f.readRecord(false), 100);
    ASSERT_EQ(f.getDataEpoch(0, &first), 100);
    ASSERT_EQ(f.readRecord(true), 100);
    ASSERT_EQ(f.getDataEpoch(0, &second), 100);
    // The CDF reader formats the epoch itself, so the first record's tag carries three fraction
    // digits and a Z.
    EXPECT_EQ(first, QStringLiteral("2001-02-26T05:18:30.002Z"));
    EXPECT_NE(first, second);
    EXPECT_EQ(second.size(), first.size());  // always milliseconds and a trailing Z
    f.close();
}

TEST(ReadFileFacade, OnlyRegularFilesOpen)
{
    // A FIFO would block and a device never ends: both are refused at once, as is a folder;
    // a path that is no valid text opens by its bytes.
    CefTempFiles tmp;
    // The names end in .cef and .cdf so that refusal is checked on the way to both readers. The
    // device is reached through a symlink named .cdf.
    const QByteArray fifo = QFile::encodeName(tmp.path(QStringLiteral("fifo.cef")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray zero = QFile::encodeName(tmp.path(QStringLiteral("zero.cdf")));
    ASSERT_EQ(::symlink("/dev/zero", zero.constData()), 0);
    const QByteArray folder = QFile::encodeName(tmp.path(QStringLiteral("folder.cef")));
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    for (const QByteArray& path : {fifo, zero, folder}) {
        ReadFile f;
        // openNative takes the path as raw bytes, and quickCheckFileType refuses the same three
        // paths with -1.
        EXPECT_EQ(f.openNative(path), -100) << path.constData();
        EXPECT_EQ(quickCheckFileType(path), -1) << path.constData();
    }
    // The bytes 0xff 0xfe are not valid UTF-8, so the CEF text is first written under an ordinary
    // name and then moved to this name with ::rename on the bytes.
    const QByteArray bytes = QFile::encodeName(tmp.path(QStringLiteral("x"))) + "\xff\xfe.cef";
    {
        QFile out(tmp.write(kPotentialByLogicalSource));
        ASSERT_EQ(::rename(QFile::encodeName(out.fileName()).constData(), bytes.constData()), 0);
    }
    ReadFile f;
    ASSERT_EQ(f.openNative(bytes), 100);
    EXPECT_EQ(f.readHeader(), 100);
    EXPECT_EQ(f.getLOGICAL_SOURCE(), QStringLiteral("C2_CP_EFW_L2_P"));
    EXPECT_EQ(quickCheckFileType(bytes), 101);
}

TEST(ReadFileFacade, AFileCutInsideARecordIsToldFromItsEnd)
{
    CefTempFiles tmp;
    struct Case { const char* what; QByteArray text; int records; bool cut; };
    const QByteArray whole = kPotentialByLogicalSource;
    // Cutting four bytes drops 5, the blank, the marker and the line feed from the last line,
    // leaving -5. with no marker, so one whole record is read and the file counts as cut. A
    // closing END_OF_DATA line counts as neither a record nor a cut. A tag and comma with no
    // marker after the second record is a cut.
    const Case cases[] = {
        {"ends after its last record", whole, 2, false},
        {"closing line", whole + "END_OF_DATA\n", 2, false},
        {"cut inside the last record", whole.left(whole.size() - 4), 1, true},
        {"cut inside a record spread over lines", whole + "2004-01-01T00:00:08Z,\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadFile f;
        ASSERT_EQ(f.open(tmp.write(c.text)), 100);
        // The header result is not checked here, because only the record count and the cut flag
        // matter.
        f.readHeader();
        int records = 0;
        // Reading stops at the first result other than 100. After that, endedInsideRecord tells a
        // clean end from one inside a record.
        while (f.readRecord(true) == 100)
            ++records;
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(f.endedInsideRecord(), c.cut);
        f.close();
    }
}

TEST(ReadFileFacade, ACdfFileThatShrinksWhileReadIsNoCrash)
{
    // A small file sits whole in the reader's block cache: cutting it afterwards changes nothing
    // for the reader, and nothing crashes (a longer file is tested in the CDF end-to-end tests).
    VZ_REQUIRE_REAL_DATA();
    CefTempFiles tmp;
    const QString copy = tmp.path(QStringLiteral("shrinking.cdf"));
    // The copy is given owner write permission so that truncate can shrink it even when the shared
    // file is read-only.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VZ_SHARED_DATA_DIR "/real/cdf/"
                                           "C4_CP_EFW_L1_P34__20010226_051830_20010226_051836_V110503.cdf"),
                            copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    ReadFile f;
    ASSERT_EQ(f.open(copy), 100);
    ASSERT_EQ(f.readHeader(), 100);
    // The file is shrunk to 64 bytes after the header has been read, and the loop below must still
    // deliver the cached records.
    ASSERT_EQ(::truncate(QFile::encodeName(copy).constData(), 64), 0);
    int records = 0;
    QString tag;
    float value[4];
    while (f.readRecord(true) == 100) {
        EXPECT_EQ(f.getDataEpoch(0, &tag), 100);
        EXPECT_EQ(f.getDataValue(1, value), 100);
        ++records;
    }
    EXPECT_GT(records, 100);
    f.close();
}
