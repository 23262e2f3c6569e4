/*
 * Decides which address the update check asks and which hops it may take from there. The origin
 * comes from the environment or the build, is reduced to a bare base address or refused with a
 * reason, and then gets the fixed path and the query. The client asks about each redirect target
 * separately, so the loopback limit on plain http holds along the whole chain.
 */
#include "updatecheck/service_address.h"

#include <QHostAddress>

namespace quorvane::updatecheck {
namespace {

bool loopbackHost(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isHttps(const QUrl& url) { return url.scheme() == QLatin1String("https"); }
bool isHttp(const QUrl& url) { return url.scheme() == QLatin1String("http"); }

}  // namespace

QString serviceOrigin() {
    const QString overridden = qEnvironmentVariable("QUORVANE_UPDATE_URL");
    return overridden.isEmpty() ? QStringLiteral(QUORVANE_UPDATE_SERVICE) : overridden;
}

Result<QUrl> baseAddress(const QString& origin) {
    const auto refuse = [&origin](const QString& why) {
        return Error(QStringLiteral("update service address \"%1\" refused: %2").arg(origin, why));
    };
    const QUrl url(origin, QUrl::StrictMode);
    if (origin.isEmpty() || !url.isValid() || url.host().isEmpty()) return refuse(QStringLiteral("not an address with a host"));
    if (!isHttps(url) && !isHttp(url)) return refuse(QStringLiteral("only https is accepted"));
    if (isHttp(url) && !loopbackHost(url)) return refuse(QStringLiteral("http is accepted only for this machine's loopback"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("an origin has no user, query or fragment"));
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return refuse(QStringLiteral("an origin has no path"));
    QUrl base = url;
    // Only an empty path or "/" gets this far; dropping it gives both spellings one base, with any
    // port kept.
    base.setPath(QString());
    return base;
}

QUrl checkAddress(const QUrl& base, const QString& product, const QString& version) {
    QUrl url = base;
    url.setPath(QStringLiteral("/api/v1/update/check"));
    // Keys in alphabetical order, values encoded by hand so no character is left to taste.
    const QByteArray query = "product=" + QUrl::toPercentEncoding(product) + "&version=" + QUrl::toPercentEncoding(version);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

bool redirectAllowed(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().isEmpty()) return false;
    if (isHttps(to)) return true;
    return isHttp(to) && isHttp(from) && loopbackHost(to);
}

}  // namespace quorvane::updatecheck
