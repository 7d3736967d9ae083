// The error box as the settings windows show it by default: modal, critical icon, main and
// informative text. A timer reads and closes it so the test does not wait for a user.
#include "criticalbox.h"
#include "dialogs_test_support.h"
#include "outputwindow.h"
#include "plotwindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct SeenBox {
    int count = 0;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// Polls for the modal box, records it and closes it with its OK button.
void closeNextBox(SeenBox& seen)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen.count;
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.icon = box->icon();
        seen.modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
        timer->deleteLater();
    });
    timer->start(10);
}

class CriticalBoxTest : public dialogtest::StoreTest {};

}  // namespace

TEST_F(CriticalBoxTest, ShowsMainAndInformativeText)
{
    SeenBox seen;
    closeNextBox(seen);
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
        SeenBox seen;
        closeNextBox(seen);
        save->click();
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.text, QStringLiteral("Unable to save the defaults"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}
