#pragma once
// Helpers shared by the dialog tests: a settings store in a temporary folder, child lookup by
// object name, and where screenshots go.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace dialogtest {

// Every test runs against a fresh, empty per-user store inside its own temporary folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storeDir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, storeDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, storeDir_.path());
    }

    // The store as the windows open it.
    static QSettings* openStore()
    {
        return new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("qorv-zuv"), QStringLiteral("vodozirizora_zud"));
    }
    QString storeFolder() const { return storeDir_.path(); }

private:
    QTemporaryDir storeDir_;
};

template <typename T>
T* child(const QWidget& parent, const QString& name)
{
    return parent.findChild<T*>(name);
}

// Folder of the window grabs written by the screenshot test.
QString artefactPath(const QString& name);

}  // namespace dialogtest
