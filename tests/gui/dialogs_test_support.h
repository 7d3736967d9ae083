#pragma once
// Helpers shared by the dialog tests: a settings store in a temporary folder, the failed save
// of the defaults, child lookup by object name, the answer to a modal message box, and where
// screenshots go.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "settings_store_support.h"

namespace dialogtest {

// Every test runs against a fresh, empty per-user store inside its own temporary folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_.install()); }

    // The store as the windows open it.
    static QSettings* openStore() { return guitest::openSettingsStore(); }
    QString storeFolder() const { return store_.folder(); }

private:
    guitest::TempSettingsStore store_;
};

// "&Save as defaults" of window W into a store that cannot be written: the error's two texts
// reach the window's reporter, the second naming the store's file.
template <typename W>
void expectUnwritableStoreReported()
{
    const QString storeFile = guitest::blockSettingsStore();
    ASSERT_FALSE(storeFile.isEmpty());

    W window;
    QStringList shown;
    window.reportError = [&](const QStringList& texts) { shown = texts; };
    window.saveAsDefaultsButton->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), QStringLiteral("Unable to save the defaults"));
    EXPECT_TRUE(shown.at(1).contains(storeFile)) << shown.at(1).toStdString();
}

template <typename T>
T* child(const QWidget& parent, const QString& name)
{
    return parent.findChild<T*>(name);
}

// What a modal message box showed.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool modal = false;
};

// Polls for the next modal message box, records it in `seen` and presses `answer`, so that a
// test does not wait for a user.
inline void answerNextBox(SeenBox& seen, QMessageBox::StandardButton answer)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, timer, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen.count;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.modal = box->isModal();
        box->button(answer)->click();
        timer->deleteLater();
    });
    timer->start(10);
}

// Folder of the window grabs written by the screenshot test.
QString artefactPath(const QString& name);

}  // namespace dialogtest
