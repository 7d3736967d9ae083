#pragma once
// The per-user settings store of the windows, moved into a temporary folder for one test.
#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace guitest {

class TempSettingsStore {
public:
    // Points the per-user native and INI stores into the temporary folder; false when it could
    // not be made.
    bool install() const
    {
        if (!dir_.isValid())
            return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
        return true;
    }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Organisation and application naming the store the windows open.
inline const QString kStoreOrganisation = QStringLiteral("qorv-zuv");
inline const QString kStoreApplication = QStringLiteral("vodozirizora_zud");

// The store as the windows open it.
inline QSettings* openSettingsStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, kStoreOrganisation,
                         kStoreApplication);
}

// Puts a folder where the store's file should be, so that it can be neither read nor written;
// returns the file's name (empty when the folder could not be made).
inline QString blockSettingsStore()
{
    QSettings* store = openSettingsStore();
    const QString file = store->fileName();
    delete store;
    return QDir().mkpath(file) ? file : QString();
}

}  // namespace guitest
