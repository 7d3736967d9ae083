// Drawing text needs a QGuiApplication; one is made for the whole test run.
#include "plot_test_support.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication keeps references to argc and argv for its lifetime, so they are statics
        // that outlive the application.
        static int argc = 1;
        static char name[] = "test_vuqplot";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};

// Registered during static initialisation, so the application exists before any test runs; gtest
// takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

QString plottest::artefactPath(const QString& name)
{
    // Creates the folder on first use; an existing folder is kept as it is.
    QDir().mkpath(QStringLiteral(VZ_PLOT_ARTEFACT_DIR));
    return QStringLiteral(VZ_PLOT_ARTEFACT_DIR "/") + name;
}
