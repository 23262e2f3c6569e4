// Requests to the page's scheme and addresses the page asks for. Whatever the address, a
// request is served only for GET on the page's host, a file only from inside the bundle's
// folder, and a parked result only to the page's own origin. The guard's answers agree with
// each other: the page's document and origin are page addresses, and the document may load.
#include "fuzz_check.h"
#include "bridge/bridge.h"
#include "shell/page_guard.h"
#include "shell/page_scheme.h"

#include <QDir>

using namespace quorvane;

namespace {

const QByteArray kMethods[] = {"GET", "POST", "HEAD", "get"};

void checkRoute(const QUrl& url, const QByteArray& method, const QUrl& initiator) {
    const PageRoute route = routePageRequest(url, method, initiator);
    const QString detail = url.toString() + QStringLiteral(" from ") + initiator.toString() + u' ' + QString::fromLatin1(method);
    if (route.kind == PageRoute::Kind::Refused) return;
    FUZZ_CHECK(url.host() == QLatin1String(kPageHost) && method == "GET", detail);
    if (route.kind == PageRoute::Kind::Parked) {
        FUZZ_CHECK(isPageOrigin(initiator), detail);
        FUZZ_CHECK(url.path() == QLatin1String(Bridge::kParkedPath) + route.target, detail);
        return;
    }
    const QString root = QStringLiteral(":/page");
    const QString served = QDir::cleanPath(root + route.target);
    FUZZ_CHECK(route.target.startsWith(u'/'), detail);
    FUZZ_CHECK(served == root || served.startsWith(root + u'/'), detail + QStringLiteral(" -> ") + served);
    FUZZ_CHECK(!route.target.startsWith(QLatin1String(Bridge::kParkedPath)), detail);
}

// The endpoint's port in these checks.
constexpr quint16 kEndpointPort = 41234;

void checkGuard(const QUrl& url) {
    const QString detail = url.toString();
    if (isPageDocument(url)) FUZZ_CHECK(isPageAddress(url) && isAllowedPageRequest(url, kEndpointPort), detail);
    if (isPageOrigin(url)) FUZZ_CHECK(isPageAddress(url), detail);
    if (isAllowedPageRequest(url, kEndpointPort)) {
        const QString scheme = url.scheme();
        const bool endpoint = scheme == u"ws" && url.host() == u"127.0.0.1" &&
                              url.port() == kEndpointPort;
        FUZZ_CHECK(scheme == QLatin1String(kPageScheme) || scheme == u"data" || scheme == u"blob" || endpoint, detail);
        // Nothing on loopback while the endpoint does not listen.
        if (endpoint) FUZZ_CHECK(!isAllowedPageRequest(url, 0), detail);
    }
}

}  // namespace

// The first byte picks the method; the rest is the address, then a line break and the
// requester's origin (the page's own when there is no line break).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray& method = kMethods[data[0] % std::size(kMethods)];
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype newline = rest.indexOf('\n');
    const QUrl url(QString::fromUtf8(newline < 0 ? rest : rest.left(newline)));
    const QUrl initiator(newline < 0 ? QStringLiteral("quorvane://app") : QString::fromUtf8(rest.mid(newline + 1)));
    checkRoute(url, method, initiator);
    checkGuard(url);
    checkGuard(initiator);
    return 0;
}
