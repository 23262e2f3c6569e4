/*
 * Judges addresses by exact comparison of their parts and refuses whatever no rule matches.
 * Documents and initiators must pass a stricter host check than the page's own requests, which
 * need only the scheme and host.
 */
#include "shell/page_guard.h"

#include "shell/page_scheme.h"

#include <QWebEngineUrlRequestInfo>

namespace quorvane {

bool isPageAddress(const QUrl& url) {
    return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost);
}

namespace {

// The page's host exactly: no port, no user.
bool isPageHost(const QUrl& url) { return isPageAddress(url) && url.port() == -1 && url.userInfo().isEmpty(); }

}  // namespace

bool isPageDocument(const QUrl& url) {
    return url.isValid() && isPageHost(url) && url.path() == QUrl(QString::fromLatin1(kPageUrl)).path();
}

bool isPageOrigin(const QUrl& initiator) {
    return initiator.isValid() && isPageHost(initiator) && (initiator.path().isEmpty() || initiator.path() == u"/");
}

bool isAllowedPageRequest(const QUrl& url, quint16 endpointPort) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(kPageScheme)) return isPageAddress(url);
    if (scheme == u"data" || scheme == u"blob") return true;
    // An address without a port gives -1 and never matches; the zero test stops an explicit ":0"
    // from matching while nothing listens.
    if (scheme == u"ws")
        return endpointPort != 0 && url.host() == u"127.0.0.1" && url.port() == int(endpointPort) &&
               url.userInfo().isEmpty();
    return false;
}

PageRequestGuard::PageRequestGuard(std::function<quint16()> endpointPort, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), endpointPort_(std::move(endpointPort)) {}

void PageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // The port is asked for on each request, so a later change takes effect at once; endpointPort_
    // must hold a callable.
    if (!isAllowedPageRequest(info.requestUrl(), endpointPort_())) info.block(true);
}

}  // namespace quorvane
