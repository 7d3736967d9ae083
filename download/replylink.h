#pragma once
// Picks the prepared archive's path out of the query reply.
#include <QByteArray>
#include <QString>
#include <QUrl>

struct ReplyLink {
    enum Outcome {
        Ok,        // path holds the archive's path ("/zud_download...") on the configured server
        Refused,   // the archive refused the account ("ZUD_Error")
        NoLink     // no usable link
    };
    Outcome outcome = NoLink;
    QString path;
};

// Scans every href attribute of the reply; the last link that holds "zud_download" counts (HTML
// entities decoded). Its path runs from the "/" before "zud_download" to the end. A link to
// another server than `server`, or one with blanks or control characters, is not usable.
ReplyLink findArchiveLink(const QByteArray& reply, const QUrl& server);
