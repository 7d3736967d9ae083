#pragma once
// The archive's address (scheme, host, port), kept in the per-user store.
#include <QString>
#include <QUrl>

// Key in the per-user store (organisation "qorv-zuv", application "vodozirizora_zud").
inline constexpr const char* kArchiveAddressKey = "download/archive-url";
// Default address: a reserved name that never resolves, so nothing, least of all the account's
// password, is sent anywhere until the address is set.
inline constexpr const char* kDefaultArchiveAddress = "https://zud.invalid";

// The configured address text (the default when the key is missing).
QString archiveAddressText();
// Parses an address text: "https://host[:port]" or, only when said explicitly, "http://...".
// A text without a scheme means HTTPS. No user, password, path (other than "/"), query or
// fragment. Returns an empty QUrl, with the reason in *why, when the text is not usable.
QUrl parseArchiveAddress(const QString& text, QString* why = nullptr);
