// The batch run as a user runs it: the executable on generated input sets, from the command line
// and from settings files; its output lines, exit codes and moments files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "batch_process.h"
#include "generator.h"
#include "readfile.h"
#include "real_data.h"
#include "temp_dir_by_bytes.h"

namespace {

// The result of one run of the program through QProcess. exitCode stays -1 until it is filled in,
// and runExe sets it to -2 when the process did not end normally. Standard output and error are
// decoded as local 8-bit text.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Starts the program at VZ_BATCH_EXE with `args`, in `workDir` when one is given, and waits up to
// 120000 ms (two minutes) for it to end. A run killed by a signal or crashing gets exit code -2,
// which no test expects, so every exit-code check on such a run fails.
Outcome runExe(const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(VZ_BATCH_EXE), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT in a void helper only returns from this helper: on a failed open the calling test
// carries on, but gtest has already recorded the failure.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The executable as runBatchProcess runs it.
BatchOutcome runRaw(const QList<QByteArray>& args, const QByteArray& workDir,
                    const std::function<void(pid_t)>& whileRunning = {}) {
    // No child setup is passed, and `whileRunning` gets the child's pid while the program runs.
    // Arguments and folder go as byte arrays, which lets PathsAreKeptAsTheirBytes pass names that
    // are not valid UTF-8.
    return runBatchProcess(args, workDir, {}, whileRunning);
}

// In a child of root's: become the unprivileged user "nobody", with no group of root's left.
void becomeNobody() {
    // The order matters. Supplementary groups are cleared and the gid is set while still root,
    // because after setuid the process can no longer change them. Any failure ends the child with
    // 126, distinct from nobodyMay's 0 and 1, so the child never goes on with root's rights.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
}

// Whether "nobody" may reach `path` with access(2)'s `mode`, asked in a child become that user.
bool nobodyMay(const QString& path, int mode) {
    // The path is encoded in the parent before the fork. The child only drops its rights, calls
    // access(2) and exits 0 when access succeeds or 1 when it fails.
    const QByteArray native = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeNobody();
        ::_exit(::access(native.constData(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    // The answer is false when the fork failed, the wait failed, the child was killed, or it
    // exited with anything but 0. A failure to drop rights (exit 126) is therefore a "no".
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs of the program as "nobody" when the test runs as root, so that file permissions apply (as
// this user otherwise). That user must reach the program and the test's folder: where a folder
// on the program's path is closed to others (a clone in root's home folder, say), a copy of the
// program in a folder of its own is run instead.
class RunAsNobody {
public:
    // For a non-root user nothing happens: `why` and `program` stay empty. As root the checks run
    // in order: first the test folder, then the program itself. Only when the program is out of
    // reach is it copied, and the copy is checked again. Each failure leaves its reason in `why`
    // and stops there.
    explicit RunAsNobody(const QString& testFolder) {
        if (!asRoot) return;
        if (!nobodyMay(testFolder, X_OK)) {
            why = "\"nobody\" cannot enter the test's folder " + testFolder;
            return;
        }
        if (nobodyMay(QStringLiteral(VZ_BATCH_EXE), X_OK)) return;
        // The copy lives in copyDir, which this object owns. The folder and the file are both set
        // to 0755 so that "nobody" may enter the folder and execute the copy.
        const QString copy = copyDir.filePath(QStringLiteral("vodozirizora_zud"));
        if (!copyDir.isValid() || !QFile::copy(QStringLiteral(VZ_BATCH_EXE), copy) ||
            ::chmod(QFile::encodeName(copyDir.path()).constData(), 0755) != 0 ||
            ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
            why = QStringLiteral("the program could not be copied to a folder \"nobody\" can reach");
            return;
        }
        if (!nobodyMay(copy, X_OK)) {
            why = "\"nobody\" can reach neither the program nor its copy in " + copyDir.path();
            return;
        }
        // Set only when a copy was made, so run() passes an empty program otherwise.
        program = QFile::encodeName(copy);
    }
    // Why no such run can be made here; empty when it can.
    const QString& unreachable() const { return why; }
    // As root each child calls becomeNobody before the program starts. Otherwise no setup is given
    // and the run is the current user's. `program` is empty unless the constructor switched to the
    // copy.
    BatchOutcome run(const QList<QByteArray>& args, const QByteArray& workDir) const {
        return runBatchProcess(args, workDir, asRoot ? std::function<void()>(becomeNobody) : nullptr, {}, program);
    }

private:
    // Declared first, so it is initialised before the constructor body reads it.
    const bool asRoot = ::geteuid() == 0;
    // Kept for the object's lifetime, so a copied program still exists whenever run() is called.
    QTemporaryDir copyDir;
    QByteArray program;
    // Empty when the run can be made; otherwise the reason, which tests print when they skip.
    QString why;
};

// A copy of a CEF file whose data lines are passed through `edit` (a line dropped when it
// returns an empty text); the END_OF_DATA line is kept.
QString editedRecords(const QString& from, const QString& to, const std::function<QByteArray(const QByteArray&)>& edit) {
    // The header is kept byte for byte up to and including the line holding DATA_UNTIL. The file
    // is assumed to have one.
    const QByteArray text = readAll(from);
    // The position just past the newline that ends the DATA_UNTIL line, where the data lines
    // begin.
    const qsizetype dataStart = text.indexOf('\n', text.indexOf("DATA_UNTIL")) + 1;
    QByteArray result = text.left(dataStart);
    // Splitting at '\n' leaves an empty last piece after the final newline. That piece, and any
    // blank line, is skipped, and each kept line is written back with a '\n'.
    for (const QByteArray& line : text.mid(dataStart).split('\n')) {
        if (line.isEmpty()) continue;
        // END_OF_DATA bypasses `edit`, so even an edit that drops every record keeps the file's
        // closing line.
        const QByteArray kept = line.startsWith("END_OF_DATA") ? line : edit(line);
        if (!kept.isEmpty()) result += kept + '\n';
    }
    writeAll(to, result);
    return to;
}

// First value of a variable in every record of a moments file.
std::vector<double> column(const QString& path, const QString& name) {
    // Returns an empty vector when the file does not open (any code but 100), when the variable is
    // absent, or when no record yields a value. The tests use the empty result to show that a
    // variable is not written at all.
    std::vector<double> out;
    ReadFile f;
    if (f.open(path) != 100) return out;
    f.readHeader();
    int idx = -1;
    // A later variable of the same name replaces an earlier match, so the last one counts.
    for (int i = 0; i < f.getNumVariables(); ++i)
        if (f.getVariableName(i) == name) idx = i;
    while (idx >= 0 && f.readRecord(true) == 100) {
        // The value buffer holds nine entries, and only the first is kept. A record whose value
        // cannot be read adds nothing, so the vector's size counts only the records that could be
        // read.
        double v[9];
        if (f.getDataValue(idx, v) == 100) out.push_back(v[0]);
    }
    f.close();
    return out;
}

// The entry of one metadata block of a moments file's header, quotes removed; empty when absent.
QString metaEntry(const QString& path, const QString& name) {
    const QString text = QString::fromUtf8(readAll(path));
    // The trailing newline keeps a name from matching a longer name that begins with it.
    const qsizetype start = text.indexOf(QStringLiteral("START_META = ") + name + QLatin1Char('\n'));
    if (start < 0) return {};
    const qsizetype entry = text.indexOf(QStringLiteral("ENTRY ="), start);
    const qsizetype end = text.indexOf(QLatin1Char('\n'), entry);
    // The 7 is the length of "ENTRY =". For a line `ENTRY = "3 bins"`, the mid gives ` "3 bins"`,
    // trimming gives `"3 bins"`, and removing the quotes gives `3 bins`. Every quote in the entry
    // is removed, not only the outer ones.
    return text.mid(entry + 7, end - entry - 7).trimmed().remove(QLatin1Char('"'));
}

// One generated input set is shared by every test. It is made once per suite in a temporary folder
// that lives until TearDownTestSuite. Each test gets a fresh fixture object, so `counter` restarts
// at 0 in every test.
class BatchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        cfg = new vzgen::Config;
        // Three spins give the three records that most tests expect in their moments files.
        cfg->spins = 3;
        cfg->tiru = {16, 12, 32, 74};
        cfg->kova = {16, 12, 32, 84};
        cfg->levelFactor = 1.12;
        cfg->scPotential = 5.0;
        cfg->auxIntervalSeconds = 12.0;
        // A folder name with blanks, non-ASCII letters and XML's special characters.
        data = dir->filePath(QString::fromUtf8("in d\xc3\xa9j\xc3\xa0 & <\xe2\x82\xac>"));
        QDir().mkpath(data);
        // generate returns an empty text on success, and otherwise the error, which the assertion
        // prints.
        ASSERT_EQ(vzgen::generate(*cfg, data, &gen), QString());
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the folder with every generated input and output
        // written into it.
        delete dir;
        delete cfg;
    }
    QString settingsFile(const QString& body) {
        // The names run1.xml, run2.xml and so on restart in each test and overwrite files left by
        // earlier tests in the shared folder. Each test writes a file before it uses it.
        const QString path = dir->filePath(QStringLiteral("run%1.xml").arg(++counter));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The body is wrapped in the DOCTYPE and document element that the program's settings
        // files carry. The result of open is not checked, so a file that fails to open shows up as
        // a failed run.
        f.write(("<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n" + body + "</vodozirizora>\n").toUtf8());
        return path;
    }
    // Escapes &, <, > and the double quote, so the data folder's name stays well-formed inside an
    // XML attribute.
    static QString esc(const QString& s) { return s.toHtmlEscaped(); }
    // Names all five generated inputs. With `withPotential` false the potential attribute is
    // present but empty.
    static QString filesElement(bool withPotential = true) {
        return QStringLiteral(" <files orlix1=\"%1\" orlix2=\"%2\" potential=\"%3\" auxGSE=\"%4\" fgmB=\"%5\"/>\n")
            .arg(esc(gen.tiru), esc(gen.kova), withPotential ? esc(gen.potential) : QString(), esc(gen.aux),
                 esc(gen.field));
    }

    static QTemporaryDir* dir;
    static vzgen::Config* cfg;
    static QString data;
    static vzgen::Output gen;
    // Per fixture object, so it counts only the files made by one test.
    int counter = 0;
};
QTemporaryDir* BatchRun::dir = nullptr;
vzgen::Config* BatchRun::cfg = nullptr;
QString BatchRun::data;
vzgen::Output BatchRun::gen;

// The command-line run with every input, GSE coordinates and the two-sensor combination writes the
// three spins as three records. It prints one closing line and nothing on standard error.
TEST_F(BatchRun, ArgumentRunWritesTheMomentsFile) {
    const QString out = dir->filePath(QStringLiteral("args.cef"));
    const Outcome o = runExe({gen.tiru, gen.kova, gen.potential, gen.aux, gen.field, "-c", "GSE", "-s", "TL1L2B",
                              "-off2", "0", "bins", "-o", out});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Done, written 3 records to the output file.\n"));
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    const std::vector<double> n = column(out, QStringLiteral("Data_Density"));
    ASSERT_EQ(n.size(), 3u);
    // Each density must lie within 3% of the generator's density.
    for (double v : n) EXPECT_NEAR(v, cfg->density, 0.03 * cfg->density);
    // The argument run writes density, velocity, temperature and the velocity components only.
    EXPECT_TRUE(column(out, QStringLiteral("Data_Pressure")).empty());
    EXPECT_EQ(column(out, QStringLiteral("Data_Velocity_ComponentParallelToMagField")).size(), 3u);
}

// With only a KOVA file and no -o, the run writes moments.cef in its working folder.
TEST_F(BatchRun, DefaultOutputNameInTheWorkingDirectory) {
    QTemporaryDir work;
    const Outcome o = runExe({gen.kova}, work.path());
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("moments.cef"))));
}

// Each command line must end with exit code 1, exactly the listed error, and nothing on standard
// output.
TEST_F(BatchRun, RefusedCommandLinesAndFailedRuns) {
    struct C {
        QStringList args;
        const char* err;
        const char* out;
    };
    // Two levels up from the data folder leaves the suite's folder, and no/such/dir does not exist
    // there, so the output cannot be opened.
    const QString tooFar = data + "/../../no/such/dir/m.cef";
    const C cases[] = {
        {{"a", "b"}, "ERROR: \"a\" is neither an option nor a data file of an accepted type\n", ""},
        {{"RUN.XML"}, "ERROR: \"RUN.XML\" is neither an option nor a data file of an accepted type\n", ""},
        {{"-s", "TIRU", "-c", "GSE"}, "ERROR: must specify either 1 or 2 ORLIX data files\n", ""},
        {{gen.tiru, "-s", "XYZ"}, "ERROR: invalid sensor combination\n", ""},
        {{gen.tiru, "-c", "GSE"}, "ERROR: must specify a file containing GSE spin-axis angles\n", ""},
        {{gen.tiru, "-off1", "abc"}, "ERROR: option -off1 needs a number, not \"abc\"\n", ""},
        {{gen.tiru, "-o"}, "ERROR: option -o needs a value\n", ""},
        {{gen.tiru, "-s", "KOVA"}, "ERROR: KOVA data is required for the requested sensor combination\n", ""},
        {{gen.tiru, "-o", tooFar}, "ERROR: Failed to open moments output file\n", ""},
        {{"-run", dir->filePath("missing.xml")}, "ERROR: Unable to open file\n", ""},
    };
    // SCOPED_TRACE labels any failure with the command line that caused it.
    for (const C& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = runExe(c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, QString::fromUtf8(c.err));
        EXPECT_EQ(o.out, QString::fromUtf8(c.out));
    }
}

TEST_F(BatchRun, WindowChosenByArguments) {
    // The window is chosen by no argument, or by one that merely contains ".xml" or "-psn": the
    // process stays up (offscreen, with its own settings store) instead of ending as a batch run.
    QTemporaryDir config;
    // The offscreen platform lets the window start without a display. XDG_CONFIG_HOME points at a
    // temporary folder so the window's settings store is its own and is removed after the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    for (const QStringList& args : {QStringList{}, QStringList{"run.xml"}, QStringList{"-psn_0_1"},
                                    QStringList{"a.xml.cef"}, QStringList{"x-psn.xml"}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VZ_BATCH_EXE), args);
        ASSERT_TRUE(p.waitForStarted());
        // A process still running after 1.5 s counts as the window. A batch run would have ended
        // with an exit code well before that.
        EXPECT_FALSE(p.waitForFinished(1500)) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().contains("ERROR")) << args.join(' ').toStdString();
        // The window never ends by itself, so it is killed and then waited for before the next
        // argument list starts.
        p.kill();
        p.waitForFinished();
    }
    // The test is case-sensitive, and two settings-file names are a batch run.
    for (const QStringList& args : {QStringList{"RUN.XML"}, QStringList{"a.xml", "b.xml"}}) {
        // Upper-case "RUN.XML", and the first of two settings names, are both treated as unknown
        // data files.
        const Outcome o = runExe(args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, QStringLiteral("ERROR: \"%1\" is neither an option nor a data file of an accepted type\n")
                             .arg(args.first()));
    }
}

TEST_F(BatchRun, OutputNamingAnInputIsRefusedAndTheInputKept) {
    // The same file by its own name, through a detour, a symbolic link or a hard link.
    QTemporaryDir d;
    // `sub` exists only so that the detour path below has a real folder to climb out of.
    const QString sub = d.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString symlink = d.filePath(QStringLiteral("link.cef"));
    ASSERT_TRUE(QFile::link(gen.kova, symlink));
    const QString hardlink = d.filePath(QStringLiteral("hard.cef"));
    ASSERT_EQ(::link(QFile::encodeName(gen.kova).constData(), QFile::encodeName(hardlink).constData()), 0);
    const QByteArray before = readAll(gen.kova);
    // The second name goes from sub up to d, then to d's parent, and back into d by its name,
    // ending at link.cef, a symbolic link to the KOVA file. The third passes through x, which does
    // not exist, to reach the KOVA file by its own name.
    for (const QString& out : {gen.kova, sub + QStringLiteral("/../../") + QFileInfo(d.path()).fileName() + "/link.cef",
                               QDir(data).filePath(QStringLiteral("./x/../") + QFileInfo(gen.kova).fileName()), symlink,
                               hardlink}) {
        SCOPED_TRACE(out.toStdString());
        const Outcome o = runExe({gen.tiru, gen.kova, "-s", "TL1L2B", "-o", out});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, QStringLiteral("ERROR: the output file \"%1\" is one of the input files\n").arg(out));
        // The input must still hold exactly the bytes read before any of the runs.
        EXPECT_EQ(readAll(gen.kova), before);
    }
}

TEST_F(BatchRun, DataFileExtensionsInAnyCase) {
    QTemporaryDir d;
    // Upper-case and mixed-case extensions must be taken as CEF files. The potential copy switches
    // the potential correction on.
    const QString kova = d.filePath(QStringLiteral("C1_CP_ORX_CP3DRH_PSD.CEF"));
    const QString pot = d.filePath(QStringLiteral("C1_CP_EFW_L3_P.Cef"));
    ASSERT_TRUE(QFile::copy(gen.kova, kova));
    ASSERT_TRUE(QFile::copy(gen.potential, pot));
    const QString out = d.filePath(QStringLiteral("m.cef"));
    const Outcome o = runExe({kova, pot, "-o", out});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(column(out, QStringLiteral("Data_Density")).size(), 3u);
    EXPECT_EQ(metaEntry(out, QStringLiteral("SC_POTENTIAL_CORRECTION")), QStringLiteral("ON"));
}

TEST_F(BatchRun, NoMomentsAtAllPrintsOnlyTheErrorAndKeepsTheEarlierFile) {
    QTemporaryDir d;
    vzgen::Config c = *cfg;
    // KOVA is shifted by 1.5 s against TIRU. The expected error shows that the two-sensor run then
    // finds no record to compute.
    c.kovaOffsetSeconds = 1.5;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, d.path(), &g), QString());
    const QString out = d.filePath("m.cef");
    QFile earlier(out);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier good result\n");
    earlier.close();
    const Outcome o = runExe({g.tiru, g.kova, "-s", "TL1L2B", "-o", out});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, QString());
    EXPECT_EQ(o.err, QStringLiteral("ERROR: Unable to calculate any moments\n"));
    EXPECT_EQ(readAll(out), QByteArray("an earlier good result\n"));
    // The filter matches any file name containing ".moments", so this checks that no temporary
    // file is left beside the output.
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".moments")), QStringList());
}

TEST_F(BatchRun, SettingsFileRunAsTheWindowWritesIt) {
    // The output folder name holds a blank and a non-ASCII letter, so the out_dir attribute must
    // survive escaping and decoding.
    const QString outDir = dir->filePath(QString::fromUtf8("out \xc3\xa9"));
    QDir().mkpath(outDir);
    const QString xml = settingsFile(
        filesElement() +
        " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n"
        " <pot_corr offset1=\"0\" offset2=\"0\" units=\"1\" onoff=\"1\"/>\n"
        " <output out_dir=\"" + esc(outDir) + "\" mom_filename=\"xml.cef\"/>\n"
        " <includes n=\"1\" v=\"1\" t=\"1\" scp=\"1\" b=\"1\" tpara=\"1\" tperp=\"1\"/>\n"
        " <filters quality=\"0\" WHI=\"0\" EFW=\"0\" stats=\"0\" datastream=\"0\"/>\n"
        " <res_int_en state=\"0\" scp_type=\"0\" type=\"0\" low=\"0\" high=\"0\"/>\n"
        " <res_int_pl state=\"0\" low=\"0\" high=\"0\"/>\n");
    const Outcome o = runExe({"-run", xml});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QString out = outDir + QStringLiteral("/xml.cef");
    const std::vector<double> pot = column(out, QStringLiteral("Data_Potential"));
    ASSERT_EQ(pot.size(), 3u);
    // With the correction on, each record carries the generator's potential to within 1e-3.
    for (double p : pot) EXPECT_NEAR(p, cfg->scPotential, 1e-3);
    // The file's parallel temperature is the generator's tPara divided by 1e6, within 3%.
    for (double t : column(out, QStringLiteral("Data_Temperature_ComponentParallelToMagField")))
        EXPECT_NEAR(t, cfg->tPara / 1e6, 0.03 * cfg->tPara / 1e6);
    // The header names the input files.
    EXPECT_TRUE(QString::fromUtf8(readAll(out)).contains(QFileInfo(gen.tiru).fileName()));
}

TEST_F(BatchRun, SettingsFileWithoutOptionalElementsUsesTheBatchDefaults) {
    // No pot_corr, res_int_en or res_int_pl: the run integrates every bin, without restriction.
    const QString out = dir->filePath(QStringLiteral("defaults.cef"));
    // out_dir is empty and mom_filename carries the whole output path.
    const QString xml = settingsFile(filesElement() + " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n"
                                     " <output out_dir=\"\" mom_filename=\"" + esc(out) + "\"/>\n"
                                     " <includes n=\"1\" scp=\"1\"/>\n");
    const Outcome o = runExe({"-run", xml});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const std::vector<double> n = column(out, QStringLiteral("Data_Density"));
    ASSERT_EQ(n.size(), 3u);
    // The potential correction is off (onoff missing): the density is off by the potential's
    // effect but far from zero, and no potential is written.
    for (double v : n) EXPECT_GT(v, 0.5 * cfg->density);
    // Here a value below -3e38 stands for a potential that was not written.
    for (double p : column(out, QStringLiteral("Data_Potential"))) EXPECT_LT(p, -3e38);
    EXPECT_FALSE(QString::fromUtf8(readAll(out)).contains(QStringLiteral("INPUT_FILE_POTENTIAL")));
}

TEST_F(BatchRun, PotentialFileIsUsedOnlyWithTheCorrectionOn) {
    // The same settings run twice, once with the correction off and once with it on. Only the
    // first record's potential is compared.
    for (int onoff : {0, 1}) {
        const QString out = dir->filePath(QStringLiteral("onoff%1.cef").arg(onoff));
        const QString xml = settingsFile(filesElement() + " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n" +
                                         QStringLiteral(" <pot_corr offset1=\"0\" offset2=\"0\" units=\"1\" onoff=\"%1\"/>\n").arg(onoff) +
                                         " <output out_dir=\"\" mom_filename=\"" + esc(out) + "\"/>\n"
                                         " <includes n=\"1\" scp=\"1\"/>\n");
        const Outcome o = runExe({"-run", xml});
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        const std::vector<double> pot = column(out, QStringLiteral("Data_Potential"));
        ASSERT_EQ(pot.size(), 3u);
        if (onoff)
            EXPECT_NEAR(pot[0], cfg->scPotential, 1e-3);
        else
            EXPECT_LT(pot[0], -3e38);
    }
}

TEST_F(BatchRun, SettingsFileThatIsNotWellFormedIsRefused) {
    // A writer's file cut inside the output element, junk before the document element, and an
    // entity bomb that the parser stops: each is refused, naming the file and the error's line;
    // nothing is written, not even ./moments.cef over an existing one.
    QTemporaryDir work;
    // An existing ./moments.cef in the run's working folder must survive every refused file.
    const QString moments = work.filePath(QStringLiteral("moments.cef"));
    QFile existing(moments);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me\n");
    existing.close();
    const QByteArray whole = ("<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n <version>0.7.4.6</version>\n" +
                              filesElement() + " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n"
                              " <pot_corr offset1=\"0\" offset2=\"0\" units=\"1\" onoff=\"1\"/>\n"
                              " <output out_dir=\"" + esc(dir->path()) + "\" mom_filename=\"never.cef\"/>\n"
                              "</vodozirizora>\n").toUtf8();
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE vodozirizora [\n <!ENTITY a \"aaaaaaaaaa\">\n";
    for (char e = 'b'; e <= 'j'; ++e)
        bomb += QByteArray(" <!ENTITY ") + e + " \"" + QByteArray("&").append(char(e - 1)).append(';').repeated(10) + "\">\n";
    bomb += "]>\n<vodozirizora>\n" + filesElement().toUtf8() + " <output mom_filename=\"&j;\"/>\n</vodozirizora>\n";
    struct C {
        const char* what;
        QByteArray content;
        int line;
    };
    const C cases[] = {
        {"cut inside the output element", whole.left(whole.indexOf("<output") + 12), 7},
        {"junk before the document element", "junk\n" + whole, 1},
        {"entity bomb", bomb, 16},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        const QString xml = dir->filePath(QStringLiteral("bad%1.xml").arg(++counter));
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        const Outcome o = runExe({"-run", xml}, work.path());
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, QString());
        // Only the start of the message is compared, because the parser's own text follows the
        // line number.
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("ERROR: the settings file \"%1\" is not well-formed XML (line %2: ")
                                         .arg(xml)
                                         .arg(c.line)))
            << o.err.toStdString();
        EXPECT_EQ(readAll(moments), QByteArray("keep me\n"));
        // never.cef is the name the cut file asks for, so its absence shows that nothing was
        // written.
        EXPECT_FALSE(QFile::exists(dir->filePath(QStringLiteral("never.cef"))));
    }
}

TEST_F(BatchRun, SettingsReachTheEngine) {
    // What the moments file's header records of the offsets and restrictions, from the command
    // line and from a settings file with a value of its own in every slot.
    struct C {
        QStringList args;  // empty: the settings file below
        QStringList entries;
    };
    const QString out = dir->filePath(QStringLiteral("handover.cef"));
    const QString xml = settingsFile(
        filesElement() + " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n"
        " <pot_corr offset1=\"1.5\" offset2=\"2\" units=\"1\" onoff=\"1\"/>\n"
        " <output out_dir=\"\" mom_filename=\"" + esc(out) + "\"/>\n <includes n=\"1\"/>\n"
        " <res_int_en state=\"1\" scp_type=\"1\" type=\"0\" low=\"10.5\" high=\"2000\"/>\n"
        " <res_int_pl state=\"1\" low=\"2\" high=\"9\"/>\n");
    // The order here matches the order of `entries` in each case below.
    const QStringList names = {"SC_POTENTIAL_CORRECTION", "SC_POTENTIAL_OFFSET",
                               "SC_POTENTIAL_LOW_ENERGY_CUTOFF_OFFSET", "RESTR_ENERGY_INT",
                               "RESTR_ENERGY_EN_SCP", "RESTR_ENERGY_TYPE", "RESTR_ENERGY_LOW",
                               "RESTR_ENERGY_HIGH", "RESTR_POLAR_INT", "RESTR_POLAR_LOW", "RESTR_POLAR_HIGH"};
    // The level-2 potential product corrects the potential as the level-3 one does.
    const QString level2 = dir->filePath(QStringLiteral("C1_CP_EFW_L2_P__20040101_120000_20040101_120012_V00.cef"));
    {
        QByteArray text = readAll(gen.potential);
        // The copy is useful only if the level-3 dataset name is there to replace. replace changes
        // every EFW_L3_P in the text before it is written.
        ASSERT_TRUE(text.contains("\"C1_CP_EFW_L3_P\""));
        writeAll(level2, text.replace("EFW_L3_P", "EFW_L2_P"));
    }
    // The cases, in order: command-line offsets with a unit of bins; the level-2 file with -off2
    // given without a unit, recorded in eV; no potential file, where the correction is OFF and
    // -off1 leaves no entry; and the settings file, whose every slot is recorded.
    const C cases[] = {
        {{gen.tiru, gen.potential, "-off1", "-0.5", "-off2", "3", "bins", "-o", out},
         {"ON", "-0.5 eV", "3 bins", "OFF", "", "", "", "", "OFF", "", ""}},
        {{level2, gen.tiru, "-off2", "3", "-o", out},
         {"ON", "0 eV", "3 eV", "OFF", "", "", "", "", "OFF", "", ""}},
        {{gen.tiru, "-off1", "2", "-o", out}, {"OFF", "", "", "OFF", "", "", "", "", "OFF", "", ""}},
        {{"-run", xml},
         {"ON", "1.5 eV", "2 eV", "ON", "POTENTIAL_CORRECTED", "NORMAL", "10.5 eV", "2000 eV", "ON",
          "2 (bin number)", "9 (bin number)"}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Removing the output first keeps a file from an earlier case from satisfying this one.
        QFile::remove(out);
        const Outcome o = runExe(c.args);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        for (int i = 0; i < names.size(); ++i) EXPECT_EQ(metaEntry(out, names[i]), c.entries[i]) << names[i].toStdString();
    }
}

TEST_F(BatchRun, SettingsFileErrors) {
    // Each body becomes its own settings file, and each run must fail with exit code 1 and exactly
    // the listed error.
    struct C { QString body; const char* err; };
    const C cases[] = {
        {filesElement() + " <setup sensor=\"tiru\" coord=\"GSE\"/>\n", "ERROR: invalid sensor combination\n"},
        {filesElement() + " <setup sensor=\"TIRU\" coord=\"gse\"/>\n", "ERROR: invalid coordinate system\n"},
        {" <setup sensor=\"TIRU\" coord=\"GSE\"/>\n", "ERROR: No valid ORLIX data files specified\n"},
        {" <files orlix1=\"" + esc(gen.tiru) + "\"/>\n <setup sensor=\"TIRU\" coord=\"GSE\"/>\n",
         "ERROR: AUX GSE spin-axis angle data is required for the selected coordinate system\n"},
        // An output folder with an empty file name names the folder itself.
        {filesElement() + " <setup sensor=\"TL1L2B\" coord=\"GSE\"/>\n <output out_dir=\"" +
             esc(dir->path()) + "\" mom_filename=\"\"/>\n",
         "ERROR: Failed to open moments output file\n"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.err);
        const Outcome o = runExe({"-run", settingsFile(c.body)});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, QString::fromUtf8(c.err));
    }
}


// Output names: a link is written through, a FIFO or a device directly, a name of any length
// that the folder takes is written, and an existing file that may not be written is kept.
TEST_F(BatchRun, OutputTargets) {
    // Every output below goes into this folder, so the final check can look for leftover temporary
    // files in one place.
    QTemporaryDir d;
    const QString real = d.filePath(QStringLiteral("real.cef"));
    writeAll(real, "old\n");
    const QString link = d.filePath(QStringLiteral("link.cef"));
    ASSERT_TRUE(QFile::link(real, link));
    const QString dangling = d.filePath(QStringLiteral("dangling.cef"));
    // The link points at made.cef, which does not exist yet. Writing through it must create the
    // target.
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("made.cef")), dangling));
    for (const QString& out : {link, dangling}) {
        SCOPED_TRACE(out.toStdString());
        const Outcome o = runExe({gen.kova, "-o", out});
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_TRUE(QFileInfo(out).isSymLink()) << "the link stays a link";
        EXPECT_EQ(column(QFileInfo(out).symLinkTarget(), QStringLiteral("Data_Density")).size(), 3u);
    }
    // Names of 243 to 255 bytes: the temporary name must fit too.
    for (int length : {243, 250, 255}) {
        // (length - 4) letters plus ".cef" give a name of exactly `length` bytes. For 255 that is
        // 251 m's and the extension.
        const QString out = d.filePath(QString(length - 4, QLatin1Char('m')) + QStringLiteral(".cef"));
        const Outcome o = runExe({gen.kova, "-o", out});
        EXPECT_EQ(o.exitCode, 0) << length << o.err.toStdString();
        EXPECT_EQ(column(out, QStringLiteral("Data_Density")).size(), 3u) << length;
    }
    // A FIFO is written directly; the reader gets the whole moments file.
    const QByteArray fifo = QFile::encodeName(d.filePath(QStringLiteral("pipe.cef")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QByteArray piped;
    // The callback opens the FIFO for reading while the program runs; the open waits until the
    // program opens it for writing. readAll returns once the writer closes, so `piped` holds
    // everything the run wrote.
    const BatchOutcome viaFifo = runRaw({QFile::encodeName(gen.kova), "-o", fifo}, {}, [&](pid_t) {
        QFile reader(QString::fromLocal8Bit(fifo));
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        piped = reader.readAll();
    });
    EXPECT_EQ(viaFifo.exitCode, 0) << viaFifo.err.toStdString();
    EXPECT_TRUE(piped.trimmed().endsWith("End_of_Data"));
    EXPECT_TRUE(QFileInfo(QString::fromLocal8Bit(fifo)).exists());
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A device, as a null device node of our own where one can be made (never the system's).
    const QByteArray null = QFile::encodeName(d.filePath(QStringLiteral("null.cef")));
    // mknod of a character device usually needs privilege. Where it fails the device case is
    // skipped and only the checks before it count.
    if (::mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const Outcome o = runExe({gen.kova, "-o", QString::fromLocal8Bit(null)});
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        ASSERT_EQ(::stat(null.constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node is kept";
    }
    // No hidden temporary ".moments-*" file is left by any of the runs above.
    EXPECT_EQ(QDir(d.path()).entryList({QStringLiteral(".moments-*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(BatchRun, OutputModes) {
    // A new file follows the umask; an existing file keeps its own mode, narrower or wider than
    // the umask would give.
    QTemporaryDir d;
    struct C {
        const char* name;
        int existingMode;  // -1: no file yet
        int mode;
    };
    // With umask 027 a new file gets 0666 & ~027 = 0640. The existing files must keep 0600 and
    // 0664 unchanged.
    const C cases[] = {{"new.cef", -1, 0640}, {"private.cef", 0600, 0600}, {"shared.cef", 0664, 0664}};
    // Sets umask 027 for this test and restores the previous mask when the test ends, even when an
    // ASSERT returns early.
    struct Umask {
        mode_t previous = ::umask(027);
        ~Umask() { ::umask(previous); }
    } umask027;
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = d.filePath(QString::fromLatin1(c.name));
        const QByteArray native = QFile::encodeName(out);
        if (c.existingMode >= 0) {
            writeAll(out, "old\n");
            ASSERT_EQ(::chmod(native.constData(), static_cast<mode_t>(c.existingMode)), 0);
        }
        const Outcome o = runExe({gen.kova, "-o", out});
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        // Only permission bits and the set-id/sticky bits are compared; the file-type bits are
        // masked off.
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode));
        EXPECT_EQ(column(out, QStringLiteral("Data_Density")).size(), 3u);
    }
}

TEST_F(BatchRun, OutputThatMayNotBeWrittenIsKept) {
    // Run as "nobody" when the test runs as root, so that the permission applies; the folder is
    // writable, so only the file's own permission stands in the way.
    QTemporaryDir d;
    // 0777 on the folder leaves the file's own 0444 as the only thing in the way. The input is
    // 0644 so that "nobody" can read it.
    ASSERT_EQ(::chmod(QFile::encodeName(d.path()).constData(), 0777), 0);
    const QString input = d.filePath(QStringLiteral("kova.cef"));
    ASSERT_TRUE(QFile::copy(gen.kova, input));
    ASSERT_EQ(::chmod(QFile::encodeName(input).constData(), 0644), 0);
    const QString out = d.filePath(QStringLiteral("locked.cef"));
    writeAll(out, "locked\n");
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0444), 0);
    // A non-root user who may still write a 0444 file cannot show the refusal, so the test is
    // skipped.
    if (::geteuid() != 0 && ::access(QFile::encodeName(out).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user may write a read-only file";
    const RunAsNobody nobody(d.path());
    if (!nobody.unreachable().isEmpty()) GTEST_SKIP() << nobody.unreachable().toStdString();
    const BatchOutcome o = nobody.run({QFile::encodeName(input), "-o", QFile::encodeName(out)}, {});
    EXPECT_EQ(o.exitCode, 1);
    // The message carries the output path as its raw bytes.
    EXPECT_EQ(o.err, "ERROR: cannot write the output file \"" + QFile::encodeName(out) + "\": Permission denied\n");
    EXPECT_EQ(readAll(out), QByteArray("locked\n"));
}

TEST_F(BatchRun, SignalsRemoveThePartialFile) {
    // A run long enough to be caught while it writes: the signal arrives once the temporary
    // file exists; it is removed and the process ends by that signal.
    QTemporaryDir d;
    vzgen::Config c = *cfg;
    // Three hundred spins make the run long enough to be caught while it writes. Only the KOVA
    // file is generated, so it is the only input.
    c.spins = 300;
    c.writeTiru = c.writePotential = c.writeField = c.writeAux = false;
    vzgen::Output g;
    QDir().mkpath(d.filePath(QStringLiteral("in")));
    ASSERT_EQ(vzgen::generate(c, d.filePath(QStringLiteral("in")), &g), QString());
    const QString outDir = d.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        // A fresh watch for each signal. IN_CLOEXEC keeps the descriptor out of the program being
        // run.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(outDir).constData(), IN_CREATE), 0);
        bool seen = false;
        const BatchOutcome o = runRaw({QFile::encodeName(g.kova), "-o", QFile::encodeName(outDir + "/m.cef")}, {},
                                    [&](pid_t pid) {
                                        alignas(inotify_event) char buf[4096];
                                        // read blocks until the first file is created in the
                                        // output folder, which is the run's temporary file. Only
                                        // then is the signal sent.
                                        const ssize_t n = ::read(watch, buf, sizeof buf);
                                        seen = n > 0;
                                        ::kill(pid, sig);
                                    });
        ::close(watch);
        ASSERT_TRUE(seen);
        EXPECT_EQ(o.signal, sig) << o.err.toStdString();
        // The output folder must be empty: neither the temporary file nor a final file may remain.
        EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no partial file is left";
    }
}

TEST_F(BatchRun, RefusedInputs) {
    // Every failure names the file and says why; nothing waits on a FIFO or an endless device.
    QTemporaryDir d;
    const auto in = [&](const char* name) { return d.filePath(QString::fromLatin1(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(in("fifo.cef")).constData(), 0600), 0);
    // A link to /dev/zero under a .cef name. The program must refuse it rather than read forever.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), in("zero.cef")));
    QDir().mkpath(in("folder.cef"));
    // A file from the shared real-data folder. Its case runs only where that data is present.
    const QString damaged = QStringLiteral(VZ_SHARED_DATA_DIR "/real/cdf/not_a_cdf.cdf");
    QDir().mkpath(in("folder.CEF"));
    for (const char* junk : {"junk.cDF", "junk.cef.txt"}) writeAll(in(junk), "no header at all\n");
    // An unchanged copy of the potential file, made with an edit that keeps every line. The block
    // below then renames its dataset to spacecraft C2.
    const QString otherSc = editedRecords(gen.potential, in("C2_pot.cef"), [](const QByteArray& l) { return l; });
    {
        QByteArray t = readAll(otherSc);
        t.replace("\"C1_CP_EFW_L3_P\"", "\"C2_CP_EFW_L3_P\"");
        writeAll(otherSc, t);
    }
    const QString xmlFifo = settingsFile(QStringLiteral(" <files orlix1=\"%1\"/>\n").arg(esc(in("fifo.cef"))));
    struct C {
        QStringList args;
        QString err;
        // Cases marked this way are skipped where vztest::haveRealData() reports no archive files.
        bool realFile = false;  // runs only where the real archive files are
    };
    const C cases[] = {
        {{in("fifo.cef")}, "ERROR: cannot read \"" + in("fifo.cef") + "\": it is not a regular file (a FIFO, a device or a socket)\n"},
        {{in("zero.cef")}, "ERROR: cannot read \"" + in("zero.cef") + "\": it is not a regular file (a FIFO, a device or a socket)\n"},
        {{"-run", xmlFifo}, "ERROR: cannot read \"" + in("fifo.cef") + "\": it is not a regular file (a FIFO, a device or a socket)\n"},
        {{in("none.cef")}, "ERROR: cannot open \"" + in("none.cef") + "\": No such file or directory\n"},
        {{in("folder.cef")}, "ERROR: cannot read \"" + in("folder.cef") + "\": it is a folder\n"},
        {{gen.kova, damaged}, "ERROR: cannot read \"" + damaged + "\": it is not a readable CDF file\n", true},
        {{gen.kova, in("folder.CEF")}, "ERROR: cannot read \"" + in("folder.CEF") + "\": it is a folder\n"},
        {{gen.kova, in("junk.cDF")}, "ERROR: cannot read \"" + in("junk.cDF") + "\": it is not a readable CDF file\n"},
        {{gen.kova, in("junk.cef.txt")}, "ERROR: \"" + in("junk.cef.txt") + "\" is neither an option nor a data file of an accepted type\n"},
        // Inputs that do not match the run.
        {{gen.tiru, gen.potential, gen.potential}, "ERROR: two spacecraft-potential files given: \"" + gen.potential + "\" and \"" + gen.potential + "\"\n"},
        {{gen.tiru, gen.field, gen.aux, gen.field}, "ERROR: two magnetic-field files given: \"" + gen.field + "\" and \"" + gen.field + "\"\n"},
        {{gen.aux, gen.tiru, gen.aux}, "ERROR: two spin-axis files given: \"" + gen.aux + "\" and \"" + gen.aux + "\"\n"},
        {{gen.tiru, otherSc}, "ERROR: The spacecraft potential file is not for the correct spacecraft\n"},
        {{gen.tiru, gen.aux, "-c", "BFA"}, "ERROR: Magnetic field data is required for the selected coordinate system\n"},
    };
    // Each refused input must exit with code 1, print exactly its error, and print nothing on
    // standard output.
    for (const C& c : cases) {
        if (c.realFile && !vztest::haveRealData()) continue;
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = runExe(c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, QString());
    }
    // An input that exists but may not be read (as "nobody" when the test runs as root).
    const QString locked = in("locked.cef");
    ASSERT_TRUE(QFile::copy(gen.kova, locked));
    // Mode 0 makes the file unreadable. The folder gets 0755 so that "nobody" can still reach the
    // file by its path.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(d.path()).constData(), 0755), 0);
    // Runs as root, through "nobody", or as a user for whom the file really is unreadable. A
    // non-root user who can still read it skips this check without a message.
    if (::geteuid() == 0 || ::access(QFile::encodeName(locked).constData(), R_OK) != 0) {
        const RunAsNobody nobody(d.path());
        if (!nobody.unreachable().isEmpty()) GTEST_SKIP() << "the unreadable input: " << nobody.unreachable().toStdString();
        const BatchOutcome o = nobody.run({QFile::encodeName(locked)}, QFile::encodeName(d.path()));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "ERROR: cannot open \"" + QFile::encodeName(locked) + "\": Permission denied\n");
    }
}

TEST_F(BatchRun, PathsAreKeptAsTheirBytes) {
    // A folder and an output name that are not valid UTF-8 (legal on Linux).
    TempDirByBytes d;
    // Bytes 0xff and 0xfe are not valid UTF-8, so this folder name cannot round-trip through
    // QString.
    const QByteArray folder = QFile::encodeName(d.path()) + "/in \xff\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray input = folder + "/kova \xe9.cef";
    {
        const QByteArray bytes = readAll(gen.kova);
        // Written with open(2) and write(2) on the raw byte path, so no text conversion can touch
        // the name.
        const int fd = ::open(input.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
        ::close(fd);
    }
    const QByteArray out = folder + "/m\xe9.cef";
    const BatchOutcome o = runRaw({input, "-o", out}, {});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QByteArray("Done, written 3 records to the output file.\n"));
    struct stat st {};
    // stat on the exact bytes given finds the output only if the program kept the name unchanged.
    ASSERT_EQ(::stat(out.constData(), &st), 0) << "the output has exactly the name given";
    EXPECT_GT(st.st_size, 1000);
}

TEST_F(BatchRun, TwoSensorFileFromASettingsFileUsesThePitchAngleCombination) {
    QTemporaryDir d;
    vzgen::Config c = *cfg;
    // Only the pitch-angle file, the field and the spin axis are generated. TIRU and KOVA are left
    // out.
    c.writePitch = true;
    c.writeTiru = c.writeKova = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, d.path(), &g), QString());
    const QString out = d.filePath(QStringLiteral("pitch.cef"));
    // The settings have no setup element, so the combination comes from the input given.
    const QString xml = settingsFile(QStringLiteral(" <files orlix1=\"%1\" fgmB=\"%2\" auxGSE=\"%3\"/>\n"
                                                    " <output out_dir=\"\" mom_filename=\"%4\"/>\n"
                                                    " <includes n=\"1\"/>\n")
                                         .arg(esc(g.pitch), esc(g.field), esc(g.aux), esc(out)));
    const Outcome o = runExe({"-run", xml});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const std::vector<double> n = column(out, QStringLiteral("Data_Density"));
    ASSERT_FALSE(n.empty());
    for (double v : n) EXPECT_GT(v, 0.0) << "values, not fill";
}

TEST_F(BatchRun, InputsThatDoNotCoverTheRunAreReported) {
    // Optional inputs that cover part or none of the instrument data, records whose time tag
    // is not a time, and an instrument file cut inside a record: the run says so on standard
    // error after its closing line. When no record holds a moment it fails like a run without
    // records: no closing line, the warnings, the error, and an earlier file left as it was.
    QTemporaryDir d;
    const auto in = [&](const char* name) { return d.filePath(QString::fromLatin1(name)); };
    // Keeps a line only when its first 24 bytes sort below `limit`. Since a longer text with the
    // same start sorts after a shorter one, before("…12:00:07") drops the record stamped 12:00:07
    // and every later one.
    const auto before = [](const char* limit) {
        return [limit](const QByteArray& l) { return l.left(24) < QByteArray(limit) ? l : QByteArray(); };
    };
    // Moves every time tag back one day, so the file covers none of the instrument records.
    const auto dayEarlier = [](const QByteArray& l) { return QByteArray(l).replace("2004-01-01T", "2003-12-31T"); };
    const QString potEnds = editedRecords(gen.potential, in("C1_CP_EFW_L3_P_a.cef"), before("2004-01-01T12:00:07"));
    const QString potLast = editedRecords(gen.potential, in("C1_CP_EFW_L3_P_c.cef"), before("2004-01-01T12:00:10"));
    const QString potNone = editedRecords(gen.potential, in("C1_CP_EFW_L3_P_b.cef"), dayEarlier);
    const QString fieldEnds = editedRecords(gen.field, in("C1_CP_FGM_SPIN_a.cef"), before("2004-01-01T12:00:01"));
    const QString auxNone = editedRecords(gen.aux, in("CL_SP_AUX_a.cef"), dayEarlier);
    // Only the 12:00:04 record gets "2004-01-0!" in its first ten bytes. Two records remain valid.
    const QString badTag = editedRecords(gen.kova, in("C1_CP_ORX_CP3DRH_PSD_a.cef"), [](const QByteArray& l) {
        return l.startsWith("2004-01-01T12:00:04") ? QByteArray(l).replace(0, 10, "2004-01-0!") : l;
    });
    const QString cut = in("C1_CP_ORX_CP3DRH_PSD_b.cef");
    {
        const QByteArray text = readAll(gen.kova);
        // Keeps 500 bytes past the start of the 12:00:08 tag, so the file ends inside that record.
        writeAll(cut, text.left(text.indexOf("2004-01-01T12:00:08") + 500));
    }
    const auto name = [](const QString& p) { return QFileInfo(p).fileName(); };
    struct C {
        QStringList args;
        int exitCode;
        int records;
        QStringList errParts;  // in this order on standard error
    };
    // The instrument records fall at 12:00:00, 04 and 08. potEnds keeps only the potential before
    // 12:00:07, which leaves 04 and 08 without a value (2 of 3), and potLast leaves only 08
    // without one. potNone covers no record at all, so no moment can be computed and the run
    // fails.
    const C cases[] = {
        {{gen.kova, potEnds}, 0, 3, {"WARNING: 2 of 3 records hold fill values: the spacecraft potential file \"" + potEnds +
                                     "\" has no value for the records from 2004-01-01T12:00:04.000Z to 2004-01-01T12:00:08.000Z\n"}},
        {{gen.kova, potLast}, 0, 3, {"WARNING: 1 of 3 records hold fill values: the spacecraft potential file \"" + potLast +
                                     "\" has no value for the record at 2004-01-01T12:00:08.000Z\n"}},
        {{gen.kova, potNone}, 1, 3, {"WARNING: 3 of 3 records hold fill values: the spacecraft potential file", name(potNone),
                                     "ERROR: Unable to calculate any moments\n"}},
        {{gen.kova, fieldEnds}, 0, 3, {"WARNING: 2 of 3 records hold fill values: the magnetic-field file", name(fieldEnds)}},
        {{gen.kova, auxNone, "-c", "GSE"}, 0, 3, {"WARNING: 3 of 3 records hold fill values: the spin-axis file", name(auxNone)}},
        {{badTag}, 0, 2, {"WARNING: 1 record(s) of the ORLIX data file", name(badTag), "skipped: their time tag is not a time\n"}},
        {{cut}, 0, 2, {"WARNING: the ORLIX data file", name(cut),
                       "ends inside a record after 2004-01-01T12:00:04.000Z, before the end of its time span"}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString out = in("m.cef");
        // Each case first writes this earlier result, which a failed run must leave untouched.
        writeAll(out, "an earlier result\n");
        const Outcome o = runExe(QStringList(c.args) << "-o" << out);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(o.out, QStringLiteral("Done, written %1 records to the output file.\n").arg(c.records));
            EXPECT_EQ(column(out, QStringLiteral("Data_Density")).size(), static_cast<std::size_t>(c.records));
        } else {
            EXPECT_EQ(o.out, QString());
            EXPECT_EQ(readAll(out), QByteArray("an earlier result\n"));
        }
        EXPECT_EQ(QDir(d.path()).entryList({QStringLiteral(".moments-*")}, QDir::Files | QDir::Hidden), QStringList());
        qsizetype at = 0;
        // Each part is searched for only after the end of the previous match, so the parts must
        // appear in the listed order.
        for (const QString& part : c.errParts) {
            const qsizetype found = o.err.indexOf(part, at);
            EXPECT_GE(found, 0) << part.toStdString() << "\nin: " << o.err.toStdString();
            if (found >= 0) at = found + part.size();
        }
        // A successful run prints exactly one warning line. A failed run prints the warning and
        // then the error.
        EXPECT_EQ(o.err.count(QLatin1Char('\n')), c.exitCode == 0 ? 1 : 2) << o.err.toStdString();
    }
}

}  // namespace
