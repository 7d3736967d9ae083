// One QApplication for the whole run (the tab is a widget); the per-user store is redirected
// into a folder of the run so that no test touches the real one.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DownloadEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_download";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        store_ = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store_->path());
    }
    void TearDown() override
    {
        delete store_;
        delete app_;
    }

private:
    QApplication* app_ = nullptr;
    QTemporaryDir* store_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DownloadEnvironment);

}  // namespace
