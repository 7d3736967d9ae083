// The whole download against a server on 127.0.0.1 that the test starts: query, reply, archive
// fetch, unpacking and hand-over, driven through the same calls the main window makes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTcpServer>

#include "archiveclient.h"
#include "archivesettings.h"
#include "datatab.h"
#include "download_test_support.h"
#include "test_http_server.h"

using dltest::ZipEntry;

namespace {

// The main window's download slots, as thin as the window's own.
class WindowDouble : public QObject {
public:
    // The tab's client signals drive the download in steps. Each slot records status texts in
    // status and fills the five edits, as the main window would.
    explicit WindowDouble(DataTab* tab) : tab_(tab)
    {
        connect(tab->http, &ArchiveClient::requestStarted, this, &WindowDouble::httpRequestStarted);
        connect(tab->http, &ArchiveClient::requestFinished, this, &WindowDouble::httpRequestFinished);
        connect(tab->http, &ArchiveClient::done, this, &WindowDouble::downloadHandler);
        connect(tab, &DataTab::downloadAborted, this, &WindowDouble::downloadAborted);
    }
    void httpRequestStarted(int)
    {
        // Phases without a text add nothing, so status lists only the phases that have one.
        const QString text = downloadPhaseText(tab_->downloadTracker);
        if (!text.isEmpty())
            status.append(text);
    }
    void httpRequestFinished(int, bool) {}
    void downloadHandler(bool error)
    {
        // Every finished request is passed to the tab. Only a Finished step hands files over and
        // adds the completion text; other steps wait for the next request.
        const DownloadStep step = tab_->requestsDone(error);
        if (step.state != DownloadStep::Finished)
            return;
        applyHandOver(step.handOver, &orlix1, &orlix2, &potential, &auxGSE, &magField);
        status.append(downloadCompleteText());
        // Can open a box listing files that fit no edit; the catcher records it.
        tab_->reportNotPlaced(step.handOver);
    }
    void downloadAborted()
    {
        // An abort must leave the tab idle; waitForEnd checks -1 afterwards.
        tab_->downloadTracker = -1;
        status.append(downloadFailedText());
    }

    QStringList status;
    QLineEdit orlix1, orlix2, potential, auxGSE, magField;

private:
    DataTab* tab_;
};

// The user name and password hold characters that need percent-encoding in the query.
const QString kUser = QStringLiteral("us er&1");
const QString kPassword = QStringLiteral("p&ss=w+rd #%\u00e9");
// Expected encoding: space becomes %20, & becomes %26, = becomes %3D, + becomes %2B, # becomes
// %23, % becomes %25, and é becomes its UTF-8 bytes %C3%A9. The dataset list follows the
// spacecraft C2, 3DRL, 3DRH and the three default combos, and the time range follows the start and
// end set in run.
const QByteArray kQueryTarget =
    "/zud_query/?uname=us%20er%261&pwd=p%26ss%3Dw%2Brd%20%23%25%C3%A9"
    "&dataset_id=C2_CP_ORX_CP3DRL_PSD,C2_CP_ORX_CP3DRH_PSD,C2_CP_EFW_L3_P,CL_SP_AUX,C2_CP_FGM_SPIN"
    "&nonotify=1&time_range=2004-03-01T10:00:00Z/2004-03-01T11:30:00Z";
const QByteArray kArchivePath = "/zud_download/ZUD_Download_7.zip";
const QByteArray kReply = "<html><body>\n<p>Your data are ready.</p>\n"
                          "<a href=\"https://127.0.0.1/zud_download/ZUD_Download_7.zip\">archive</a>\n"
                          "<a href=\"/help.html\">help</a>\n</body></html>\n";

// Seven entries: six data files and one text file. Two 3DRL files compete for the second edit, and
// notes.txt is no data file, so six files count as downloaded.
std::vector<ZipEntry> fullArchive()
{
    const std::string top = "ZUD_Download_7/";
    return {{top + "C2_CP_ORX_CP3DRL_PSD/C2_CP_ORX_CP3DRL_PSD__20040301_V01.cef", dltest::cefText("C2_CP_ORX_CP3DRL_PSD")},
            {top + "C2_CP_ORX_CP3DRH_PSD/C2_CP_ORX_CP3DRH_PSD__20040301_V01.cef", dltest::cefText("C2_CP_ORX_CP3DRH_PSD")},
            {top + "C2_CP_ORX_CP3DRL_PSD/C2_CP_ORX_CP3DRL_PSD__20040302_V01.cef", dltest::cefText("C2_CP_ORX_CP3DRL_PSD")},
            {top + "C2_CP_EFW_L3_P/C2_CP_EFW_L3_P__20040301_V01.cef", dltest::cefText("C2_CP_EFW_L3_P")},
            {top + "CL_SP_AUX/CL_SP_AUX__20040301_V01.cef", dltest::cefText("CL_SP_AUX")},
            {top + "C2_CP_FGM_SPIN/C2_CP_FGM_SPIN__20040301_V01.cef", dltest::cefText("C2_CP_FGM_SPIN")},
            {top + "C2_CP_FGM_SPIN/notes.txt", "not data"}};
}

class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR points into the test's root, so files the download puts in the temporary folder
        // can be found by leftFiles; TearDown restores the old value.
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("tmp") && QDir(root.path()).mkpath("out"));
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(root.filePath("tmp")));
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // stderr is captured for the whole test; neither the raw password nor its encoded form may
        // appear in it.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find(kPassword.toStdString()), std::string::npos);
        EXPECT_EQ(err.find("w%2Brd"), std::string::npos);
        qputenv("TMPDIR", oldTmp);
        // The address setting is removed, so the next test starts without it.
        QSettings("qorv-zuv", "vodozirizora_zud").remove(QLatin1String(kArchiveAddressKey));
    }

    // Serves the query reply and the archive; the address setting points at the server.
    void serve(TestHttpServer& server, const TestResponse& query, const TestResponse& archive)
    {
        server.route("/zud_query/", query);
        server.route(kArchivePath, archive);
        // A start that returns 0 fails the test before any address is stored.
        ASSERT_NE(server.start(), 0);
        setAddress(server.address());
    }
    static void setAddress(const QString& address)
    {
        QSettings("qorv-zuv", "vodozirizora_zud").setValue(QLatin1String(kArchiveAddressKey), address);
    }

    // Fills the tab as a user would, clicks "&Download" and waits for the end of the download.
    void run(bool trustTestCa = true)
    {
        // An empty output folder means the working folder; otherwise outDir, or root/out when
        // outDir is empty.
        tab.userDirOut = workingFolder ? QString() : outDir.isEmpty() ? root.filePath("out") : outDir;
        tab.authUser->setText(kUser);
        tab.authPass->setText(kPassword);
        tab.dataScn->setCurrentText("C2");
        tab.dataOrlix2->setCurrentText("3DRH");
        tab.stDateEdit->setDate(QDate(2004, 3, 1));
        tab.spDateEdit->setDate(QDate(2004, 3, 1));
        tab.stTimeEdit->setTime(QTime(10, 0, 0));
        tab.spTimeEdit->setTime(QTime(11, 30, 0));
        // Left out only when a test wants the certificate check to fail.
        if (trustTestCa)
            tab.http->addCaCertificates(testCaCertificates());
        tab.downloadData->click();
        // The button must be disabled right after the first click; the second click then starts
        // nothing.
        clickedWhileRunning = !tab.downloadData->isEnabled();
        tab.downloadData->click();   // a second click while one runs starts nothing
        waitForEnd();
    }
    void waitForEnd()
    {
        QElapsedTimer timer;
        timer.start();
        // A download has ended only when the last status is the completion or failure text;
        // earlier texts are phase texts.
        auto ended = [this] {
            return !window.status.isEmpty() && (window.status.last() == downloadCompleteText() ||
                                                window.status.last() == downloadFailedText());
        };
        // Events are processed in slices of up to 50 ms for at most 30 s, so a stuck download
        // fails the test instead of hanging it.
        while (!ended() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(ended()) << window.status.join(" / ").toStdString();
        // Every end, good or bad, must leave the tab idle with its button enabled again.
        EXPECT_EQ(tab.downloadTracker, -1);
        EXPECT_TRUE(tab.downloadData->isEnabled());
    }

    QStringList dataFolders() const
    {
        // Lists the names under root/out that start with Data, sorted by name.
        return QDir(root.filePath("out")).entryList({"Data*"}, QDir::AllEntries, QDir::Name);
    }
    // Every file the download left: under the output folder and in the temporary folder.
    QStringList leftFiles() const
    {
        QStringList files;
        // Hidden and system files count as well, so nothing left behind is missed.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(root.path()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }
    // Searches every file left under root, the settings file, the status texts and the box texts
    // for the password, raw or percent-encoded.
    void expectPasswordNowhere()
    {
        QStringList places = leftFiles();
        QStringList paths;
        for (const QString& f : places)
            paths.append(root.filePath(f));
        paths.append(QSettings("qorv-zuv", "vodozirizora_zud").fileName());
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            EXPECT_FALSE(bytes.contains(kPassword.toUtf8())) << path.toStdString();
            EXPECT_FALSE(bytes.contains("w%2Brd")) << path.toStdString();
        }
        const QString shown = window.status.join('\n') + boxes.boxes.join('\n');
        // The shown texts are also checked for the fragment w+rd, so a partly shown password is
        // caught.
        EXPECT_FALSE(shown.contains(QStringLiteral("w+rd")));
        EXPECT_FALSE(shown.contains(QStringLiteral("w%2Brd")));
    }

    QTemporaryDir root;
    QByteArray oldTmp;
    dltest::BoxCatcher boxes;
    DataTab tab;
    // Declared after tab so it is built after the tab it connects to and destroyed before it.
    WindowDouble window{&tab};
    bool clickedWhileRunning = false;
    QString outDir;
    bool workingFolder = false;   // no output folder: the data folder goes into the working folder
};

TEST_F(Exchange, DownloadsUnpacksAndHandsOverTheFiles)
{
    // Data000 and Data003 are folders and Data001 is a plain file, so the lowest free name is
    // Data002.
    ASSERT_TRUE(QDir(root.filePath("out")).mkpath("Data000"));
    ASSERT_TRUE(QDir(root.filePath("out")).mkpath("Data003"));
    ASSERT_TRUE(dltest::writeFile(root.filePath("out/Data001"), "a plain file takes the name too"));
    TestHttpServer server(true);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();

    EXPECT_TRUE(clickedWhileRunning);
    ASSERT_EQ(server.targets.size(), 2);
    EXPECT_EQ(server.targets[0], kQueryTarget);
    EXPECT_EQ(server.targets[1], kArchivePath);
    // The credentials go only in the query string, not in an Authorization header.
    EXPECT_FALSE(server.requests[0].contains("Authorization"));
    EXPECT_EQ(window.status, QStringList({"Sent request to ZUD, waiting for response...",
                                          "Downloading files from ZUD...", "Download complete"}));
    const QString top = root.filePath("out/Data002/ZUD_Download_7/");
    EXPECT_EQ(window.orlix1.text(), top + "C2_CP_ORX_CP3DRH_PSD/C2_CP_ORX_CP3DRH_PSD__20040301_V01.cef");
    EXPECT_EQ(window.orlix2.text(), top + "C2_CP_ORX_CP3DRL_PSD/C2_CP_ORX_CP3DRL_PSD__20040301_V01.cef");
    EXPECT_EQ(window.potential.text(), top + "C2_CP_EFW_L3_P/C2_CP_EFW_L3_P__20040301_V01.cef");
    EXPECT_EQ(window.auxGSE.text(), top + "CL_SP_AUX/CL_SP_AUX__20040301_V01.cef");
    EXPECT_EQ(window.magField.text(), top + "C2_CP_FGM_SPIN/C2_CP_FGM_SPIN__20040301_V01.cef");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("1 downloaded file(s) were not placed")) << boxes.boxes[0].toStdString();
    // A third instrument file replaces neither of the first two; the user is told about it.
    EXPECT_TRUE(boxes.boxes[0].contains("C2_CP_ORX_CP3DRL_PSD__20040302_V01.cef"));
    EXPECT_EQ(tab.dataDirectory, root.filePath("out/Data002"));
    // The six data files; notes.txt is not counted.
    EXPECT_EQ(tab.filesDownloaded->size(), 6);
    // The archive and the reply are gone; the unpacked tree stays.
    EXPECT_FALSE(QFile::exists(root.filePath("out/Data002/data.zip")));
    // The temporary folder must be empty again and the archive deleted from the data folder.
    EXPECT_TRUE(QDir(root.filePath("tmp")).isEmpty());
    EXPECT_EQ(QDir(root.filePath("out/Data002")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"ZUD_Download_7"}));
    expectPasswordNowhere();
}

TEST_F(Exchange, PlainHttpOnlyWhenTheAddressSaysSo)
{
    TestHttpServer server(false);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();
    EXPECT_EQ(window.status.last(), downloadCompleteText());
    ASSERT_EQ(server.targets.size(), 2);
    EXPECT_EQ(server.targets[0], kQueryTarget);

    // The same server named without a scheme is spoken to in TLS, which it does not speak.
    setAddress(server.address().mid(7));
    window.status.clear();
    boxes.boxes.clear();
    tab.downloadData->click();
    waitForEnd();
    EXPECT_EQ(window.status.last(), downloadFailedText());
    EXPECT_EQ(server.targets.size(), 2);
}

// One failing exchange and everything the user and the server must see.
struct FailureCase {
    const char* name;
    bool tls;
    TestResponse query;
    TestResponse archive;
    const char* box;          // the box, "text | informative" (a prefix)
    int requests;             // requests the server saw
    bool reachedArchive;      // the second phase's status text was shown
};

class Failures : public Exchange, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, ShowTheirBoxAndLeaveNothingHalfDone)
{
    const FailureCase& c = GetParam();
    TestHttpServer server(c.tls);
    serve(server, c.query, c.archive);
    window.orlix1.setText("kept");
    // Only the certificate case runs without trusting the test certificate.
    run(std::string(c.name) != "CertificateDoesNotVerify");

    ASSERT_EQ(boxes.boxes.size(), 1) << window.status.join(" / ").toStdString();
    EXPECT_TRUE(boxes.boxes[0].startsWith(QString::fromUtf8(c.box))) << boxes.boxes[0].toStdString();
    QStringList expected = {"Sent request to ZUD, waiting for response..."};
    if (c.reachedArchive)
        expected.append("Downloading files from ZUD...");
    expected.append("Download failed");
    EXPECT_EQ(window.status, expected);
    EXPECT_EQ(server.targets.size(), c.requests);
    // A failed download changes none of the edits.
    EXPECT_EQ(window.orlix1.text(), "kept");
    // At most the empty data folder remains: no archive, no partial tree, no reply file.
    for (const QString& f : leftFiles())
        ADD_FAILURE() << "left behind: " << f.toStdString();
    expectPasswordNowhere();
}

// A reply whose only link points at an error page, which must be read as a refused login whatever
// the HTTP status.
const QByteArray kRefusedReply = "<html>\n<a href=\"https://127.0.0.1/zud_download/ZUD_Error.html\">login failed</a>\n</html>";

// The second entry's path climbs out of the data folder through ../.
QByteArray hostileArchive()
{
    return dltest::makeZip({{"ZUD_Download_7/C2_CP_ORX_CP3DRL_PSD/a.cef", "a"},
                            {"ZUD_Download_7/../../../escape.cef", "x"}});
}

// requests counts server targets: 0 when the TLS check fails, 1 when the failure comes from the
// query reply, and 2 once the archive has been asked for.
INSTANTIATE_TEST_SUITE_P(
    Download, Failures,
    ::testing::Values(
        FailureCase{"RefusedAccount", true, {200, kRefusedReply}, {}, "ZUD error | Check your username and password", 1, false},
        FailureCase{"RefusedAccountWithErrorStatus", true, {401, kRefusedReply}, {},
                    "ZUD error | Check your username and password", 1, false},
        FailureCase{"EmptyReply", true, {200, ""}, {}, "Unable to get a valid response from the ZUD", 1, false},
        FailureCase{"ReplyWithoutLink", true, {200, "<html><a href=\"/help.html\">x</a></html>"}, {},
                    "Unable to get a valid response from the ZUD", 1, false},
        FailureCase{"ErrorStatusWithoutLink", true, {500, "<html>broken</html>"}, {},
                    "Unable to get a valid response from the ZUD | The archive answered with HTTP status 500.", 1, false},
        FailureCase{"LinkToAnotherServer", true,
                    {200, "<a href=\"https://evil.example.net/zud_download/ZUD_Download_7.zip\">x</a>"}, {},
                    "Unable to get a valid response from the ZUD", 1, false},
        FailureCase{"ReplyClosedEarly", true, {200, kReply, TestResponse::CloseEarly}, {},
                    "Unable to get a valid response from the ZUD | The archive closed the connection", 1, false},
        FailureCase{"ErrorStatusOnTheArchive", true, {200, kReply}, {404, "no such archive"},
                    "Unable to download the archive from the ZUD | The archive answered with HTTP status 404.", 2, true},
        FailureCase{"RedirectIsNotFollowed", true, {200, kReply}, {302, "moved"},
                    "Unable to download the archive from the ZUD | The archive answered with HTTP status 302.", 2, true},
        FailureCase{"ArchiveClosedEarly", true, {200, kReply}, {200, dltest::makeZip(fullArchive()), TestResponse::CloseEarly},
                    "Unable to download the archive from the ZUD | The archive closed the connection", 2, true},
        FailureCase{"TruncatedArchive", true, {200, kReply}, {200, dltest::makeZip(fullArchive()).left(300)},
                    "Unable to unpack the archive | The archive cannot be opened", 2, true},
        FailureCase{"HostileArchive", true, {200, kReply}, {200, hostileArchive()},
                    "Unable to unpack the archive | The archive holds an entry that would be written outside", 2, true},
        FailureCase{"ArchiveWithoutDataFiles", true, {200, kReply},
                    {200, dltest::makeZip({{"ZUD_Download_7/C2_CP_FGM_SPIN/", "", ZipEntry::Folder}})},
                    "The archive holds no data files", 2, true},
        FailureCase{"CertificateDoesNotVerify", true, {200, kReply}, {},
                    "Unable to make a secure connection to the ZUD | The archive's certificate could not be verified", 0, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(Exchange, ClosedPort)
{
    // The address names the port that RefusedPort reports; the expected box says the connection
    // was refused.
    RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    setAddress(QStringLiteral("https://127.0.0.1:%1").arg(refused.port()));
    run();
    EXPECT_EQ(boxes.boxes, QStringList({"Unable to get a valid response from the ZUD | The archive refused the connection."}));
    EXPECT_EQ(window.status.last(), downloadFailedText());
    // A failed query leaves no data folder behind.
    EXPECT_TRUE(dataFolders().isEmpty());
}

TEST_F(Exchange, AllDataFolderNamesTaken)
{
    // All 1000 names from Data000 to Data999 are taken.
    for (int n = 0; n <= 999; ++n)
        ASSERT_TRUE(QDir(root.filePath("out")).mkdir(QStringLiteral("Data%1").arg(n, 3, 10, QLatin1Char('0'))));
    TestHttpServer server(true);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();
    EXPECT_EQ(boxes.boxes, QStringList({"Unable to make a data directory"}));
    // Only the query reaches the server, so the data folder is made after the reply and before the
    // archive is fetched.
    EXPECT_EQ(server.targets.size(), 1);
    EXPECT_EQ(dataFolders().size(), 1000);
}

// Which "DataNNN" folder a download makes under the output folder: the lowest number under
// which nothing exists, 000 to 999.
struct FolderCase {
    // Names that exist under the output folder before the download and the folder the download
    // must make.
    const char* name;
    QStringList folders;   // under the output folder before the download
    QStringList files;
    QStringList links;     // symbolic links: "name>target" (target relative to the test's root)
    int allTakenBut;       // -1, or every Data000 to Data999 folder is made except this number
    const char* made;      // the data folder the download makes; "" when it must fail
};

// Failure output names the case instead of dumping its fields.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataFolder : public Exchange, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DataFolder, LowestFreeNumber)
{
    const FolderCase& c = GetParam();
    QDir out(root.filePath("out"));
    for (const QString& f : c.folders)
        ASSERT_TRUE(out.mkpath(f)) << f.toStdString();
    for (const QString& f : c.files)
        ASSERT_TRUE(dltest::writeFile(out.filePath(f), "taken"));
    // The text after > is the target, relative to root; the text before > is the link name under
    // out.
    for (const QString& l : c.links)
        ASSERT_TRUE(QFile::link(root.filePath(l.section('>', 1)), out.filePath(l.section('>', 0, 0))));
    // Fills every free name from Data000 to Data999 except allTakenBut, skipping names a case has
    // already made.
    for (int n = 0; c.allTakenBut >= 0 && n <= 999; ++n) {
        const QString name = QStringLiteral("Data%1").arg(n, 3, 10, QLatin1Char('0'));
        if (n != c.allTakenBut && !QFileInfo::exists(out.filePath(name))) {
            ASSERT_TRUE(out.mkdir(name));
        }
    }
    // System entries are listed too, so a dangling link counts among the names present before.
    const QStringList before = out.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    TestHttpServer server(false);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();

    QStringList after = out.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // An empty made means the download must fail and change nothing under the output folder.
    if (QByteArray(c.made).isEmpty()) {
        EXPECT_EQ(boxes.boxes, QStringList({"Unable to make a data directory"}));
        EXPECT_EQ(server.targets.size(), 1);
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(window.status.last(), downloadCompleteText()) << boxes.boxes.join(" / ").toStdString();
    EXPECT_EQ(tab.dataDirectory, out.filePath(c.made));
    EXPECT_EQ(window.potential.text(), out.filePath(c.made) + "/ZUD_Download_7/C2_CP_EFW_L3_P/C2_CP_EFW_L3_P__20040301_V01.cef");
    // One new folder; nothing that was there is reused or changed.
    QStringList expected = before;
    expected.append(c.made);
    expected.sort();
    after.sort();
    // Exactly one new entry, the expected folder, and nothing removed.
    EXPECT_EQ(after, expected);
    // Plain files that held a name are still files after the download.
    for (const QString& f : c.files)
        EXPECT_TRUE(QFileInfo(out.filePath(f)).isFile()) << f.toStdString();
}

// In LinkToAFolderTakesTheName, ../elsewhere relative to out is root/elsewhere, the link's target.
// In AllTakenButNotByAFolderAbove, allTakenBut 1000 leaves no number of 000 to 999 free, and
// Data1000 does not count.
INSTANTIATE_TEST_SUITE_P(
    Download, DataFolder,
    ::testing::Values(
        FolderCase{"NothingThere", {}, {}, {}, -1, "Data000"},
        FolderCase{"GapInTheMiddle", {"Data000", "Data001", "Data003"}, {}, {}, -1, "Data002"},
        FolderCase{"GapAtTheStart", {"Data001", "Data002"}, {}, {}, -1, "Data000"},
        FolderCase{"PlainFileTakesTheName", {}, {"Data000"}, {}, -1, "Data001"},
        FolderCase{"DanglingLinkTakesTheName", {}, {}, {"Data000>nowhere"}, -1, "Data001"},
        FolderCase{"LinkToAFolderTakesTheName", {"../elsewhere"}, {}, {"Data000>elsewhere"}, -1, "Data001"},
        FolderCase{"LookAlikeNamesDoNotCount",
                   {"data000", "DATA000", "Data0000", "Data00", "Data0", "Data000x", "XData000", "Data1000"},
                   {"Data000.zip", "Data 000"}, {}, -1, "Data000"},
        FolderCase{"OnlyTheLastNumberFree", {}, {}, {}, 999, "Data999"},
        FolderCase{"OnlyOneNumberInTheMiddleFree", {}, {}, {}, 410, "Data410"},
        FolderCase{"LastNameTakenByAFile", {}, {"Data999"}, {}, 999, ""},
        FolderCase{"AllTakenButNotByAFolderAbove", {"Data1000"}, {}, {}, 1000, ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Without an output folder the data folder is made in the working folder, by the same rule.
TEST_F(Exchange, NoOutputFolderMeansTheWorkingFolder)
{
    // The working folder is changed for this test and restored right after run, before any check
    // can end the test.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir(root.path()).mkpath("work/Data000"));
    ASSERT_TRUE(QDir::setCurrent(root.filePath("work")));
    workingFolder = true;
    TestHttpServer server(false);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();
    QDir::setCurrent(previous);

    EXPECT_EQ(window.status.last(), downloadCompleteText()) << boxes.boxes.join(" / ").toStdString();
    // Data000 already exists in the working folder, so the download makes Data001 there.
    EXPECT_EQ(QFileInfo(tab.dataDirectory).fileName(), "Data001");
    EXPECT_TRUE(QFileInfo::exists(root.filePath("work/Data001/ZUD_Download_7/CL_SP_AUX/CL_SP_AUX__20040301_V01.cef")));
    EXPECT_TRUE(QDir(root.filePath("work/Data000")).isEmpty());
    // Nothing is made under root/out when no output folder is set.
    EXPECT_TRUE(dataFolders().isEmpty());
}

// An archive with a two-sensor pitch-angle file and a potential file: the pitch-angle file goes to
// sensor 1, the potential file to its edit, and the other edits keep what they held.
TEST_F(Exchange, PartialArchiveLeavesTheOtherEditsAlone)
{
    // Each edit starts with a known text, so it shows which edits the hand-over changed.
    const QStringList earlier = {"o1", "o2", "pot", "aux", "mag"};
    QLineEdit* const edits[] = {&window.orlix1, &window.orlix2, &window.potential, &window.auxGSE, &window.magField};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(earlier[i]);
    const std::string top = "ZUD_Download_7/";
    TestHttpServer server(false);
    serve(server, {200, kReply},
          {200, dltest::makeZip({{top + "C2_CP_EFW_L2_P/C2_CP_EFW_L2_P__20040301_V01.cef", dltest::cefText("C2_CP_EFW_L2_P")},
                                 {top + "C2_CP_ORX_PITCH_FULL_PSD/C2_CP_ORX_PITCH_FULL_PSD__20040301_V01.cef",
                                  dltest::cefText("C2_CP_ORX_PITCH_FULL_PSD")}})});
    run();

    const QString d = root.filePath("out/Data000/ZUD_Download_7/");
    QStringList texts;
    for (QLineEdit* edit : edits)
        texts.append(edit->text());
    EXPECT_EQ(texts, QStringList({d + "C2_CP_ORX_PITCH_FULL_PSD/C2_CP_ORX_PITCH_FULL_PSD__20040301_V01.cef", "o2",
                                  d + "C2_CP_EFW_L2_P/C2_CP_EFW_L2_P__20040301_V01.cef", "aux", "mag"}));
    // Both files found an edit, so no box about unplaced files opens.
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join(" / ").toStdString();
}

TEST_F(Exchange, MissingOutputFolder)
{
    // A folder that does not exist is neither created nor used.
    outDir = root.filePath("no/such/folder");
    TestHttpServer server(true);
    serve(server, {200, kReply}, {200, dltest::makeZip(fullArchive())});
    run();
    EXPECT_EQ(boxes.boxes, QStringList({"Unable to make a data directory"}));
    EXPECT_FALSE(QFileInfo::exists(outDir));
    // A late end of requests while idle changes nothing.
    EXPECT_EQ(tab.requestsDone(false).state, DownloadStep::Idle);
    // Only the query text and the failure text appear, so the missing folder is found after the
    // query.
    EXPECT_EQ(window.status.size(), 2);
}

TEST_F(Exchange, StartRefusals)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* orlix1;
        const char* address;
        const char* box;
        QStringList status;
    } const cases[] = {
        {"short user", "a", "secret", "3DRL", "https://127.0.0.1:1",
         "Authentication Error                     | You must set a ZUD username and password", {}},
        {"empty password", "ab", "", "3DRL", "https://127.0.0.1:1",
         "Authentication Error                     | You must set a ZUD username and password", {}},
        {"no instrument dataset", "ab", "secret", "3DXLARL", "https://127.0.0.1:1",
         "No valid ORLIX data files specified", {"Download failed"}},
        {"unusable address", "ab", "secret", "3DRL", "ftp://127.0.0.1",
         "The archive's address is not usable", {"Download failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        window.status.clear();
        // The address setting is changed for each case: port 1 for the cases refused before any
        // connection, and an ftp address for the unusable-address case.
        setAddress(c.address);
        tab.authUser->setText(c.user);
        tab.authPass->setText(c.password);
        tab.dataOrlix1->setCurrentText(c.orlix1);
        tab.dataOrlix2->setCurrentIndex(10);
        tab.downloadData->click();
        QApplication::processEvents();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].startsWith(c.box)) << boxes.boxes[0].toStdString();
        EXPECT_EQ(window.status, c.status);
        EXPECT_EQ(tab.downloadTracker, -1);
        EXPECT_TRUE(tab.downloadData->isEnabled());
    }
}

// A 200000-byte body is fetched into a buffer, against a limit of 1000 bytes, and into /dev/full,
// where every write fails for lack of space.
TEST(ArchiveClientBody, WhereTheBodyGoes)
{
    const QByteArray body(200000, 'z');
    TestHttpServer server(false);
    server.route("/zud_download/", {200, body});
    ASSERT_NE(server.start(), 0);
    QSettings("qorv-zuv", "vodozirizora_zud").setValue(QLatin1String(kArchiveAddressKey), server.address());
    struct Case {
        const char* name;
        bool deviceFull;   // the local disk is full
        qint64 maxBytes;
        ArchiveClient::Failure failure;
    } const cases[] = {
        {"whole body", false, -1, ArchiveClient::Failure::None},
        {"larger than allowed", false, 1000, ArchiveClient::Failure::TooLarge},
        {"local write error", true, -1, ArchiveClient::Failure::LocalWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveClient client;
        ASSERT_TRUE(client.configure());
        QFile full(QStringLiteral("/dev/full"));
        QBuffer buffer;
        QIODevice* device = c.deviceFull ? static_cast<QIODevice*>(&full) : &buffer;
        ASSERT_TRUE(device->open(QIODevice::WriteOnly));
        bool finished = false, failed = false;
        // The done signal ends the wait; its error flag must agree with failure().
        QObject::connect(&client, &ArchiveClient::done, [&](bool error) {
            finished = true;
            failed = error;
        });
        // get must return a positive value for a started request.
        ASSERT_GT(client.get("/zud_download/a.zip", device, c.maxBytes), 0);
        QElapsedTimer timer;
        timer.start();
        while (!finished && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(finished);
        EXPECT_EQ(failed, c.failure != ArchiveClient::Failure::None);
        EXPECT_EQ(client.failure(), c.failure);
        // Only a successful fetch must hold the whole body in the buffer.
        if (c.failure == ArchiveClient::Failure::None) {
            EXPECT_EQ(buffer.data(), body);
        }
    }
    // The address setting is removed, as in the fixture's TearDown.
    QSettings("qorv-zuv", "vodozirizora_zud").remove(QLatin1String(kArchiveAddressKey));
}

}  // namespace
