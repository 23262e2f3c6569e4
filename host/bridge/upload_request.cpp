/*
 * Checks the head of an upload request and extracts what the receiver needs: the token, the body's
 * length or WebSocket key, and where the head ends. Nothing is kept between calls, so the caller
 * passes everything received so far each time. Parsing works on views into that buffer, and what
 * is returned is copied out of it. Once a well-formed token has been read from the request line,
 * later refusals carry it too, so that the receiver can use up its slot.
 */
#include "bridge/upload_request.h"

#include "bridge/upload_websocket.h"

#include <QList>

namespace quorvane {

namespace {

HeadParse refused(int status, const char* reason, QByteArrayView token = {}) {
    HeadParse p;
    p.state = HeadParse::State::Refused;
    p.refusal = {status, reason};
    // Copied, because the view points into the caller's buffer, which the receiver clears when it
    // refuses.
    p.head.token = token.toByteArray();
    return p;
}

bool isDigits(QByteArrayView v) {
    if (v.isEmpty()) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t')) v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t')) v.chop(1);
    return v;
}

bool sameName(QByteArrayView a, const char* b) { return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0; }

// Whether a comma-separated header value lists `item` (any letter case).
bool listsItem(QByteArrayView value, const char* item) {
    // Compares whole items: for "keep-alive, Upgrade" the first fails, the rest becomes "
    // Upgrade", and trimming it gives a match.
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        if (sameName(trimmed(comma < 0 ? value : value.first(comma)), item)) return true;
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
    }
    return false;
}

HeadParse webSocketHead(QByteArrayView token, QByteArrayView connection, QByteArrayView version, int keys,
                        QByteArrayView key, int lengths, qsizetype headBytes) {
    // The receiver recognises a WebSocket opening by its non-empty key, so the key's shape is
    // checked before Ready is returned. A Content-Length header is refused whatever its value,
    // even 0, since the count is tested.
    const auto refuse = [&token](int status, const char* reason) { return refused(status, reason, token); };
    if (!listsItem(connection, "upgrade")) return refuse(400, "WebSocket opening without Connection: Upgrade");
    if (version != QByteArrayView("13")) return refuse(426, "unsupported WebSocket version");
    if (keys != 1 || !ws::isKeyShaped(key)) return refuse(400, "malformed Sec-WebSocket-Key");
    if (lengths != 0) return refuse(400, "a WebSocket opening carries no body");
    HeadParse p;
    p.state = HeadParse::State::Ready;
    p.head.token = token.toByteArray();
    p.head.webSocketKey = key.toByteArray();
    p.head.headBytes = headBytes;
    return p;
}

}  // namespace

bool isTokenShaped(QByteArrayView token) {
    // The letters must be lower case; a token written with A to F does not count as one.
    if (token.size() != 32) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

HeadParse parseUploadHead(QByteArrayView received, const UploadRules& rules) {
    const qsizetype end = received.indexOf(QByteArrayView("\r\n\r\n"));
    // Both an unfinished head and one that ends past the limit come in here. With a limit of 100,
    // a head of exactly 100 bytes passes, one of 101 is refused, and so are 100 bytes without an
    // end. Only a shorter unfinished head asks for more.
    if (end < 0 || end + 4 > rules.maxHeadBytes) {
        if (received.size() >= rules.maxHeadBytes) return refused(431, "request head too large");
        return {};
    }
    const QByteArrayView head = received.first(end);

    // Request line: METHOD SP PATH SP VERSION, nothing else.
    qsizetype lineEnd = head.indexOf(QByteArrayView("\r\n"));
    // A request without headers has no line break left in its head, so the request line is all of
    // it.
    if (lineEnd < 0) lineEnd = head.size();
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        QByteArrayView rest = head.first(lineEnd);
        // Splits at every single space, so a doubled one yields an empty part: "GET  /x HTTP/1.1"
        // gives four parts and is refused.
        for (qsizetype sp; (sp = rest.indexOf(' ')) >= 0; rest = rest.sliced(sp + 1)) out << rest.first(sp);
        out << rest;
        return out;
    }();
    if (parts.size() != 3) return refused(400, "malformed request line");
    // A token named by any request counts as presented, even by one refused further on.
    QByteArrayView token;
    if (parts[1].startsWith(rules.pathPrefix) && isTokenShaped(parts[1].sliced(rules.pathPrefix.size())))
        token = parts[1].sliced(rules.pathPrefix.size());
    const auto refuse = [&token](int status, const char* reason) { return refused(status, reason, token); };
    if (parts[2] != QByteArrayView("HTTP/1.1") && parts[2] != QByteArrayView("HTTP/1.0"))
        return refuse(505, "unsupported HTTP version");
    const bool post = parts[0] == QByteArrayView("POST");
    if (!post && parts[0] != QByteArrayView("GET")) return refuse(405, "method not allowed");

    // Headers: the ones that matter exactly once; framing other than Content-Length refused.
    int origins = 0, lengths = 0, keys = 0;
    QByteArrayView origin, length, upgrade, connection, version, key;
    QByteArrayView rest = lineEnd < head.size() ? head.sliced(lineEnd + 2) : QByteArrayView();
    while (!rest.isEmpty()) {
        qsizetype eol = rest.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView line = eol < 0 ? rest : rest.first(eol);
        rest = eol < 0 ? QByteArrayView() : rest.sliced(eol + 2);
        const qsizetype colon = line.indexOf(':');
        // A missing colon is caught first, so front() is not called on an empty line. A leading
        // space or tab would continue the previous header and is refused too. The name is not
        // trimmed: "Origin : x" does not count as an Origin.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t') return refuse(400, "malformed header");
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (sameName(name, "Origin")) {
            ++origins;
            origin = value;
        } else if (sameName(name, "Content-Length")) {
            ++lengths;
            length = value;
        } else if (sameName(name, "Transfer-Encoding")) {
            return refuse(400, "only a Content-Length body is accepted");
        } else if (sameName(name, "Upgrade")) {
            upgrade = value;
        } else if (sameName(name, "Connection")) {
            connection = value;
        } else if (sameName(name, "Sec-WebSocket-Version")) {
            version = value;
        } else if (sameName(name, "Sec-WebSocket-Key")) {
            ++keys;
            key = value;
        }
    }
    // A GET is only the opening of a WebSocket the body then comes through.
    if (!post && !sameName(upgrade, "websocket")) return refuse(405, "method not allowed");
    if (token.isEmpty()) return refuse(404, "unknown path");
    // The comparison is exact, including letter case, and a missing or repeated Origin is refused
    // as well.
    if (origins != 1 || origin != QByteArrayView(rules.origin)) return refuse(403, "wrong origin");
    if (!post) return webSocketHead(token, connection, version, keys, key, lengths, end + 4);

    if (lengths == 0) return refuse(411, "Content-Length missing");
    // Repeated lengths are refused even when they agree, and a sign such as in "+5" fails the
    // digit check.
    if (lengths > 1 || !isDigits(length)) return refuse(400, "malformed Content-Length");
    // Longer than 15 digits is already far past any limit; checked first so the number fits.
    if (length.size() > 15 || length.toLongLong() > rules.maxBodyBytes) return refuse(413, "body too large");

    HeadParse p;
    p.state = HeadParse::State::Ready;
    p.head.token = token.toByteArray();
    p.head.contentLength = length.toLongLong();
    // Counts the blank line too, so the receiver finds the first body byte at exactly this offset.
    p.head.headBytes = end + 4;
    return p;
}

}  // namespace quorvane
