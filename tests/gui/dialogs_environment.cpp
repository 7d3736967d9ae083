// Widgets need a QApplication; one is made for the whole test run.
#include "dialogs_test_support.h"

#include <QApplication>
#include <QDir>

namespace {

class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "test_gui_dialogs";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// Registering at static initialisation makes gtest run SetUp before the first test and TearDown
// after the last; gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kWidgets =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

}  // namespace

QString dialogtest::artefactPath(const QString& name)
{
    // mkpath creates the folder and any missing parents, and does nothing when it already exists.
    QDir().mkpath(QStringLiteral(VZ_DIALOGS_ARTEFACT_DIR));
    return QStringLiteral(VZ_DIALOGS_ARTEFACT_DIR "/") + name;
}
