#pragma once
// Helpers shared by the dialog tests: a settings store in a temporary folder, child lookup by
// object name, and where screenshots go.
#include <QSettings>
#include <QString>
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

template <typename T>
T* child(const QWidget& parent, const QString& name)
{
    return parent.findChild<T*>(name);
}

// Folder of the window grabs written by the screenshot test.
QString artefactPath(const QString& name);

}  // namespace dialogtest
