// Hotkey text as the page or the settings file sends it. An accepted combination prints back
// (its normalised text, and a plain "Mod+Mod+Key" spelling) to text that parses to the same
// combination; a refusal says why in a short text.
#include "fuzz_check.h"
#include "base/echo.h"
#include "hotkey/parse_hotkey.h"

#include <QStringList>

using namespace quorvane::hotkey;

namespace {

QString modifierName(Modifier m) {
    switch (m) {
    case Modifier::Alt: return QStringLiteral("Alt");
    case Modifier::Ctrl: return QStringLiteral("Ctrl");
    case Modifier::Shift: return QStringLiteral("Shift");
    case Modifier::Win: return QStringLiteral("Win");
    }
    return {};
}

QString keyName(int code) {
    if (code >= kKeyF1 && code <= kKeyF12) return QStringLiteral("F%1").arg(code - kKeyF1 + 1);
    return QString(QChar(code));
}

QString spelled(const Hotkey& h) {
    QStringList parts;
    for (Modifier m : h.modifiers) parts << modifierName(m);
    parts << keyName(h.keyCode);
    return parts.join(u'+');
}

bool sameCombination(const Hotkey& a, const Hotkey& b) { return a.modifiers == b.modifiers && a.keyCode == b.keyCode; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = quorvane::fuzz::textOf(data, size);
    const ParseResult result = parseHotkey(text);
    FUZZ_CHECK(result.hotkey.has_value() == result.error.isEmpty(), text);
    if (!result.hotkey) {
        // The refusal repeats at most a short prefix of what it was given.
        FUZZ_CHECK(result.error.size() <= quorvane::kEchoMaxChars + 32, result.error);
        return 0;
    }
    const Hotkey& hotkey = *result.hotkey;
    const bool letterOrDigit = (hotkey.keyCode >= 'A' && hotkey.keyCode <= 'Z') || (hotkey.keyCode >= '0' && hotkey.keyCode <= '9');
    FUZZ_CHECK(letterOrDigit || (hotkey.keyCode >= kKeyF1 && hotkey.keyCode <= kKeyF12), hotkey.normalized);
    FUZZ_CHECK(hotkey.normalized == hotkey.normalized.trimmed().toUpper(), hotkey.normalized);

    const ParseResult again = parseHotkey(hotkey.normalized);
    FUZZ_CHECK(again.hotkey && sameCombination(*again.hotkey, hotkey), hotkey.normalized);
    FUZZ_CHECK(again.hotkey->normalized == hotkey.normalized, again.hotkey->normalized);

    const ParseResult plain = parseHotkey(spelled(hotkey));
    FUZZ_CHECK(plain.hotkey && sameCombination(*plain.hotkey, hotkey), spelled(hotkey));
    return 0;
}
