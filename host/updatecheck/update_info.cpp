#include "updatecheck/update_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <optional>

namespace quorvane {

QJsonObject UpdateInfo::toJson() const {
    return QJsonObject{
        {QStringLiteral("newer"), newer},
        {QStringLiteral("latest_version"), latestVersion},
        {QStringLiteral("changelog"), changelog},
        {QStringLiteral("download_url"), downloadUrl},
    };
}

namespace updatecheck {
namespace {

const QString kEndOfInput = QStringLiteral("unexpected end of input");

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the object or array at the start of `text` ends (one past its closing bracket), or -1
// when the text ends first. Only brackets and strings are followed; the parser checks the rest.
qsizetype valueEnd(const QByteArray& text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// The first JSON value of `body`: an object, an array or null (anything else is refused by
// every caller, so it is not told apart). Bytes after the value are never parsed.
Result<QJsonValue> firstValue(const QByteArray& body, bool cut) {
    const auto endError = [cut] {
        return Error(cut ? kEndOfInput + QStringLiteral(" (the answer was cut at 1 MiB)") : kEndOfInput);
    };
    qsizetype start = 0;
    while (start < body.size() && isSpace(body[start])) ++start;
    if (start == body.size()) return endError();

    const QByteArray rest = body.mid(start);
    if (rest.startsWith("null")) return QJsonValue(QJsonValue::Null);
    if (rest[0] != '{' && rest[0] != '[') {
        if (QByteArray("null").startsWith(rest)) return endError();
        return Error(QStringLiteral("the answer is not a JSON object"));
    }
    const qsizetype end = valueEnd(rest);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(end < 0 ? rest : rest.left(end), &error);
    if (error.error != QJsonParseError::NoError) {
        // Within the last few bytes (the longest word, "false") the text may just have
        // stopped in the middle of a word or a number.
        if (end < 0 && error.offset >= rest.size() - 5) return endError();
        if (end < 0 && (error.error == QJsonParseError::UnterminatedObject || error.error == QJsonParseError::UnterminatedArray ||
                        error.error == QJsonParseError::UnterminatedString))
            return endError();
        return Error(QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(start + error.offset));
    }
    if (end < 0) return endError();
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// `key` of `object` as text: missing or null leave it empty; another type fails.
std::optional<QString> textKey(const QJsonObject& object, const QString& key, QString& problem) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) return QString();
    if (v.isString()) return v.toString();
    problem = QStringLiteral("\"%1\" is not text").arg(key);
    return std::nullopt;
}

}  // namespace

Result<UpdateInfo> decodeUpdateInfo(const QByteArray& body, bool cut) {
    Result<QJsonValue> value = firstValue(body, cut);
    if (!value.ok()) return value.error();
    UpdateInfo info;
    if (value->isNull()) return info;
    if (!value->isObject()) return Error(QStringLiteral("the answer is not a JSON object"));
    const QJsonObject object = value->toObject();

    const QJsonValue newer = object.value(QStringLiteral("newer"));
    if (newer.isBool()) info.newer = newer.toBool();
    else if (!newer.isUndefined() && !newer.isNull()) return Error(QStringLiteral("\"newer\" is not true or false"));
    QString problem;
    const auto version = textKey(object, QStringLiteral("latest_version"), problem);
    const auto changelog = textKey(object, QStringLiteral("changelog"), problem);
    const auto download = textKey(object, QStringLiteral("download_url"), problem);
    if (!problem.isEmpty()) return Error(problem);
    info.latestVersion = *version;
    info.changelog = *changelog;
    info.downloadUrl = *download;
    return info;
}

Error serviceFailure(int status, const QByteArray& reason, const QByteArray& body) {
    QString statusLine = QString::number(status);
    if (!reason.isEmpty()) statusLine += QLatin1Char(' ') + QString::fromLatin1(reason);
    const Error plain(QStringLiteral("the update service answered ") + statusLine);

    Result<QJsonValue> value = firstValue(body, false);
    if (!value.ok() || !value->isObject()) return plain;
    const QJsonObject object = value->toObject();
    QString problem;
    const auto code = textKey(object, QStringLiteral("code"), problem);
    const auto message = textKey(object, QStringLiteral("error"), problem);
    (void)textKey(object, QStringLiteral("server_time"), problem);
    if (!problem.isEmpty() || code->isEmpty()) return plain;
    QString text = QStringLiteral("the update service refused: ") + *code;
    if (!message->isEmpty()) text += QStringLiteral(" (") + *message + QLatin1Char(')');
    return Error(text);
}

}  // namespace updatecheck
}  // namespace quorvane
