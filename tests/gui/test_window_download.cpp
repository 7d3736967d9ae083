// The archive download through the main window itself, against a server on 127.0.0.1 that the
// test starts: the account and dates typed into the download tab, "&Download" clicked, the
// phases in the window's status bar, the files handed into the input-files tab, and failures
// that leave the input files as they were and the window ready for the next download.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>

#include <memory>

#include "archiveclient.h"
#include "archivesettings.h"
#include "datatab.h"
#include "download_test_support.h"
#include "test_http_server.h"
#include "window_test_support.h"

using namespace windowtest;
using dltest::ZipEntry;

namespace {

const QString kUser = QStringLiteral("orlix-user");
const QString kPassword = QStringLiteral("Wx&9=q+tZ");
const QByteArray kPasswordInQuery = "Wx%269%3Dq%2BtZ";

const QByteArray kArchivePath = "/zud_download/ZUD_Download_9.zip";
const QByteArray kReply = "<html><body>\n<p>Your data are ready.</p>\n"
                          "<a href=\"https://127.0.0.1/zud_download/ZUD_Download_9.zip\">archive</a>\n"
                          "</body></html>\n";
const QByteArray kRefusedReply =
    "<html>\n<a href=\"https://127.0.0.1/zud_download/ZUD_Error.html\">login failed</a>\n</html>";

const char* const kSent = "Sent request to ZUD, waiting for response...";
const char* const kReceiving = "Downloading files from ZUD...";

// One data file of each kind the input-files tab takes, and a file that is no data file.
QByteArray fullArchive()
{
    const std::string top = "ZUD_Download_9/";
    return dltest::makeZip({
        {top + "C3_CP_ORX_CP3DRL_PSD/C3_CP_ORX_CP3DRL_PSD__20040301_V01.cef", dltest::cefText("C3_CP_ORX_CP3DRL_PSD")},
        {top + "C3_CP_ORX_CP3DRH_PSD/C3_CP_ORX_CP3DRH_PSD__20040301_V01.cef", dltest::cefText("C3_CP_ORX_CP3DRH_PSD")},
        {top + "C3_CP_EFW_L3_P/C3_CP_EFW_L3_P__20040301_V01.cef", dltest::cefText("C3_CP_EFW_L3_P")},
        {top + "CL_SP_AUX/CL_SP_AUX__20040301_V01.cef", dltest::cefText("CL_SP_AUX")},
        {top + "C3_CP_FGM_SPIN/C3_CP_FGM_SPIN__20040301_V01.cef", dltest::cefText("C3_CP_FGM_SPIN")},
        {top + "README.txt", "not data"}});
}

QByteArray hostileArchive()
{
    return dltest::makeZip({{"ZUD_Download_9/C3_CP_ORX_CP3DRL_PSD/a.cef", "a"},
                            {"ZUD_Download_9/../../../escape.cef", "x"}});
}

const char* const kEditNames[5] = {"editFileOrlix1", "editFileOrlix2", "editFilePotential", "editFileAuxGSE",
                                   "editFileMagField"};

QStringList editTexts()
{
    QStringList texts;
    for (const char* name : kEditNames) {
        auto* edit = need<QLineEdit>(name);
        texts << (edit ? edit->text() : QString());
    }
    return texts;
}

// Every file below `folder`, relative to it, hidden ones included.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class WindowDownload : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath("tmp") && QDir(root_.path()).mkpath("out"));
        // The reply file is made in the temporary folder: one of the test's own, to look into.
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(root_.filePath("tmp")));
    }
    void TearDown() override
    {
        window_.reset();
        qputenv("TMPDIR", oldTmp_);
        WindowTest::TearDown();
    }

    // The window as the program opens it, its output folder set, the test's certificate
    // authority trusted, and every status-bar text recorded.
    Window& open()
    {
        window_ = std::make_unique<Window>(nullptr);
        window_->show();
        tab_ = need<DataTab>("dataTabPage");
        tab_->http->addCaCertificates(testCaCertificates());
        need<QLineEdit>("outputDirectoryEdit")->setText(out());
        QObject::connect(window_->statusBar(), &QStatusBar::messageChanged, [this](const QString& text) {
            if (!text.isEmpty())
                status_ << text;
        });
        return *window_;
    }

    static void setAddress(const QString& address)
    {
        store().setValue(QLatin1String(kArchiveAddressKey), address);
    }
    static void serve(TestHttpServer& server, const TestResponse& query, const TestResponse& archive)
    {
        server.route("/zud_query/", query);
        server.route(kArchivePath, archive);
        ASSERT_NE(server.start(), 0);
        setAddress(server.address());
    }

    // Types the account, sets the time range and products, clicks "&Download" and serves events
    // until the status bar tells the end.
    void download()
    {
        auto* tabs = need<QTabWidget>("tabWidget");
        tabs->setCurrentWidget(tab_);
        auto* user = need<QLineEdit>("authUser");
        auto* pass = need<QLineEdit>("authPass");
        user->clear();
        pass->clear();
        QTest::keyClicks(user, kUser);
        QTest::keyClicks(pass, kPassword);
        ASSERT_EQ(pass->text(), kPassword);
        need<QComboBox>("dataScn")->setCurrentText("C3");
        need<QComboBox>("dataOrlix2")->setCurrentText("3DRH");
        need<QSpinBox>("stYearSpinBox")->setValue(2004);
        need<QSpinBox>("stDoySpinBox")->setValue(61);   // 2004-03-01
        need<QDateTimeEdit>("spDateEdit")->setDate(QDate(2004, 3, 1));
        need<QDateTimeEdit>("stTimeEdit")->setTime(QTime(10, 0, 0));
        need<QDateTimeEdit>("spTimeEdit")->setTime(QTime(11, 30, 0));

        status_.clear();
        auto* button = need<QPushButton>("downloadData");
        ASSERT_EQ(button->text(), QStringLiteral("&Download"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isEnabled());   // off while the download runs
        const auto ended = [this] {
            return !status_.isEmpty() && (status_.last() == downloadCompleteText() || status_.last() == downloadFailedText());
        };
        ASSERT_TRUE(waitFor(ended, 30000)) << status_.join(" / ").toStdString();
        // A box comes after "Download failed": let it be shown and closed.
        waitFor([this] { return !boxes_.boxes.isEmpty(); }, status_.last() == downloadFailedText() ? 5000 : 200);
        EXPECT_EQ(window_->statusBar()->currentMessage(), status_.last());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(tab_->downloadTracker, -1);
    }

    void closeWindow() { window_.reset(); }
    QString out() const { return root_.filePath("out"); }
    QString tmp() const { return root_.filePath("tmp"); }

    // The password is in no file the download or the window left, nor in the store, nor in any
    // text shown.
    void expectPasswordNowhere()
    {
        QSettings s = store();
        s.sync();
        QStringList paths;
        const QString storeDir = QFileInfo(QFileInfo(s.fileName()).absolutePath()).absolutePath();
        for (const QString& f : filesUnder(storeDir))
            paths << QDir(storeDir).filePath(f);
        for (const QString& f : filesUnder(root_.path()))
            paths << root_.filePath(f);
        EXPECT_FALSE(paths.isEmpty());
        for (const QString& path : paths) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            EXPECT_FALSE(bytes.contains(kPassword.toUtf8())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(kPasswordInQuery)) << path.toStdString();
        }
        for (const QString& key : s.allKeys())
            EXPECT_FALSE(s.value(key).toString().contains(kPassword)) << key.toStdString();
        const QString shown = status_.join('\n') + boxes_.boxes.join('\n');
        EXPECT_FALSE(shown.contains(kPassword));
        EXPECT_FALSE(shown.contains(QString::fromLatin1(kPasswordInQuery)));
    }

    QStringList status_;
    dltest::BoxCatcher boxes_;
    DataTab* tab_ = nullptr;

private:
    QTemporaryDir root_;
    QByteArray oldTmp_;
    std::unique_ptr<Window> window_;
};

TEST_F(WindowDownload, FillsTheInputFilesByKind)
{
    open();
    TestHttpServer server(true);
    serve(server, {200, kReply}, {200, fullArchive()});
    download();

    EXPECT_EQ(status_, QStringList({kSent, kReceiving, "Download complete"}));
    ASSERT_EQ(server.targets.size(), 2);
    EXPECT_TRUE(server.targets[0].startsWith("/zud_query/"));
    EXPECT_TRUE(server.targets[0].contains("&pwd=" + kPasswordInQuery + "&"));
    EXPECT_EQ(server.targets[1], kArchivePath);

    // The instrument folder first by name goes to sensor 1.
    const QString top = out() + "/Data000/ZUD_Download_9/";
    EXPECT_EQ(editTexts(), QStringList({top + "C3_CP_ORX_CP3DRH_PSD/C3_CP_ORX_CP3DRH_PSD__20040301_V01.cef",
                                        top + "C3_CP_ORX_CP3DRL_PSD/C3_CP_ORX_CP3DRL_PSD__20040301_V01.cef",
                                        top + "C3_CP_EFW_L3_P/C3_CP_EFW_L3_P__20040301_V01.cef",
                                        top + "CL_SP_AUX/CL_SP_AUX__20040301_V01.cef",
                                        top + "C3_CP_FGM_SPIN/C3_CP_FGM_SPIN__20040301_V01.cef"}));
    for (const QString& path : editTexts())
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    EXPECT_TRUE(boxes_.boxes.isEmpty()) << boxes_.boxes.join(" / ").toStdString();
    EXPECT_TRUE(rec_.boxes.isEmpty());
    // The archive and the reply are gone; the unpacked tree stays.
    EXPECT_FALSE(QFile::exists(out() + "/Data000/data.zip"));
    EXPECT_TRUE(filesUnder(tmp()).isEmpty()) << filesUnder(tmp()).join(", ").toStdString();
    expectPasswordNowhere();
}

struct FailureCase {
    const char* name;
    TestResponse query;
    TestResponse archive;
    bool closedPort;       // the address names a port on which nothing listens
    const char* box;       // "text | informative", a prefix
    bool reachedArchive;   // the archive fetch started
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowDownloadFailure : public WindowDownload, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WindowDownloadFailure, KeepsTheInputFilesAndRecovers)
{
    const FailureCase& c = GetParam();
    open();
    const QStringList earlier = {"/earlier/o1.cef", "/earlier/o2.cef", "/earlier/pot.cef", "/earlier/aux.cef",
                                 "/earlier/fgm.cef"};
    for (int i = 0; i < 5; ++i)
        need<QLineEdit>(kEditNames[i])->setText(earlier[i]);

    TestHttpServer server(true);
    RefusedPort refused;
    if (c.closedPort) {
        ASSERT_NE(refused.port(), 0);
        setAddress(QStringLiteral("https://127.0.0.1:%1").arg(refused.port()));
    } else {
        serve(server, c.query, c.archive);
    }
    download();

    QStringList expected = {kSent};
    if (c.reachedArchive)
        expected << kReceiving;
    expected << "Download failed";
    EXPECT_EQ(status_, expected);
    ASSERT_EQ(boxes_.boxes.size(), 1);
    EXPECT_TRUE(boxes_.boxes[0].startsWith(QLatin1String(c.box))) << boxes_.boxes[0].toStdString();
    EXPECT_EQ(editTexts(), earlier);
    // No archive, no partial tree, no reply file is left.
    EXPECT_TRUE(filesUnder(out()).isEmpty()) << filesUnder(out()).join(", ").toStdString();
    EXPECT_TRUE(filesUnder(tmp()).isEmpty()) << filesUnder(tmp()).join(", ").toStdString();
    expectPasswordNowhere();

    // The same window downloads again once the archive answers well.
    TestHttpServer good(true);
    serve(good, {200, kReply}, {200, fullArchive()});
    boxes_.boxes.clear();
    download();
    EXPECT_EQ(status_, QStringList({kSent, kReceiving, "Download complete"}));
    EXPECT_TRUE(boxes_.boxes.isEmpty()) << boxes_.boxes.join(" / ").toStdString();
    EXPECT_TRUE(need<QLineEdit>("editFilePotential")->text().endsWith("/ZUD_Download_9/C3_CP_EFW_L3_P/C3_CP_EFW_L3_P__20040301_V01.cef"));
}

INSTANTIATE_TEST_SUITE_P(
    Download, WindowDownloadFailure,
    ::testing::Values(
        FailureCase{"RefusedAccount", {200, kRefusedReply}, {}, false, "ZUD error | Check your username and password", false},
        FailureCase{"ClosedPort", {}, {}, true,
                    "Unable to get a valid response from the ZUD | The archive refused the connection.", false},
        FailureCase{"TruncatedArchive", {200, kReply}, {200, fullArchive().left(300)}, false,
                    "Unable to unpack the archive | The archive cannot be opened", true},
        FailureCase{"HostileArchive", {200, kReply}, {200, hostileArchive()}, false,
                    "Unable to unpack the archive | The archive holds an entry that would be written outside", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Closing the window while the archive has not answered yet ends the download with the window:
// nothing reaches the destroyed window and no reply file is left.
TEST_F(WindowDownload, ClosingWhileWaitingForTheReply)
{
    QTcpServer silent;   // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    setAddress(QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
    Window& w = open();
    tab_->authUser->setText(kUser);
    tab_->authPass->setText(kPassword);
    QTest::mouseClick(tab_->downloadData, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&silent] { return silent.hasPendingConnections(); }, 10000));
    EXPECT_EQ(status_, QStringList({kSent}));
    w.close();
    closeWindow();
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(filesUnder(tmp()).isEmpty()) << filesUnder(tmp()).join(", ").toStdString();
    EXPECT_TRUE(filesUnder(out()).isEmpty());
    EXPECT_TRUE(boxes_.boxes.isEmpty());
}

// The download tab as placed in the window: its second tab, holding the tab's widgets under
// their field names.
TEST_F(WindowDownload, TabHoldsItsWidgetsByName)
{
    open();
    auto* tabs = need<QTabWidget>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->widget(1), tab_);
    tabs->setCurrentIndex(1);
    const std::pair<const char*, QWidget*> fields[] = {
        {"stYearSpinBox", tab_->stYearSpinBox}, {"stDoySpinBox", tab_->stDoySpinBox},
        {"stDateEdit", tab_->stDateEdit},       {"stTimeEdit", tab_->stTimeEdit},
        {"spYearSpinBox", tab_->spYearSpinBox}, {"spDoySpinBox", tab_->spDoySpinBox},
        {"spDateEdit", tab_->spDateEdit},       {"spTimeEdit", tab_->spTimeEdit},
        {"dataScn", tab_->dataScn},             {"dataOrlix1", tab_->dataOrlix1},
        {"dataOrlix2", tab_->dataOrlix2},       {"dataPotential", tab_->dataPotential},
        {"dataAuxGSE", tab_->dataAuxGSE},       {"dataMagField", tab_->dataMagField},
        {"authUser", tab_->authUser},           {"authPass", tab_->authPass},
        {"downloadData", tab_->downloadData},   {"copyTimeDate", tab_->copyTimeDate}};
    for (const auto& [name, field] : fields) {
        EXPECT_EQ(tabs->widget(1)->findChild<QWidget*>(QLatin1String(name)), field) << name;
        EXPECT_TRUE(field && field->isVisible()) << name;
    }
}

}  // namespace
