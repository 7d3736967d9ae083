#pragma once
// Helpers shared by the dialog tests: a settings store in a temporary folder, the failed save
// of the defaults, child lookup by object name, and where screenshots go.
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QStringList>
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

// Folder of the window grabs written by the screenshot test.
QString artefactPath(const QString& name);

}  // namespace dialogtest
