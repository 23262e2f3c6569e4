#include "bridge/upload_request.h"

#include <QList>

namespace quorvane {

namespace {

HeadParse refused(int status, const char* reason, QByteArrayView token = {}) {
    HeadParse p;
    p.state = HeadParse::State::Refused;
    p.refusal = {status, reason};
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

}  // namespace

bool isTokenShaped(QByteArrayView token) {
    if (token.size() != 32) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

HeadParse parseUploadHead(QByteArrayView received, const UploadRules& rules) {
    const qsizetype end = received.indexOf(QByteArrayView("\r\n\r\n"));
    if (end < 0 || end + 4 > rules.maxHeadBytes) {
        if (received.size() >= rules.maxHeadBytes) return refused(431, "request head too large");
        return {};
    }
    const QByteArrayView head = received.first(end);

    // Request line: METHOD SP PATH SP VERSION, nothing else.
    qsizetype lineEnd = head.indexOf(QByteArrayView("\r\n"));
    if (lineEnd < 0) lineEnd = head.size();
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        QByteArrayView rest = head.first(lineEnd);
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
    if (parts[0] != QByteArrayView("POST")) return refuse(405, "method not allowed");
    if (token.isEmpty()) return refuse(404, "unknown path");

    // Headers: the ones that matter exactly once; framing other than Content-Length refused.
    int origins = 0, lengths = 0;
    QByteArrayView origin, length;
    QByteArrayView rest = lineEnd < head.size() ? head.sliced(lineEnd + 2) : QByteArrayView();
    while (!rest.isEmpty()) {
        qsizetype eol = rest.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView line = eol < 0 ? rest : rest.first(eol);
        rest = eol < 0 ? QByteArrayView() : rest.sliced(eol + 2);
        const qsizetype colon = line.indexOf(':');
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
        }
    }
    if (origins != 1 || origin != QByteArrayView(rules.origin)) return refuse(403, "wrong origin");
    if (lengths == 0) return refuse(411, "Content-Length missing");
    if (lengths > 1 || !isDigits(length)) return refuse(400, "malformed Content-Length");
    // Longer than 15 digits is already far past any limit; checked first so the number fits.
    if (length.size() > 15 || length.toLongLong() > rules.maxBodyBytes) return refuse(413, "body too large");

    HeadParse p;
    p.state = HeadParse::State::Ready;
    p.head.token = token.toByteArray();
    p.head.contentLength = length.toLongLong();
    p.head.headBytes = end + 4;
    return p;
}

}  // namespace quorvane
