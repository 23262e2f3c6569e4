// Which service addresses are asked, the check's address below them, and which redirects are
// followed: pure rules, no network.
#include "updatecheck/service_address.h"
#include "updatecheck/update_info.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace quorvane;
using namespace quorvane::updatecheck;

TEST(BaseAddress, AcceptsHttpsAndLoopbackHttpOriginsOnly) {
    const struct {
        const char* origin;
        const char* base;  // nullptr: refused
    } cases[] = {
        {"https://updates.quorvane.app", "https://updates.quorvane.app"},
        {"https://updates.quorvane.app/", "https://updates.quorvane.app"},
        {"https://updates.quorvane.app:8443", "https://updates.quorvane.app:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.1.2.3", "http://127.1.2.3"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://localhost:9000", "http://localhost:9000"},
        {"http://updates.quorvane.app", nullptr},
        {"http://10.0.0.1", nullptr},
        {"http://127.0.0.1.evil.example", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https://updates.quorvane.app/api", nullptr},
        {"https://updates.quorvane.app?x=1", nullptr},
        {"https://user:secret@updates.quorvane.app", nullptr},
        {"updates.quorvane.app", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const Result<QUrl> base = baseAddress(QString::fromLatin1(c.origin));
        if (c.base) {
            ASSERT_TRUE(base.ok()) << c.origin << ": " << base.error().text().toStdString();
            EXPECT_EQ(base->toString().toStdString(), c.base) << c.origin;
        } else {
            EXPECT_FALSE(base.ok()) << c.origin << " accepted as " << base->toString().toStdString();
        }
    }
}

TEST(CheckAddressQuery, HasBothKeysInOrderWithEncodedValues) {
    const struct {
        const char* product;
        const char* version;
        const char* address;
    } cases[] = {
        {"quorvane", "1.0.1", "https://u.example/api/v1/update/check?product=quorvane&version=1.0.1"},
        {"a b&c=d", "1.0 β+#", "https://u.example/api/v1/update/check?product=a%20b%26c%3Dd&version=1.0%20%CE%B2%2B%23"},
    };
    for (const auto& c : cases) {
        const QUrl url = checkAddress(QUrl(QStringLiteral("https://u.example")), QString::fromUtf8(c.product), QString::fromUtf8(c.version));
        EXPECT_EQ(QString::fromLatin1(url.toEncoded()).toStdString(), c.address);
    }
}

TEST(Redirects, NeverLeaveHttpsNorLoopbackHttp) {
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"https://a.example/x", "https://b.example/y", true},
        {"https://a.example/x", "http://a.example/y", false},
        {"https://a.example/x", "http://127.0.0.1/y", false},
        {"http://127.0.0.1/x", "http://127.0.0.1:81/y", true},
        {"http://127.0.0.1/x", "https://b.example/y", true},
        {"http://127.0.0.1/x", "http://b.example/y", false},
        {"http://127.0.0.1/x", "ftp://127.0.0.1/y", false},
        {"http://127.0.0.1/x", "file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redirectAllowed(QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to))), c.allowed)
            << c.from << " -> " << c.to;
}

// The record always crosses to the page with its four keys.
TEST(UpdateInfoJson, HasAllFourKeys) {
    UpdateInfo info;
    EXPECT_EQ(QJsonDocument(info.toJson()).toJson(QJsonDocument::Compact).toStdString(),
              R"({"changelog":"","download_url":"","latest_version":"","newer":false})");
    info = UpdateInfo{true, QStringLiteral("2.0"), QStringLiteral("a\nb"), QStringLiteral("https://d")};
    EXPECT_EQ(QJsonDocument(info.toJson()).toJson(QJsonDocument::Compact).toStdString(),
              R"({"changelog":"a\nb","download_url":"https://d","latest_version":"2.0","newer":true})");
}

TEST(DecodeUpdateInfo, ReadsOnlyTheFirstValue) {
    const struct {
        const char* body;
        const char* want;  // JSON, or the error text
    } cases[] = {
        {"null", R"({"changelog":"","download_url":"","latest_version":"","newer":false})"},
        {"  \n{\"newer\":true} {", R"({"changelog":"","download_url":"","latest_version":"","newer":true})"},
        {"{\"newer\":null,\"changelog\":null}", R"({"changelog":"","download_url":"","latest_version":"","newer":false})"},
        {"   ", "unexpected end of input"},
        {"nu", "unexpected end of input"},
        {"{\"newer\":true,", "unexpected end of input"},
        {"{\"latest_version\":\"1.", "unexpected end of input"},
        {R"({"changelog":"}{ \"} ]"} {)", R"({"changelog":"}{ \"} ]","download_url":"","latest_version":"","newer":false})"},
        {R"({"newer":x, "latest_version":"a long enough value"})", "illegal number at byte 9"},
        {"\"text\"", "the answer is not a JSON object"},
        {"{\"latest_version\":2}", "\"latest_version\" is not text"},
    };
    for (const auto& c : cases) {
        const Result<UpdateInfo> r = updatecheck::decodeUpdateInfo(QByteArray(c.body), false);
        const std::string got = r.ok() ? QJsonDocument(r->toJson()).toJson(QJsonDocument::Compact).toStdString()
                                       : r.error().text().toStdString();
        EXPECT_EQ(got, c.want) << c.body;
    }
}

}  // namespace
