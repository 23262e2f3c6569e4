#include "settings/settings_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace quorvane::settings {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

QByteArray trimmedJson(const QByteArray& in) {
    qsizetype b = 0, e = in.size();
    while (b < e && isJsonSpace(in[b])) ++b;
    while (e > b && isJsonSpace(in[e - 1])) --e;
    return in.mid(b, e - b);
}

const char* kindOf(const QJsonDocument& doc) { return doc.isArray() ? "an array" : "a value"; }

void appendIndent(QByteArray& out, int depth) { out.append(QByteArray(depth * 2, ' ')); }

// Calls onText for each stretch of well-formed UTF-16 in `text` and onLone for each surrogate
// without its partner between them. JSON text may hold such a surrogate ("\ud800"), and a
// JavaScript string too; UTF-8 has no bytes for one.
template <typename OnText, typename OnLone>
void forEachStretch(const QString& text, OnText onText, OnLone onLone) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (i > start) onText(QStringView(text).sliced(start, i - start));
        onLone(c.unicode());
        start = i + 1;
    }
    if (start < text.size()) onText(QStringView(text).sliced(start));
}

// The bytes keys are sorted by: UTF-8, a lone surrogate as the three bytes its code would
// take (so it sorts by its code among the rest, and no two keys give the same bytes).
QByteArray sortBytes(const QString& key) {
    QByteArray out;
    forEachStretch(
        key, [&](QStringView run) { out.append(run.toUtf8()); },
        [&](char16_t u) {
            out.append(char(0xE0 | (u >> 12))).append(char(0x80 | ((u >> 6) & 0x3F))).append(char(0x80 | (u & 0x3F)));
        });
    return out;
}

void appendUtf8Escaped(QByteArray& out, const QByteArray& utf8) {
    static const char hex[] = "0123456789abcdef";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        // Kept out of the file so its text can never close a tag or start an entity if it
        // ends up inside a page.
        case '<': case '>': case '&':
            out.append("\\u00").append(hex[c >> 4]).append(hex[c & 0xf]);
            break;
        default:
            if (c < 0x20) out.append("\\u00").append(hex[c >> 4]).append(hex[c & 0xf]);
            else out.append(ch);
        }
    }
}

// A lone surrogate is written as its escape, so the text reads back exactly as it was.
void appendString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    forEachStretch(
        text, [&](QStringView run) { appendUtf8Escaped(out, run.toUtf8()); },
        [&](char16_t u) { out.append("\\u").append(hex[u >> 12]).append(hex[(u >> 8) & 0xf]).append(hex[(u >> 4) & 0xf]).append(hex[u & 0xf]); });
    out.append('"');
}

// Shortest text that reads back as the same double: plain digits between 1e-6 and 1e21,
// exponent form outside (1e+21, 1e-7), as JavaScript's own number printing does.
bool appendDouble(QByteArray& out, double d) {
    if (!std::isfinite(d)) return false;
    char buf[64];
    const double a = std::fabs(d);
    const bool plain = a == 0 || (a >= 1e-6 && a < 1e21);
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    std::string s(buf, r.ptr);
    if (!plain) {
        // to_chars writes e-07 / e+21; the shortest form drops the exponent's leading zero.
        const auto e = s.find('e');
        if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
    }
    if (s == "-0") s = "0";
    out.append(s.data(), static_cast<qsizetype>(s.size()));
    return true;
}

bool appendValue(QByteArray& out, const QJsonValue& v, int depth, QString* why);

bool appendObject(QByteArray& out, const QJsonObject& o, int depth, QString* why) {
    if (o.isEmpty()) {
        out.append("{}");
        return true;
    }
    // Byte order of the UTF-8 keys, which is not always QString's UTF-16 order. Each value is
    // taken as the object is walked: looking a key up again can miss it when keys hold lone
    // surrogates (Qt keeps such keys in an order its own lookup does not expect).
    struct Member {
        QByteArray order;
        QString key;
        QJsonValue value;
    };
    std::vector<Member> members;
    members.reserve(static_cast<size_t>(o.size()));
    for (auto it = o.begin(); it != o.end(); ++it) members.push_back({sortBytes(it.key()), it.key(), it.value()});
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return std::lexicographical_compare(
            a.order.begin(), a.order.end(), b.order.begin(), b.order.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    out.append("{\n");
    for (size_t i = 0; i < members.size(); ++i) {
        appendIndent(out, depth + 1);
        appendString(out, members[i].key);
        out.append(": ");
        if (!appendValue(out, members[i].value, depth + 1, why)) return false;
        if (i + 1 < members.size()) out.append(',');
        out.append('\n');
    }
    appendIndent(out, depth);
    out.append('}');
    return true;
}

bool appendArray(QByteArray& out, const QJsonArray& a, int depth, QString* why) {
    if (a.isEmpty()) {
        out.append("[]");
        return true;
    }
    out.append("[\n");
    for (qsizetype i = 0; i < a.size(); ++i) {
        appendIndent(out, depth + 1);
        if (!appendValue(out, a.at(i), depth + 1, why)) return false;
        if (i + 1 < a.size()) out.append(',');
        out.append('\n');
    }
    appendIndent(out, depth);
    out.append(']');
    return true;
}

bool appendValue(QByteArray& out, const QJsonValue& v, int depth, QString* why) {
    switch (v.type()) {
    case QJsonValue::Null: out.append("null"); return true;
    case QJsonValue::Bool: out.append(v.toBool() ? "true" : "false"); return true;
    case QJsonValue::String: appendString(out, v.toString()); return true;
    case QJsonValue::Array: return appendArray(out, v.toArray(), depth, why);
    case QJsonValue::Object: return appendObject(out, v.toObject(), depth, why);
    case QJsonValue::Double: {
        // Whole numbers that fit 64 bits are kept exactly as integers by the parser.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong) {
            out.append(QByteArray::number(var.toLongLong()));
            return true;
        }
        if (appendDouble(out, v.toDouble())) return true;
        *why = QStringLiteral("unsupported number value");
        return false;
    }
    case QJsonValue::Undefined: break;
    }
    *why = QStringLiteral("unsupported value");
    return false;
}

}  // namespace

Result<std::optional<QJsonObject>> parseSettingsObject(const QByteArray& utf8) {
    if (trimmedJson(utf8) == "null") return std::optional<QJsonObject>{};
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &err);
    if (err.error != QJsonParseError::NoError) {
        if (trimmedJson(utf8).isEmpty()) return Error(QStringLiteral("no JSON value in the text"));
        return Error(QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset));
    }
    if (!doc.isObject())
        return Error(QStringLiteral("expected a JSON object, found %1").arg(QLatin1String(kindOf(doc))));
    return std::optional<QJsonObject>(doc.object());
}

Result<QByteArray> encodeSettings(const QJsonObject& object) {
    QByteArray out;
    QString why;
    if (!appendObject(out, object, 0, &why)) return Error(why);
    return out;
}

}  // namespace quorvane::settings
