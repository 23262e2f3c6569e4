// What the page may load as its document, which requester counts as the page, and which
// addresses the page may reach at all.
#include "shell/page_guard.h"
#include "shell/page_scheme.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One line of the tables in the first three tests. The address stays plain text because the loops
// both parse it into a QUrl and print it when the expectation fails, so a failure names its row.
struct Row {
    const char* url;
    bool allowed;
};

// The match is on scheme, host and exact path: a fragment or query still leaves it the same
// document, while "/" is refused even though the scheme handler serves index.html for it. A port
// or user name in front of the right host also makes it a different address.
TEST(PageGuard, OnlyThePageItselfIsItsDocument) {
    const Row rows[] = {
        {"quorvane://app/index.html", true},
        {"quorvane://app/index.html#settings", true},
        {"quorvane://app/index.html?x=1", true},
        {"quorvane://app/", false},
        {"quorvane://app/assets/index.js", false},
        {"quorvane://app/__bridge/abc", false},
        {"quorvane://other/index.html", false},
        {"quorvane://app:8080/index.html", false},
        {"quorvane://user@app/index.html", false},
        {"about:blank", false},
        {"about:srcdoc", false},
        {"data:text/html,<p>x</p>", false},
        {"file:///etc/passwd", false},
        {"https://example.com/index.html", false},
        {"", false},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
    for (const Row& r : rows) EXPECT_EQ(isPageDocument(QUrl(QString::fromUtf8(r.url))), r.allowed) << r.url;
}

// An origin has no path, so the bare host and the host with "/" both count. "null" is what
// browsers send as the origin of a sandboxed frame; it parses as a QUrl without scheme or host and
// must not pass.
TEST(PageGuard, OnlyThePageOriginIsThePage) {
    const Row rows[] = {
        {"quorvane://app", true},
        {"quorvane://app/", true},
        {"null", false},
        {"", false},
        {"quorvane://other", false},
        {"quorvane://app:1", false},
        {"http://127.0.0.1:8000", false},
        {"https://example.com", false},
        {"file://", false},
        {"about:blank", false},
    };
    for (const Row& r : rows) EXPECT_EQ(isPageOrigin(QUrl(QString::fromUtf8(r.url))), r.allowed) << r.url;
}

TEST(PageGuard, ThePageReachesOnlyItsSchemeAndTheLoopbackEndpoint) {
    constexpr quint16 endpoint = 41234;
    const Row rows[] = {
        {"quorvane://app/index.html", true},
        {"quorvane://app/__bridge/token", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"blob:quorvane://app/0b6c1e02-6f0e-4cf5-9a57-5d1d5e0c1a4e", true},
        {"ws://127.0.0.1:41234/upload/token", true},
        // The endpoint speaks WebSocket only.
        {"http://127.0.0.1:41234/upload/token", false},
        // Other services on the machine's loopback.
        {"http://127.0.0.1:41235/upload/token", false},
        {"ws://127.0.0.1:631/", false},
        {"http://127.0.0.1/", false},
        {"http://127.0.0.1:80/", false},
        {"quorvane://other/index.html", false},
        {"file:///etc/passwd", false},
        {"https://example.com/logo.png", false},
        {"http://example.com/", false},
        {"http://localhost:41234/upload/token", false},
        {"http://127.0.0.2:41234/", false},
        {"http://[::1]:41234/", false},
        {"http://user:pw@127.0.0.1:41234/", false},
        {"https://127.0.0.1:41234/", false},
        {"wss://example.com/", false},
        {"ftp://127.0.0.1:41234/", false},
        {"chrome://settings", false},
        {"", false},
    };
    for (const Row& r : rows) EXPECT_EQ(isAllowedPageRequest(QUrl(QString::fromUtf8(r.url)), endpoint), r.allowed) << r.url;
}

// Port 0 stands for an endpoint that is not listening. The ws address here has the scheme, host
// and port that pass when 41234 is given, so its refusal depends on the 0.
TEST(PageGuard, NoLoopbackPortWhileTheEndpointDoesNotListen) {
    for (const char* url : {"http://127.0.0.1:41234/upload/token", "ws://127.0.0.1:41234/", "http://127.0.0.1/"})
        EXPECT_FALSE(isAllowedPageRequest(QUrl(QString::fromUtf8(url)), 0)) << url;
    // The page's own scheme does not depend on the endpoint, so the page still loads without it.
    EXPECT_TRUE(isAllowedPageRequest(QUrl(QStringLiteral("quorvane://app/index.html")), 0));
}

// The served document's policy names the endpoint's one port; the bundle's own allows no
// loopback address at all.
TEST(PageScheme, TheDocumentsPolicyNamesTheEndpointsPortOnly) {
    // connect-src sits between two other directives, so the test shows that the address lands
    // before its semicolon and that the 'self' of img-src is left alone.
    const QByteArray document =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; connect-src 'self'; img-src 'self'\" />";
    EXPECT_EQ(withUploadEndpoint(document, 41234).toStdString(),
              "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; connect-src 'self' "
              "ws://127.0.0.1:41234; img-src 'self'\" />");
    EXPECT_EQ(withUploadEndpoint(document, 0), document) << "no endpoint: nothing on loopback";
    // Without a policy to extend, the document comes back unchanged even when a port is given.
    EXPECT_EQ(withUploadEndpoint("<p>no policy</p>", 41234), QByteArray("<p>no policy</p>"));
}

TEST(PageScheme, TheBundlesDocumentReachesNoLoopbackPortOfItsOwn) {
    // The macro must expand to a string literal, since it is joined to "/index.html" at compile
    // time.
    QFile index(QStringLiteral(QUORVANE_PAGE_SOURCE "/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly)) << index.fileName().toStdString();
    const QByteArray document = index.readAll();
    EXPECT_FALSE(document.contains("127.0.0.1")) << "only the served document names the endpoint";
    // Ties the real index.html to the form withUploadEndpoint extends. Rewording its connect-src,
    // or adding another source after 'self', fails here, where the sample policy of the test above
    // would still pass.
    EXPECT_TRUE(withUploadEndpoint(document, 5000).contains("connect-src 'self' ws://127.0.0.1:5000;"));
}

// What the page's scheme serves for a request: bundle files by their path, parked results by
// their token to the page only, and nothing for other methods, hosts or climbing paths.
TEST(PageScheme, RoutesRequestsToFilesParkedResultsOrRefusal) {
    using K = PageRoute::Kind;
    // The initiator is the origin that asks; an empty one stands for a request without any. The
    // target is the bundle path for a file, the bare token for a parked result, and empty for a
    // refusal.
    struct Case {
        const char* url;
        const char* method;
        const char* initiator;
        K kind;
        const char* target;
    };
    // A file is served even without an initiator, but a parked result needs the page's origin.
    // Methods compare by case, so "get" is refused. In the climbing paths %2e is a dot, %2f a
    // slash and %5c a backslash: "assets%2f..%2f..%2fx" reads as "assets/../../x" and must be
    // refused in its encoded form too.
    const Case cases[] = {
        {"quorvane://app/index.html", "GET", "quorvane://app", K::File, "/index.html"},
        {"quorvane://app/", "GET", "quorvane://app", K::File, "/index.html"},
        {"quorvane://app", "GET", "", K::File, "/index.html"},
        {"quorvane://app/assets/index.js?v=2#top", "GET", "quorvane://app", K::File, "/assets/index.js"},
        {"quorvane://app/__bridge/t0k3n", "GET", "quorvane://app", K::Parked, "t0k3n"},
        {"quorvane://app/__bridge/t0k3n", "GET", "quorvane://app/", K::Parked, "t0k3n"},
        // Parked results stay for the page: sandboxed frames and other origins are refused.
        {"quorvane://app/__bridge/t0k3n", "GET", "null", K::Refused, ""},
        {"quorvane://app/__bridge/t0k3n", "GET", "quorvane://other", K::Refused, ""},
        {"quorvane://app/__bridge/t0k3n", "GET", "", K::Refused, ""},
        {"quorvane://app/index.html", "POST", "quorvane://app", K::Refused, ""},
        {"quorvane://app/index.html", "get", "quorvane://app", K::Refused, ""},
        {"quorvane://other/index.html", "GET", "quorvane://app", K::Refused, ""},
        {"quorvane://app/../etc/passwd", "GET", "quorvane://app", K::Refused, ""},
        {"quorvane://app/%2e%2e/%2e%2e/etc/passwd", "GET", "quorvane://app", K::Refused, ""},
        {"quorvane://app/assets%2f..%2f..%2fx", "GET", "quorvane://app", K::Refused, ""},
        {"quorvane://app/a%5c..%5cb", "GET", "quorvane://app", K::Refused, ""},
    };
    for (const Case& c : cases) {
        const PageRoute route = routePageRequest(QUrl(QString::fromUtf8(c.url)), c.method, QUrl(QString::fromUtf8(c.initiator)));
        EXPECT_EQ(route.kind, c.kind) << c.url << " " << c.method << " from " << c.initiator;
        // Checked for refusals as well, so a refused route must not carry a leftover path or
        // token.
        EXPECT_EQ(route.target.toStdString(), c.target) << c.url;
    }
}

}  // namespace
}  // namespace quorvane
