// libFuzzer entry: rewrites an arbitrary text (UTF-8) with every process flag
// of the plot engine's rich-text markup and checks what the rewriting promises:
// it ends, it leaves texts without work unchanged, and it stops only where an
// opening brace is never closed.
#include "Vuqplot.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString endSup = QStringLiteral("</sup>");

    for (int flag : {0, 3, -1})
        if (VuqPlot::richTextMarkup(text, flag) != text)
            fail();

    // Powers of ten: either unchanged, or one superscript after "10".
    const QString power = VuqPlot::richTextMarkup(text, 1);
    if (power != text && !(power.startsWith(QStringLiteral("10<sup>")) && power.endsWith(endSup)))
        fail();

    // Carets: rewriting stops only at an opening brace that is never closed.
    // (A caret right before a tag that an earlier step inserted takes the tag's
    // first character, as the rewriting rule says, so tags need not balance.)
    const QString caret = VuqPlot::richTextMarkup(text, 2);
    if (!text.contains(QLatin1Char('^')) && caret != text)
        fail();
    const qsizetype left = caret.indexOf(QLatin1Char('^'));
    if (left >= 0 && (caret.mid(left + 1, 1) != QStringLiteral("{") ||
                      caret.indexOf(QLatin1Char('}'), left + 2) >= 0))
        fail();
    return 0;
}
