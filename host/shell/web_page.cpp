#include "shell/web_page.h"

#include "shell/page_scheme.h"

namespace quorvane {

bool WebPage::isOwnAddress(const QUrl& url) {
    return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Only the embedded bundle may ever hold the channel to the host.
    return isOwnAddress(url);
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace quorvane
