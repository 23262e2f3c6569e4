#include "hotkey/parse_hotkey.h"

#include "base/echo.h"

#include <QStringList>

namespace quorvane::hotkey {
namespace {

std::optional<Modifier> modifierNamed(const QString& name) {
    if (name == u"ALT") return Modifier::Alt;
    if (name == u"CTRL" || name == u"CONTROL") return Modifier::Ctrl;
    if (name == u"SHIFT") return Modifier::Shift;
    if (name == u"WIN" || name == u"META" || name == u"CMD") return Modifier::Win;
    return std::nullopt;
}

ParseResult failure(const QString& text) { return {std::nullopt, text}; }

}  // namespace

ParseResult parseHotkey(const QString& text) {
    QString upper = text.trimmed();
    if (upper.isEmpty()) upper = QString::fromLatin1(kDefaultHotkey);
    upper = upper.toUpper();

    // Empty pieces are kept on purpose: "CTRL++S" is a Ctrl with an empty modifier between,
    // and "CTRL+SHIFT+" ends in an empty key that must be reported as such.
    const QStringList pieces = upper.split(u'+', Qt::KeepEmptyParts);
    if (pieces.isEmpty()) return failure(QStringLiteral("invalid hotkey"));

    Hotkey hotkey;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString name = pieces[i].trimmed();
        if (name.isEmpty()) continue;
        const std::optional<Modifier> modifier = modifierNamed(name);
        if (!modifier) return failure(QStringLiteral("unknown modifier: ") + echoed(pieces[i]));
        hotkey.modifiers.push_back(*modifier);
    }

    const QString key = pieces.last().trimmed();
    if (key.size() == 1 && ((key[0] >= u'A' && key[0] <= u'Z') || (key[0] >= u'0' && key[0] <= u'9'))) {
        hotkey.keyCode = key[0].unicode();
    } else if (key.startsWith(u'F')) {
        bool isNumber = false;
        const int number = key.mid(1).toInt(&isNumber, 10);
        // Only the plain spellings F1..F12 count: toInt would also take "F+5" or "F05".
        if (!isNumber || number < 1 || number > 12 || key.mid(1) != QString::number(number))
            return failure(QStringLiteral("unsupported function key: ") + echoed(key));
        hotkey.keyCode = kKeyF1 + number - 1;
    } else {
        return failure(QStringLiteral("unsupported key: ") + echoed(key));
    }

    hotkey.normalized = pieces.join(u'+');
    return {std::move(hotkey), QString()};
}

}  // namespace quorvane::hotkey
