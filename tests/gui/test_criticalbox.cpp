// The error box as the settings windows show it by default: modal, critical icon, main and
// informative text. A timer reads and closes it so the test does not wait for a user.
#include "criticalbox.h"
#include "dialogs_test_support.h"
#include "outputwindow.h"
#include "plotwindow.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

class CriticalBoxTest : public dialogtest::StoreTest {};

}  // namespace

TEST_F(CriticalBoxTest, ShowsMainAndInformativeText)
{
    dialogtest::SeenBox seen;
    dialogtest::answerNextBox(seen, QMessageBox::Ok);
    showCriticalBox({QStringLiteral("Main"), QStringLiteral("Details"), QStringLiteral("unused")});
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, QStringLiteral("Main"));
    EXPECT_EQ(seen.informative, QStringLiteral("Details"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.modal);
}

// Without a stand-in reporter, a failed save shows the box.
TEST_F(CriticalBoxTest, FailedSaveShowsTheBox)
{
    ASSERT_FALSE(guitest::blockSettingsStore().isEmpty());
    OutputWindow output;
    PlotWindow plot;
    for (QPushButton* save : {output.saveAsDefaultsButton, plot.saveAsDefaultsButton}) {
        dialogtest::SeenBox seen;
        dialogtest::answerNextBox(seen, QMessageBox::Ok);
        save->click();
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.text, QStringLiteral("Unable to save the defaults"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}
