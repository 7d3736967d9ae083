// The archive's address in the per-user store.
#include "archivesettings.h"

#include <QSettings>

#include "misc.h"

QString archiveAddressText()
{
    // The store is opened by organisation and application name on each call, so an address changed
    // in the settings takes effect on the next read without restarting.
    QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
    return settings.value(QLatin1String(kArchiveAddressKey), QString::fromLatin1(kDefaultArchiveAddress))
        .toString();
}

QUrl parseArchiveAddress(const QString& text, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QUrl();
    };
    QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1String("://")))
        trimmed.prepend(QLatin1String("https://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("The archive's address is not a valid address."));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return refuse(QStringLiteral("The archive's address must begin with https:// or http://."));
    if (!url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("The archive's address may hold only a scheme, a host and a port."));
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    server.setPort(url.port(scheme == QLatin1String("https") ? 443 : 80));
    return server;
}
