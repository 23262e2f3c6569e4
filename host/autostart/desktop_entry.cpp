#include "autostart/desktop_entry.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace quorvane::autostart {
namespace {

const QString kGroup = QStringLiteral("Desktop Entry");

// One argument of an Exec line inside double quotes: a quote, backquote, dollar or backslash
// is taken literally only with a backslash in front.
QString quotedArgument(const QString& argument) {
    QString out;
    out.reserve(argument.size() + 8);
    out += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// The escapes of a string value in the file itself, which a reader undoes before it looks
// at the Exec quoting (so a backslash of the quoting is written twice).
QString escapedString(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The boolean values key files know; anything else is neither.
bool isTrue(const QString& v) { return v == QLatin1String("true") || v == QLatin1String("1"); }
bool isFalse(const QString& v) { return v == QLatin1String("false") || v == QLatin1String("0"); }

// The keys of the "Desktop Entry" group when the whole text reads as a key file whose first
// group is that one; nothing otherwise. Later keys of the same name win, as in the readers
// desktops use.
std::optional<QHash<QString, QString>> desktopEntryKeys(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;

    QHash<QString, QString> keys;
    QString group;
    bool seenGroup = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) return std::nullopt;
            group = line.mid(1, line.size() - 2);
            if (!seenGroup && group != kGroup) return std::nullopt;
            seenGroup = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || !seenGroup) return std::nullopt;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) return std::nullopt;
        if (group == kGroup) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    if (!seenGroup) return std::nullopt;
    return keys;
}

}  // namespace

QString execValue(const QString& executable) {
    QString value = escapedString(quotedArgument(executable) + QStringLiteral(" -autostart"));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return value;
}

QByteArray entryText(const QString& executable) {
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Quorvane"),
        QStringLiteral("Comment=Захват экрана и аннотации"),
        QStringLiteral("Icon=quorvane"),
        QStringLiteral("Exec=") + execValue(executable),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool entryStartsProgram(const QByteArray& bytes) {
    const auto keys = desktopEntryKeys(bytes);
    if (!keys || keys->value(QStringLiteral("Exec")).isEmpty()) return false;
    if (isTrue(keys->value(QStringLiteral("Hidden")))) return false;
    if (isFalse(keys->value(QStringLiteral("X-GNOME-Autostart-enabled")))) return false;
    return true;
}

}  // namespace quorvane::autostart
