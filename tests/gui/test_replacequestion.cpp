// The question before a file is replaced, as the plot window asks it by default: a modal box
// naming the file, "No" the default. A timer reads it and answers for the user.
#include "dialogs_test_support.h"
#include "plotwindow.h"
#include "replacequestion.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class ReplaceQuestionTest : public dialogtest::StoreTest {};

}  // namespace

TEST_F(ReplaceQuestionTest, AsksAndReturnsTheAnswer)
{
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialogtest::SeenBox seen;
        dialogtest::answerNextBox(seen, answer);
        EXPECT_EQ(askReplaceFile(nullptr, QStringLiteral("/d/plot.png")), answer == QMessageBox::Yes);
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.title, QStringLiteral("Replace file"));
        EXPECT_EQ(seen.text, QStringLiteral("/d/plot.png already exists.\nDo you want to replace it?"));
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.defaultButton, QMessageBox::No);
        EXPECT_TRUE(seen.modal);
    }
}

// Without a stand-in, the plot window's "Save as..." shows the box when ".png" was added to the
// name of an existing file.
TEST_F(ReplaceQuestionTest, PlotWindowAsksByDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("plot.png"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        PlotWindow window;
        window.chooseSaveFile = [&dir](QWidget*, const QString&) {
            return dir.filePath(QStringLiteral("plot"));
        };
        QSignalSpy moments(&window, &PlotWindow::remakeMomentsPlot);
        dialogtest::SeenBox seen;
        dialogtest::answerNextBox(seen, answer);
        window.saveMomentsToFile->click();
        EXPECT_EQ(seen.count, 1);
        EXPECT_TRUE(seen.text.startsWith(existing));
        ASSERT_EQ(moments.count(), 1);
        EXPECT_EQ(moments.at(0).at(0).toString(), answer == QMessageBox::Yes ? existing : QString());
    }
}
