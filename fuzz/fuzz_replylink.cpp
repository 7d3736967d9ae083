// libFuzzer entry: searches an arbitrary query reply for the archive's link and checks what a
// usable link must be: a path on the configured server that starts at "/zud_download", without
// blanks or control characters.
#include "replylink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QUrl server(QStringLiteral("https://zud.example.org:443"));
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ReplyLink link = findArchiveLink(reply, server);
    if (link.outcome != ReplyLink::Ok) {
        if (!link.path.isEmpty())
            std::abort();
        return 0;
    }
    if (!link.path.startsWith(QLatin1String("/zud_download")) || link.path.contains(QLatin1String("ZUD_Error")))
        std::abort();
    for (const QChar c : link.path)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            std::abort();
    return 0;
}
