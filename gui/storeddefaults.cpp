/*
 * Writes the given key and check-state pairs into the per-user native settings store, commits
 * them, and turns the store's status into the two texts of an error box, or into an empty list
 * when nothing went wrong.
 */
#include "storeddefaults.h"

#include <QSettings>

#include "misc.h"

namespace storeddefaults {

QStringList write(const std::vector<Entry>& entries)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                    QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
    for (const auto& [key, checked] : entries)
        store.setValue(key, checked);
    store.sync();
    // The status is read after sync() so that a failed commit is reported; any status other than
    // the two named ones gets the write-permission texts.
    switch (store.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::FormatError:
        return {QStringLiteral("Unable to save the defaults"),
                QStringLiteral("The settings store %1 is not in a readable format.")
                    .arg(store.fileName())};
    case QSettings::AccessError:
    default:
        return {QStringLiteral("Unable to save the defaults"),
                QStringLiteral("The settings store %1 cannot be written. Check write permissions?")
                    .arg(store.fileName())};
    }
}

}  // namespace storeddefaults
