#include "shell/page_scheme.h"

#include "bridge/bridge.h"
#include "bridge/result_store.h"
#include "shell/page_guard.h"

#include <QBuffer>
#include <QIODevice>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <cstring>

namespace quorvane {

namespace {

/// Reads a parked result straight from the memory it was parked in, which it owns until the
/// request is done with it (the web engine reads it from its own thread; nothing changes it).
class BlockReader final : public QIODevice {
public:
    BlockReader(platform::BigBuffer block, QObject* parent) : QIODevice(parent), block_(std::move(block)) {}
    qint64 size() const override { return qint64(block_.size()); }
    bool isSequential() const override { return false; }

protected:
    // Copies no more than what is left after the current position: with 10 bytes held, position 8
    // and a request for 4, it copies 2. At the end it returns 0.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, size() - pos());
        if (n <= 0) return 0;
        std::memcpy(data, block_.data() + pos(), std::size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    platform::BigBuffer block_;
};

}  // namespace

void registerPageScheme() {
    QWebEngineUrlScheme scheme(kPageScheme);
    // Host syntax gives addresses a host but no port or user part, so the origin is just scheme
    // and host.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // No local access: the page reads no file of the machine, only what the host serves.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray mimeTypeFor(const QString& fileName) {
    static const std::pair<const char*, const char*> types[] = {
        {"html", "text/html"},       {"js", "text/javascript"},  {"mjs", "text/javascript"},
        {"css", "text/css"},         {"json", "application/json"}, {"svg", "image/svg+xml"},
        {"png", "image/png"},        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},      {"ico", "image/x-icon"},    {"gif", "image/gif"},
        {"woff2", "font/woff2"},     {"woff", "font/woff"},      {"ttf", "font/ttf"},
        {"txt", "text/plain"},       {"map", "application/json"},
    };
    // Only the part after the last dot counts, in any letter case: app.min.JS is looked up as js.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const auto& [e, type] : types)
        if (ext == QLatin1String(e)) return type;
    return "application/octet-stream";
}

PageSchemeHandler::PageSchemeHandler(ResultStore& store, QString resourceRoot, std::function<quint16()> endpointPort,
                                     QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), store_(store), root_(std::move(resourceRoot)),
      endpointPort_(std::move(endpointPort)) {}

QByteArray withUploadEndpoint(const QByteArray& document, quint16 port) {
    static const QByteArray directive = "connect-src 'self'";
    if (port == 0) return document;
    const qsizetype at = document.indexOf(directive);
    if (at < 0) return document;
    const QByteArray origin = "127.0.0.1:" + QByteArray::number(port);
    QByteArray out = document;
    out.insert(at + directive.size(), " ws://" + origin);
    return out;
}

PageRoute routePageRequest(const QUrl& url, const QByteArray& method, const QUrl& initiator) {
    // An empty route is a refusal, because Refused is the default kind.
    if (url.host() != QLatin1String(kPageHost) || method != "GET") return {};
    QString path = url.path();
    if (path.isEmpty() || path == QLatin1String("/")) path = QStringLiteral("/index.html");
    // The test is on the plain text, so a harmless name such as a..b.js is refused too.
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('\\'))) return {};
    if (path.startsWith(QLatin1String(Bridge::kParkedPath))) {
        // Results belong to the page; any other requester (a sandboxed frame, another
        // origin) is refused before the result is touched, so it stays for the page.
        if (!isPageOrigin(initiator)) return {};
        // The prefix is cut off, leaving only the token that the store is asked for.
        return {PageRoute::Kind::Parked, path.mid(qsizetype(qstrlen(Bridge::kParkedPath)))};
    }
    return {PageRoute::Kind::File, path};
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const PageRoute route = routePageRequest(job->requestUrl(), job->requestMethod(), job->initiator());
    if (route.kind == PageRoute::Kind::Refused) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (route.kind == PageRoute::Kind::Parked) {
        auto parked = store_.take(route.target);
        if (!parked) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* device = new BlockReader(std::move(parked->body), job);
        device->open(QIODevice::ReadOnly);
        job->reply(parked->mimeType, device);
        return;
    }
    const QString& path = route.target;
    QFile file(root_ + path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    // The endpoint's port is the system's choice of this run: only the served document can
    // name it, so the policy allows that one port and no other on the machine.
    buffer->setData(path == QLatin1String("/index.html") ? withUploadEndpoint(file.readAll(), endpointPort_())
                                                        : file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeTypeFor(path), buffer);
}

}  // namespace quorvane
