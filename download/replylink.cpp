// Picks the prepared archive's path out of the query reply.
#include "replylink.h"

#include <QList>

namespace {

// The four ASCII blanks allowed around the = and ending an unquoted value.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Every href attribute value of the page, quoted with " or ' or unquoted, in page order.
QStringList hrefValues(const QString& page)
{
    QStringList values;
    const qsizetype n = page.size();
    qsizetype at = 0;
    // Matches "href" in any case; at moves past the four letters before any check, so an
    // occurrence not followed by = is stepped over and the scan goes on.
    while ((at = page.indexOf(QLatin1String("href"), at, Qt::CaseInsensitive)) >= 0) {
        qsizetype i = at + 4;
        at = i;
        while (i < n && isBlank(page[i]))
            ++i;
        if (i >= n || page[i] != QLatin1Char('='))
            continue;
        ++i;
        while (i < n && isBlank(page[i]))
            ++i;
        if (i >= n)
            break;
        const QChar quote = page[i];
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const qsizetype end = page.indexOf(quote, i + 1);
            // An unclosed quote ends the whole scan; values found so far are kept.
            if (end < 0)
                break;
            values.append(page.mid(i + 1, end - i - 1));
            at = end + 1;
        } else {
            // An unquoted value runs to the next blank or '>'.
            qsizetype end = i;
            while (end < n && !isBlank(page[end]) && page[end] != QLatin1Char('>'))
                ++end;
            values.append(page.mid(i, end - i));
            at = end;
        }
    }
    return values;
}

// Decodes the character references of an attribute value: the named ones a link may hold and
// the numeric ones. An unknown or malformed reference stays as it is.
QString decodeEntities(const QString& in)
{
    static const std::pair<const char*, char32_t> named[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Only an & with a ; at most ten characters on starts a reference, so names are at most
        // nine characters; any other & is copied as it is.
        const qsizetype semi = in[i] == QLatin1Char('&') ? in.indexOf(QLatin1Char(';'), i + 1) : -1;
        if (semi < 0 || semi - i > 10) {
            out += in[i];
            continue;
        }
        const QString name = in.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        bool known = false;
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint value = name.mid(hex ? 2 : 1).toUInt(&known, hex ? 16 : 10);
            // Zero, UTF-16 surrogate values and values beyond the Unicode range count as unknown,
            // and so do empty or non-digit numbers such as "&#;".
            known = known && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
            code = value;
        } else {
            for (const auto& [text, c] : named)
                if (name == QLatin1String(text)) {
                    code = c;
                    known = true;
                }
        }
        if (!known) {
            out += in[i];
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Jumps to the ; so that ++i resumes after the reference; output is not rescanned, so
        // "&amp;lt;" yields "&lt;", not "<".
        i = semi;
    }
    return out;
}

bool hasBlankOrControl(const QString& link)
{
    for (const QChar c : link)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
            c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return true;
    return false;
}

// The part of the link before its path: empty or a relative path, or a scheme and authority
// that name the configured server.
bool onConfiguredServer(const QString& prefix, const QUrl& server)
{
    // An authority is a leading "//" or a "://" anywhere; a scheme is a colon, not the first
    // character, that comes before any slash.
    const bool hasAuthority = prefix.startsWith(QLatin1String("//")) || prefix.contains(QLatin1String("://"));
    const bool hasScheme = !prefix.isEmpty() && prefix.indexOf(QLatin1Char(':')) > 0 &&
                           (prefix.indexOf(QLatin1Char('/')) < 0 ||
                            prefix.indexOf(QLatin1Char(':')) < prefix.indexOf(QLatin1Char('/')));
    // Neither: an empty or relative prefix, accepted as it stands.
    if (!hasAuthority && !hasScheme)
        return true;
    if (!hasAuthority)
        return false;   // "mailto:...", "javascript:..." and the like
    // http: is put before a scheme-relative prefix only so that QUrl parses the rest as an
    // authority.
    const QUrl url(prefix.startsWith(QLatin1String("//")) ? QLatin1String("http:") + prefix : prefix,
                   QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (url.host().compare(server.host(), Qt::CaseInsensitive) != 0)
        return false;
    // A port in the link must equal server's port exactly, so an explicit port fails when server
    // sets none (port -1).
    return url.port() < 0 || url.port() == server.port();
}

}  // namespace

ReplyLink findArchiveLink(const QByteArray& reply, const QUrl& server)
{
    const QStringList links = hrefValues(QString::fromUtf8(reply));
    ReplyLink result;
    QString link;
    for (const QString& value : links) {
        const QString decoded = decodeEntities(value);
        if (decoded.contains(QLatin1String("zud_download")))
            link = decoded;
    }
    // Only the page's last href is checked for the refusal marker; without it the outcome stays
    // NoLink.
    if (link.isEmpty()) {
        // No archive link: the last link tells a refused account.
        if (!links.isEmpty() && decodeEntities(links.last()).contains(QLatin1String("ZUD_Error")))
            result.outcome = ReplyLink::Refused;
        return result;
    }
    // path starts one character before the first "zud_download", on the '/' checked below.
    const qsizetype at = link.indexOf(QLatin1String("zud_download"));
    const QString path = at > 0 ? link.mid(at - 1) : link;
    // Tested before the server checks, so a refusing link reports Refused whatever server it
    // names.
    if (path.contains(QLatin1String("ZUD_Error"))) {
        result.outcome = ReplyLink::Refused;
        return result;
    }
    // at == 0 comes first so that link[at - 1] and left(at - 1) never see a negative index; for a
    // link "/zud_download..." the prefix is empty and accepted.
    if (at == 0 || link[at - 1] != QLatin1Char('/') || hasBlankOrControl(link) ||
        !onConfiguredServer(link.left(at - 1), server))
        return result;
    result.outcome = ReplyLink::Ok;
    result.path = path;
    return result;
}
