/*
 * Turns requests and answers into single lines of JSON and back, and file URIs into local paths
 * and back. Both decoders pass their line through objectOf, which bounds and parses it before any
 * member is looked at. The encoders write with the same key constants and kind table that the
 * decoders compare against, so the two directions stay in step. Nothing here changes shared state,
 * so the functions need no order of calls.
 */
#include "platform/instance_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

namespace quorvane::platform {
namespace {

const QString kRequestKey = QStringLiteral("request");
const QString kFilesKey = QStringLiteral("files");
const QString kTakenKey = QStringLiteral("taken");
const QString kRefusedKey = QStringLiteral("refused");

struct KindName {
    InstanceRequest::Kind kind;
    const char* name;
};
// Encoder and decoder both search this table. A kind without a row would be encoded with no
// "request" member, which the decoder refuses.
constexpr KindName kKindNames[] = {
    {InstanceRequest::Kind::Activate, "activate"},
    {InstanceRequest::Kind::Capture, "capture"},
    {InstanceRequest::Kind::Open, "open"},
};

// Text that came from outside, shortened for an error message.
QString quoted(const QString& text) {
    constexpr qsizetype kShown = 80;
    return QStringLiteral("\"%1\"").arg(text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text);
}

// An absolute path as the program can open it: no NUL (the system would cut the name
// there) and no broken UTF-16 (it would not survive the way back to UTF-8).
bool absolutePath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)) && QStringView(path).isValidUtf16();
}

// The system reads any run of leading slashes as one; a URI must not, for file://name/ names
// a host. Two slashes in front would make file URIs of a path that come back as another.
QString oneLeadingSlash(const QString& path) {
    // For "///tmp" this counts 3 and the result starts at index 2, giving "/tmp". A path with one
    // slash or none comes back unchanged.
    qsizetype slashes = 0;
    while (slashes < path.size() && path.at(slashes) == QLatin1Char('/')) ++slashes;
    return slashes <= 1 ? path : path.mid(slashes - 1);
}

// One line's JSON object: the line without its '\n', bounded.
Result<QJsonObject> objectOf(QByteArrayView line) {
    // Checked before the copy and the parse below, so an overlong line costs neither. The '\n'
    // still counts here.
    if (line.size() > kMaxInstanceLineBytes) return Error(QStringLiteral("message longer than %1 bytes").arg(kMaxInstanceLineBytes));
    if (line.endsWith('\n')) line.chop(1);
    // Only one '\n' was taken off, so a line ending in two is refused. The parser would not
    // object, since a newline between JSON tokens is plain whitespace.
    if (line.contains('\n')) return Error(QStringLiteral("more than one line"));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) return Error::wrap(QStringLiteral("not JSON"), parseError.errorString());
    if (!doc.isObject()) return Error(QStringLiteral("not a JSON object"));
    return doc.object();
}

}  // namespace

QByteArray encodeInstanceRequest(const InstanceRequest& request) {
    QJsonObject object;
    for (const KindName& k : kKindNames)
        if (k.kind == request.kind) object.insert(kRequestKey, QLatin1String(k.name));
    // Written for Open only, because the decoder refuses this member beside any other kind. The
    // list goes out unchecked: an empty one or a relative path is refused on the reading side.
    if (request.kind == InstanceRequest::Kind::Open) object.insert(kFilesKey, QJsonArray::fromStringList(request.files));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

Result<InstanceRequest> decodeInstanceRequest(QByteArrayView line) {
    Result<QJsonObject> read = objectOf(line);
    if (!read) return read.error();
    const QJsonObject& object = *read;
    // A member outside the protocol fails the whole request instead of being skipped, so a new
    // member needs a change here too.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != kRequestKey && it.key() != kFilesKey) return Error(QStringLiteral("unknown member ") + quoted(it.key()));

    const QJsonValue kindValue = object.value(kRequestKey);
    // A missing member reads as an undefined value, so this catches both an absent name and one
    // that is not text.
    if (!kindValue.isString()) return Error(QStringLiteral("no request named"));
    const QString kindName = kindValue.toString();
    InstanceRequest request;
    bool known = false;
    for (const KindName& k : kKindNames) {
        if (kindName == QLatin1String(k.name)) {
            request.kind = k.kind;
            known = true;
        }
    }
    if (!known) return Error(QStringLiteral("unknown request ") + quoted(kindName));

    const bool open = request.kind == InstanceRequest::Kind::Open;
    // Open must carry files and the other kinds must not, so an empty list beside "capture" is
    // refused as well.
    if (!object.contains(kFilesKey)) {
        if (open) return Error(QStringLiteral("open names no files"));
        return request;
    }
    if (!open) return Error(QStringLiteral("files belong to open only"));
    const QJsonValue filesValue = object.value(kFilesKey);
    if (!filesValue.isArray()) return Error(QStringLiteral("files is not a list"));
    const QJsonArray files = filesValue.toArray();
    if (files.isEmpty()) return Error(QStringLiteral("open names no files"));
    for (const QJsonValue& file : files) {
        if (!file.isString()) return Error(QStringLiteral("a file is not text"));
        const QString path = file.toString();
        // One bad path refuses the whole request; the paths already gathered are dropped with it.
        if (!absolutePath(path)) return Error(QStringLiteral("not an absolute path: ") + quoted(path));
        request.files.append(path);
    }
    return request;
}

QByteArray encodeInstanceAnswer(const Status& answer) {
    QJsonObject object;
    if (answer.ok())
        object.insert(kTakenKey, true);
    else
        object.insert(kRefusedKey, answer.error().text());
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

Status decodeInstanceAnswer(QByteArrayView line) {
    Result<QJsonObject> read = objectOf(line);
    if (!read) return Error::wrap(QStringLiteral("unreadable answer"), read.error());
    const QJsonObject& object = *read;
    // The size check makes the two answers exclude each other: an object holding both members
    // matches neither branch, and {"taken":false} is unreadable too.
    if (object.size() == 1 && object.value(kTakenKey) == QJsonValue(true)) return {};
    if (object.size() == 1 && object.value(kRefusedKey).isString()) {
        const QString why = object.value(kRefusedKey).toString();
        return Error(why.isEmpty() ? QStringLiteral("refused, giving no reason") : why);
    }
    return Error(QStringLiteral("unreadable answer: neither taken nor refused"));
}

Result<QStringList> localPathsOfUris(const QStringList& uris) {
    QStringList paths;
    paths.reserve(uris.size());
    for (const QString& uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        // A host other than this machine's would be a file somewhere else (file://server/share).
        const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        const QString path = url.path(QUrl::FullyDecoded);
        // A '?' or '#' in a file's name has to arrive as %3F or %23. Written bare, it starts a
        // query or fragment, and the URI is refused rather than opened under a shortened name.
        if (!url.isValid() || url.scheme() != QLatin1String("file") || !here || url.hasQuery() || url.hasFragment() ||
            !url.userInfo().isEmpty() || url.port() != -1 || !absolutePath(path))
            return Error(QStringLiteral("not a local file: ") + quoted(uri));
        paths.append(oneLeadingSlash(path));
    }
    return paths;
}

QStringList urisOfLocalPaths(const QStringList& paths) {
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& path : paths) uris.append(QUrl::fromLocalFile(oneLeadingSlash(path)).toString(QUrl::FullyEncoded));
    return uris;
}

}  // namespace quorvane::platform
