// What the page may load as its document, which requester counts as the page, and which
// addresses the page may reach at all.
#include "shell/page_guard.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct Row {
    const char* url;
    bool allowed;
};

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
    for (const Row& r : rows) EXPECT_EQ(isPageDocument(QUrl(QString::fromUtf8(r.url))), r.allowed) << r.url;
}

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
    const Row rows[] = {
        {"quorvane://app/index.html", true},
        {"quorvane://app/__bridge/token", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"blob:quorvane://app/0b6c1e02-6f0e-4cf5-9a57-5d1d5e0c1a4e", true},
        {"http://127.0.0.1:41234/upload/token", true},
        {"ws://127.0.0.1:41234/upload/token", true},
        {"quorvane://other/index.html", false},
        {"file:///etc/passwd", false},
        {"https://example.com/logo.png", false},
        {"http://example.com/", false},
        {"http://localhost:41234/upload/token", false},
        {"http://127.0.0.2:41234/", false},
        {"http://user:pw@127.0.0.1:41234/", false},
        {"https://127.0.0.1:41234/", false},
        {"wss://example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"chrome://settings", false},
        {"", false},
    };
    for (const Row& r : rows) EXPECT_EQ(isAllowedPageRequest(QUrl(QString::fromUtf8(r.url))), r.allowed) << r.url;
}

}  // namespace
}  // namespace quorvane
