// The batch run as a user runs it: the executable on generated input sets, from the command line
// and from settings files; its output lines, exit codes and moments files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "generator.h"
#include "readfile.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome runExe(const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(VZ_BATCH_EXE), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// First value of a variable in every record of a moments file.
std::vector<double> column(const QString& path, const QString& name) {
    std::vector<double> out;
    ReadFile f;
    if (f.open(path) != 100) return out;
    f.readHeader();
    int idx = -1;
    for (int i = 0; i < f.getNumVariables(); ++i)
        if (f.getVariableName(i) == name) idx = i;
    while (idx >= 0 && f.readRecord(true) == 100) {
        double v[9];
        if (f.getDataValue(idx, v) == 100) out.push_back(v[0]);
    }
    f.close();
    return out;
}

// The entry of one metadata block of a moments file's header, quotes removed; empty when absent.
QString metaEntry(const QString& path, const QString& name) {
    const QString text = QString::fromUtf8(readAll(path));
    const qsizetype start = text.indexOf(QStringLiteral("START_META = ") + name + QLatin1Char('\n'));
    if (start < 0) return {};
    const qsizetype entry = text.indexOf(QStringLiteral("ENTRY ="), start);
    const qsizetype end = text.indexOf(QLatin1Char('\n'), entry);
    return text.mid(entry + 7, end - entry - 7).trimmed().remove(QLatin1Char('"'));
}

class BatchRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        cfg = new vzgen::Config;
        cfg->spins = 3;
        cfg->tiru = {16, 12, 32, 74};
        cfg->kova = {16, 12, 32, 84};
        cfg->levelFactor = 1.12;
        cfg->scPotential = 5.0;
        cfg->auxIntervalSeconds = 12.0;
        // A folder name with blanks, non-ASCII letters and XML's special characters.
        data = dir->filePath(QString::fromUtf8("in d\xc3\xa9j\xc3\xa0 & <\xe2\x82\xac>"));
        QDir().mkpath(data);
        ASSERT_EQ(vzgen::generate(*cfg, data, &gen), QString());
    }
    static void TearDownTestSuite() {
        delete dir;
        delete cfg;
    }
    QString settingsFile(const QString& body) {
        const QString path = dir->filePath(QStringLiteral("run%1.xml").arg(++counter));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n" + body + "</vodozirizora>\n").toUtf8());
        return path;
    }
    static QString esc(const QString& s) { return s.toHtmlEscaped(); }
    static QString filesElement(bool withPotential = true) {
        return QStringLiteral(" <files orlix1=\"%1\" orlix2=\"%2\" potential=\"%3\" auxGSE=\"%4\" fgmB=\"%5\"/>\n")
            .arg(esc(gen.tiru), esc(gen.kova), withPotential ? esc(gen.potential) : QString(), esc(gen.aux),
                 esc(gen.field));
    }

    static QTemporaryDir* dir;
    static vzgen::Config* cfg;
    static QString data;
    static vzgen::Output gen;
    int counter = 0;
};
QTemporaryDir* BatchRun::dir = nullptr;
vzgen::Config* BatchRun::cfg = nullptr;
QString BatchRun::data;
vzgen::Output BatchRun::gen;

TEST_F(BatchRun, ArgumentRunWritesTheMomentsFile) {
    const QString out = dir->filePath(QStringLiteral("args.cef"));
    const Outcome o = runExe({gen.tiru, gen.kova, gen.potential, gen.aux, gen.field, "-c", "GSE", "-s", "TL1L2B",
                              "-off2", "0", "bins", "-o", out});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("Done, written 3 records to the output file.\n"));
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    const std::vector<double> n = column(out, QStringLiteral("Data_Density"));
    ASSERT_EQ(n.size(), 3u);
    for (double v : n) EXPECT_NEAR(v, cfg->density, 0.03 * cfg->density);
    // The argument run writes density, velocity, temperature and the velocity components only.
    EXPECT_TRUE(column(out, QStringLiteral("Data_Pressure")).empty());
    EXPECT_EQ(column(out, QStringLiteral("Data_Velocity_ComponentParallelToMagField")).size(), 3u);
}

TEST_F(BatchRun, DefaultOutputNameInTheWorkingDirectory) {
    QTemporaryDir work;
    const Outcome o = runExe({gen.kova}, work.path());
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("moments.cef"))));
}

TEST_F(BatchRun, RefusedCommandLinesAndFailedRuns) {
    struct C {
        QStringList args;
        const char* err;
        const char* out;
    };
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
    for (const C& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = runExe(c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, QString::fromUtf8(c.err));
        EXPECT_EQ(o.out, QString::fromUtf8(c.out));
    }
}

TEST_F(BatchRun, NoWindowInThisBuild) {
    // The window is chosen by no argument, or by one that merely contains ".xml" or "-psn".
    for (const QStringList& args : {QStringList{}, QStringList{"run.xml"}, QStringList{"-psn_0_1"},
                                    QStringList{"a.xml.cef"}, QStringList{"x-psn.xml"}}) {
        const Outcome o = runExe(args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("ERROR: this build has no window"))) << args.join(' ').toStdString();
    }
    // Two settings-file names are a batch run.
    const Outcome o = runExe({"a.xml", "b.xml"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, QStringLiteral("ERROR: \"a.xml\" is neither an option nor a data file of an accepted type\n"));
}

TEST_F(BatchRun, OutputNamingAnInputIsRefusedAndTheInputKept) {
    const QByteArray before = readAll(gen.kova);
    const Outcome o = runExe({gen.tiru, gen.kova, "-s", "TL1L2B", "-o", gen.kova});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("is one of the input files")));
    EXPECT_EQ(readAll(gen.kova), before);
}

TEST_F(BatchRun, NoMomentsAtAllPrintsOnlyTheErrorAndKeepsTheEarlierFile) {
    QTemporaryDir d;
    vzgen::Config c = *cfg;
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
    EXPECT_EQ(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".moments")), QStringList());
}

TEST_F(BatchRun, SettingsFileRunAsTheWindowWritesIt) {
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
    for (double p : pot) EXPECT_NEAR(p, cfg->scPotential, 1e-3);
    for (double t : column(out, QStringLiteral("Data_Temperature_ComponentParallelToMagField")))
        EXPECT_NEAR(t, cfg->tPara / 1e6, 0.03 * cfg->tPara / 1e6);
    // The header names the input files.
    EXPECT_TRUE(QString::fromUtf8(readAll(out)).contains(QFileInfo(gen.tiru).fileName()));
}

TEST_F(BatchRun, SettingsFileWithoutOptionalElementsUsesTheBatchDefaults) {
    // No pot_corr, res_int_en or res_int_pl: the run integrates every bin, without restriction.
    const QString out = dir->filePath(QStringLiteral("defaults.cef"));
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
    for (double p : column(out, QStringLiteral("Data_Potential"))) EXPECT_LT(p, -3e38);
    EXPECT_FALSE(QString::fromUtf8(readAll(out)).contains(QStringLiteral("INPUT_FILE_POTENTIAL")));
}

TEST_F(BatchRun, PotentialFileIsUsedOnlyWithTheCorrectionOn) {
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
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("ERROR: the settings file \"%1\" is not well-formed XML (line %2: ")
                                         .arg(xml)
                                         .arg(c.line)))
            << o.err.toStdString();
        EXPECT_EQ(readAll(moments), QByteArray("keep me\n"));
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
    const QStringList names = {"SC_POTENTIAL_CORRECTION", "SC_POTENTIAL_OFFSET",
                               "SC_POTENTIAL_LOW_ENERGY_CUTOFF_OFFSET", "RESTR_ENERGY_INT",
                               "RESTR_ENERGY_EN_SCP", "RESTR_ENERGY_TYPE", "RESTR_ENERGY_LOW",
                               "RESTR_ENERGY_HIGH", "RESTR_POLAR_INT", "RESTR_POLAR_LOW", "RESTR_POLAR_HIGH"};
    const C cases[] = {
        {{gen.tiru, gen.potential, "-off1", "-0.5", "-off2", "3", "bins", "-o", out},
         {"ON", "-0.5 eV", "3 bins", "OFF", "", "", "", "", "OFF", "", ""}},
        {{gen.tiru, "-off1", "2", "-o", out}, {"OFF", "", "", "OFF", "", "", "", "", "OFF", "", ""}},
        {{"-run", xml},
         {"ON", "1.5 eV", "2 eV", "ON", "POTENTIAL_CORRECTED", "NORMAL", "10.5 eV", "2000 eV", "ON",
          "2 (bin number)", "9 (bin number)"}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(out);
        const Outcome o = runExe(c.args);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        for (int i = 0; i < names.size(); ++i) EXPECT_EQ(metaEntry(out, names[i]), c.entries[i]) << names[i].toStdString();
    }
}

TEST_F(BatchRun, SettingsFileErrors) {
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

}  // namespace
