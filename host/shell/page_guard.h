#pragma once
// What the page may load and reach. The page is the program's own bundle: it stays on its
// one document, talks to the host only from its own origin, and reaches nothing outside its
// scheme but the host's loopback endpoint (large call arguments). These rules back up the
// page's content security policy (index.html), which the engine applies first.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace quorvane {

// Any address on the page's own host (quorvane://app/...).
bool isPageAddress(const QUrl& url);

// The page's one document (quorvane://app/index.html, with any query or fragment). The view
// loads nothing else as its main document.
bool isPageDocument(const QUrl& url);

// Whether a request was made by the page's own origin (quorvane://app), as the engine
// reports its initiator. Sandboxed frames (an opaque origin) and other origins are not.
bool isPageOrigin(const QUrl& initiator);

// Whether the page may request this address at all: its own scheme, data and blob addresses
// it made itself, and a WebSocket to 127.0.0.1 at `endpointPort` (the host's upload endpoint; 0
// while it does not listen). Everything else, a local file, another host or any other
// loopback port (a printer queue, a development server, a database console), is refused.
bool isAllowedPageRequest(const QUrl& url, quint16 endpointPort);

// Refuses, for every page of a profile, each request isAllowedPageRequest refuses.
class PageRequestGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // `endpointPort` answers the upload endpoint's port as it is now (0: not listening).
    PageRequestGuard(std::function<quint16()> endpointPort, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::function<quint16()> endpointPort_;
};

}  // namespace quorvane
