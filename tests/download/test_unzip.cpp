// Unpacking of the archive, listing of its data files and their hand-over by kind.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "download_test_support.h"
#include "handover.h"
#include "unzip.h"

using dltest::ZipEntry;

namespace {

// Each TEST_F gets a new fixture and so a new empty temporary folder; loops inside one test reuse
// it, which is why they check that refused archives leave nothing behind.
class Unzip : public ::testing::Test {
protected:
    // Writes the archive into a fresh data folder and unpacks it there.
    int unpack(const std::vector<ZipEntry>& entries, QString* why = nullptr)
    {
        return unpackBytes(dltest::makeZip(entries), why);
    }
    int unpackBytes(const QByteArray& bytes, QString* why = nullptr)
    {
        EXPECT_TRUE(dltest::writeFile(archive(), bytes));
        // The archive is unpacked into the same folder it lies in, which is why tree skips
        // data.zip and why an entry named data.zip collides with it.
        return decompress(archive(), dir.path(), why);
    }
    QString archive() const { return dir.filePath(QStringLiteral("data.zip")); }
    // Everything under the data folder but the archive itself, hidden entries included.
    QStringList tree() const
    {
        QStringList names;
        // Hidden and System entries are included so that dot-files or special files left by a
        // refused unpack still make tree non-empty.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QDir(dir.path()).relativeFilePath(it.next());
            if (name != QLatin1String("data.zip"))
                names.append(name);
        }
        // Sorted so that comparisons do not depend on the directory iteration order.
        names.sort();
        return names;
    }
    QStringList listed() const
    {
        QStringList files;
        extract_files(dir.path(), &files);
        for (QString& f : files)
            f = QDir(dir.path()).relativeFilePath(f);
        return files;
    }
    QTemporaryDir dir;
};

TEST_F(Unzip, UnpacksTheTreeAndListsItsDataFiles)
{
    // 100 is the success result; a folder entry, files in several product folders, a non-data file
    // and a nested file are mixed to test what listing keeps.
    ASSERT_EQ(unpack({{"ZUD_Download_1/", "", ZipEntry::Folder},
                      {"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/b.cef", "bb"},
                      {"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/A.CEF", "aa"},
                      {"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/c.cdf", "cc"},
                      {"ZUD_Download_1/c1_cp_efw_l3_p/x.cef", "x"},
                      {"ZUD_Download_1/README.txt", "r"},
                      {"ZUD_Download_1/Other/y.cef", "y"},
                      {"ZUD_Download_1/C1_CP_FGM_SPIN/deeper/z.cef", "z"},
                      {"zud_download_0/C1_CP_EFW_L3_P/first.cef", "f"}}),
              100);
    EXPECT_TRUE(QFile::exists(dir.filePath("ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/c.cdf")));
    QFile file(dir.filePath("ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/b.cef"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("bb"));
    // Names match without regard to case; only the first top folder by name counts.
    EXPECT_EQ(listed(), QStringList({"zud_download_0/C1_CP_EFW_L3_P/first.cef"}));
    QDir(dir.filePath("zud_download_0")).removeRecursively();
    // README.txt, Other/y.cef, c.cdf and the file one level deeper under C1_CP_FGM_SPIN are not
    // listed; the kept files appear in case-insensitive order (c1_cp_efw before C1_CP_ORX, A.CEF
    // before b.cef).
    EXPECT_EQ(listed(), QStringList({"ZUD_Download_1/c1_cp_efw_l3_p/x.cef",
                                     "ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/A.CEF",
                                     "ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/b.cef"}));
}

TEST_F(Unzip, TreeWithoutTopFolderListsNothing)
{
    // Unpacking succeeds; listing finds nothing because the product folder has no top folder above
    // it.
    ASSERT_EQ(unpack({{"C1_CP_ORX_CP3DRL_PSD/a.cef", "a"}}), 100);
    EXPECT_TRUE(listed().isEmpty());
}

struct HostileCase {
    const char* name;
    ZipEntry entry;
};

TEST_F(Unzip, RefusesTheWholeArchiveForAnEntryThatCouldEscape)
{
    // Each hostile entry names a place outside the data folder by path form or, for the link, by a
    // symlink whose target is an absolute path.
    const HostileCase cases[] = {
        {"absolute", {"/tmp/escape.cef", "x"}},
        {"parent", {"../escape.cef", "x"}},
        {"inner parent", {"ZUD_Download_1/../../escape.cef", "x"}},
        {"backslash", {"ZUD_Download_1\\..\\escape.cef", "x"}},
        {"drive letter", {"C:escape.cef", "x"}},
        {"link", {"ZUD_Download_1/C1_CP_FGM_SPIN/link.cef", "/etc/passwd", ZipEntry::Link}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // A good entry comes first, so the expectations show that one bad entry refuses the whole
        // archive with -35 and writes not even the good file.
        EXPECT_EQ(unpack({{"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/good.cef", "g"}, c.entry}, &why), -35);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(tree().isEmpty()) << tree().join(' ').toStdString();
        // Checks the parent of the data folder, where the relative escapes would have landed.
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../escape.cef")));
    }
}

TEST_F(Unzip, DamagedArchivesLeaveNothingBehind)
{
    const QByteArray good = dltest::makeZip({{"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/a.cef", std::string(5000, 'a')},
                                             {"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/b.cef", "0123456789abcdef"}});
    ASSERT_FALSE(good.isEmpty());
    // The stored second file's bytes, altered: its checksum no longer holds.
    QByteArray altered = good;
    // Finding the text works only because those 16 bytes appear unchanged inside the archive
    // bytes.
    const qsizetype at = altered.indexOf("0123456789abcdef");
    ASSERT_GT(at, 0);
    altered[at + 3] = 'X';

    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
    } const cases[] = {
        {"cut in half", good.left(good.size() / 2), -34},
        {"not an archive", "<html>no</html>", -34},
        {"empty", QByteArray(), -34},
        {"checksum", altered, -35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_EQ(unpackBytes(c.bytes, &why), c.result);
        EXPECT_FALSE(why.isEmpty());
        // In the checksum case a.cef precedes the damaged entry, yet nothing may remain, so any
        // file already written must be removed.
        EXPECT_TRUE(tree().isEmpty()) << tree().join(' ').toStdString();
    }
}

TEST_F(Unzip, MissingArchive)
{
    // A missing archive gives -33; why is optional and left null here.
    EXPECT_EQ(decompress(dir.filePath("none.zip"), dir.path()), -33);
}

TEST_F(Unzip, EntryThatWouldReplaceAnExistingFileIsRefused)
{
    QString why;
    // The second entry would overwrite the archive itself in the target folder.
    ASSERT_EQ(unpack({{"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/a.cef", "a"}, {"data.zip", "shadow"}}, &why), -35);
    EXPECT_TRUE(tree().isEmpty());
}

TEST_F(Unzip, Limits)
{
    // Highly compressible contents beyond the ratio of unpacked to packed bytes.
    QString why;
    // Twenty million identical bytes compress to a tiny fraction, so the unpacked-to-packed ratio
    // check refuses the archive and its reason says "times its size".
    EXPECT_EQ(unpack({{"ZUD_Download_1/C1_CP_ORX_CP3DRL_PSD/a.cef", std::string(20'000'000, '0')}}, &why), -35);
    EXPECT_TRUE(why.contains("times its size")) << why.toStdString();
    // Real archives compress far less and pass.
    std::string text;
    // Lines such as "2004-01-01T00:00:5.123Z, 39595" (i = 5, 5 × 7919 mod 100003) vary enough to
    // compress like real data, until the text reaches about 2 MB.
    for (int i = 0; text.size() < 2'000'000; ++i)
        text += "2004-01-01T00:00:" + std::to_string(i % 60) + ".123Z, " + std::to_string(i * 7919 % 100003) + "\n";
    // Each unpack in this test uses its own top folder, because the earlier unpacks leave their
    // files in the shared folder.
    EXPECT_EQ(unpack({{"ZUD_Download_2/C1_CP_ORX_CP3DRL_PSD/b.cef", text}}), 100);

    // One folder entry more than kMaxArchiveEntries, so only the entry count can trigger the
    // refusal.
    std::vector<ZipEntry> many(static_cast<size_t>(kMaxArchiveEntries) + 1);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {"ZUD_Download_3/" + std::to_string(i) + "/", "", ZipEntry::Folder};
    EXPECT_EQ(unpack(many, &why), -35);
    EXPECT_TRUE(why.contains("entries")) << why.toStdString();
}

struct HandOverCase {
    const char* name;
    QStringList files;
    QStringList placed;      // "kind:path" in order
    QStringList notPlaced;
};

// Turns kinds into the short labels used in the expected "kind:path" strings.
QString kindName(InputKind kind)
{
    switch (kind) {
    case InputKind::Orlix1: return "orlix1";
    case InputKind::Orlix2: return "orlix2";
    case InputKind::Potential: return "potential";
    case InputKind::AuxGSE: return "aux";
    case InputKind::MagField: return "mag";
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// Across the cases, the first file of a kind fills its edit; instrument files fill orlix1 and then
// orlix2. Later files of a filled kind, and files of unknown kinds, go to notPlaced, and placed
// keeps the input order.
TEST(HandOverPlan, OneFilePerEditAndTheRestReported)
{
    const QString d = "/out/ORX_runs/Data000/ZUD_Download_1/";
    // The last case shows that the kind comes from the folder right above the file, not from a
    // product-like name higher up.
    const HandOverCase cases[] = {
        {"one of each",
         {d + "C1_CP_EFW_L3_P/p.cef", d + "C1_CP_FGM_SPIN/m.cef", d + "C1_CP_ORX_CP3DRH_PSD/h.cef",
          d + "C1_CP_ORX_CP3DRL_PSD/l.cef", d + "CL_SP_AUX/a.cef"},
         {"potential:" + d + "C1_CP_EFW_L3_P/p.cef", "mag:" + d + "C1_CP_FGM_SPIN/m.cef",
          "orlix1:" + d + "C1_CP_ORX_CP3DRH_PSD/h.cef", "orlix2:" + d + "C1_CP_ORX_CP3DRL_PSD/l.cef",
          "aux:" + d + "CL_SP_AUX/a.cef"},
         {}},
        {"third instrument file and second potential file",
         {d + "C1_CP_EFW_L2_P/p1.cef", d + "C1_CP_EFW_L3_P/p2.cef", d + "C1_CP_ORX_CP3DRL_PSD/1.cef",
          d + "C1_CP_ORX_CP3DRL_PSD/2.cef", d + "C1_CP_ORX_CP3DRL_PSD/3.cef"},
         {"potential:" + d + "C1_CP_EFW_L2_P/p1.cef", "orlix1:" + d + "C1_CP_ORX_CP3DRL_PSD/1.cef",
          "orlix2:" + d + "C1_CP_ORX_CP3DRL_PSD/2.cef"},
         {d + "C1_CP_EFW_L3_P/p2.cef", d + "C1_CP_ORX_CP3DRL_PSD/3.cef"}},
        {"two-sensor pitch-angle file among others",
         {d + "C2_CP_EFW_L3_P/p.cef", d + "C2_CP_ORX_PITCH_FULL_PSD/f.cef", d + "CL_SP_AUX/a.cef"},
         {"potential:" + d + "C2_CP_EFW_L3_P/p.cef", "orlix1:" + d + "C2_CP_ORX_PITCH_FULL_PSD/f.cef",
          "aux:" + d + "CL_SP_AUX/a.cef"},
         {}},
        {"pitch-angle file after another instrument file",
         {d + "C2_CP_ORX_CP3DRH_PSD/h.cef", d + "C2_CP_ORX_PITCH_3D_PSD/p.cef", d + "C2_CP_ORX_PITCH_FULL_PSD/f.cef"},
         {"orlix1:" + d + "C2_CP_ORX_CP3DRH_PSD/h.cef", "orlix2:" + d + "C2_CP_ORX_PITCH_3D_PSD/p.cef"},
         {d + "C2_CP_ORX_PITCH_FULL_PSD/f.cef"}},
        {"second magnetic-field and spin-axis files",
         {d + "C1_CP_FGM_FULL_ISR2/f.cef", d + "C1_CP_FGM_SPIN/s.cef", d + "CL_SP_AUX/a1.cef", d + "CL_SP_AUX/a2.cef"},
         {"mag:" + d + "C1_CP_FGM_FULL_ISR2/f.cef", "aux:" + d + "CL_SP_AUX/a1.cef"},
         {d + "C1_CP_FGM_SPIN/s.cef", d + "CL_SP_AUX/a2.cef"}},
        {"unknown kind", {d + "C1_CP_WHI_NATURAL/w.cef"}, {}, {d + "C1_CP_WHI_NATURAL/w.cef"}},
        {"folder above named like a product",
         {"/data/C1_CP_EFW_L3_P/Data000/ZUD_Download_1/CL_SP_AUX/a.cef"},
         {"aux:/data/C1_CP_EFW_L3_P/Data000/ZUD_Download_1/CL_SP_AUX/a.cef"},
         {}},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HandOver plan = planHandOver(c.files);
        QStringList placed;
        for (const auto& [kind, path] : plan.placed)
            placed.append(kindName(kind) + ":" + path);
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(plan.notPlaced, c.notPlaced);
    }
}

// Each kind of data file on its own: the edit it goes to, "" for none.
TEST(HandOverPlan, EveryKindHasItsEdit)
{
    // One file per dataset isolates the classification; an empty edit means the file is expected
    // in notPlaced.
    const struct {
        const char* dataset;
        const char* edit;
    } cases[] = {
        {"C2_CP_ORX_CP3DRL_PSD", "orlix1"},      {"C3_CP_ORX_3DXPH_PSD", "orlix1"},
        {"C2_CP_ORX_PITCH_FULL_PSD", "orlix1"},  {"C2_CP_ORX_PITCH_3D_PSD", "orlix1"},
        {"C1_CP_EFW_L3_P", "potential"},         {"C1_PP_EFW", "potential"},
        {"C1_CP_EFW_L2_P", "potential"},         {"C1_CP_FGM_SPIN", "mag"},
        {"C1_PP_FGM", "mag"},                    {"C1_CP_FGM_FULL_ISR2", "mag"},
        {"CL_SP_AUX", "aux"},                    {"C1_CP_ORX_MOMENTS", ""},
        {"C1_CP_EFW_L1_P34", ""},                {"C1_CP_FGM_5VPS_ISR2", ""},
        {"C1_CP_WHI_NATURAL", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataset);
        // For "C1_PP_FGM" this gives
        // "/out/Data000/ZUD_Download_1/C1_PP_FGM/C1_PP_FGM__20040301_V01.cef".
        const QString path = QStringLiteral("/out/Data000/ZUD_Download_1/%1/%1__20040301_V01.cef").arg(c.dataset);
        const HandOver plan = planHandOver({path});
        QStringList placed;
        for (const auto& [kind, file] : plan.placed)
            placed.append(kindName(kind) + ":" + file);
        const bool none = QByteArray(c.edit).isEmpty();
        EXPECT_EQ(placed, none ? QStringList() : QStringList({QLatin1String(c.edit) + ":" + path}));
        EXPECT_EQ(plan.notPlaced, none ? QStringList({path}) : QStringList());
    }
}

}  // namespace
