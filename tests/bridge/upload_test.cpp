// Arguments sent out of band: the request reader, the slots, the loopback endpoint and the
// bridge swapping placeholders back for what arrived.
#include "bridge/bridge.h"
#include "bridge/dispatcher.h"
#include "bridge/result_store.h"
#include "bridge/upload_receiver.h"
#include "bridge/upload_request.h"
#include "bridge/upload_server.h"
#include "bridge/upload_slots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

const QByteArray kOrigin = "quorvane://app";

UploadRules rules() {
    UploadRules r;
    r.origin = kOrigin;
    r.maxHeadBytes = 1024;
    r.maxBodyBytes = 1000;
    return r;
}

// A request as Chromium sends it (headers in its order), with parts replaceable per case.
QByteArray request(const QByteArray& token, const QByteArray& body, const QByteArray& method = "POST",
                   const QByteArray& path = "/__upload/", const QByteArray& origin = kOrigin,
                   QByteArray length = {}, const QByteArray& extra = {}) {
    if (length.isNull()) length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    QByteArray out = method + " " + path + token + " HTTP/1.1\r\nHost: 127.0.0.1:40000\r\nConnection: keep-alive\r\n" +
                     length + "Accept: */*\r\n";
    if (!origin.isNull()) out += "Origin: " + origin + "\r\n";
    out += "Sec-Fetch-Mode: cors\r\n" + extra + "\r\n" + body;
    return out;
}

// Feeds `bytes` in pieces of `step` (0: all at once).
UploadReceiver::State feedAll(UploadReceiver& r, const QByteArray& bytes, qsizetype step) {
    if (step <= 0) return r.feed(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        r.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    return r.state();
}

}  // namespace

// Every way a request can be wrong is refused with its status, the slot it named (if any) is
// used up whatever was wrong, and nothing is stored; the one good form delivers its body, however it is split.
TEST(UploadRequest, ReadsOnlyTheGrantedRequest) {
    struct Row {
        const char* label;
        int status;  // 0: accepted
        bool spends;  // the request names the granted token, which is then used up
        std::function<QByteArray(const QByteArray& token, const QByteArray& usedToken)> make;
    };
    const QByteArray body = QByteArray("\x00\x01\xfe\xff", 4).repeated(25);  // 100 bytes, NULs included
    const QByteArray unknown(32, 'a');
    const std::vector<Row> rows = {
        {"good", 0, true, [&](auto& t, auto&) { return request(t, body); }},
        {"header names in any case", 0, true,
         [&](auto& t, auto&) { return request(t, body).replace("Origin:", "origin:").replace("Content-Length:", "content-length:"); }},
        {"wrong method", 405, true, [&](auto& t, auto&) { return request(t, body, "PUT"); }},
        {"GET", 405, true, [&](auto& t, auto&) { return request(t, {}, "GET"); }},
        {"wrong path", 404, false, [&](auto& t, auto&) { return request(t, body, "POST", "/__bridge/"); }},
        {"path with more after the token", 404, false, [&](auto& t, auto&) { return request(t + "/x", body); }},
        {"unknown token", 404, false, [&](auto&, auto&) { return request(unknown, body); }},
        {"token of the wrong shape", 404, false, [&](auto& t, auto&) { return request(t.toUpper(), body); }},
        {"used token", 404, false, [&](auto&, auto& used) { return request(used, body); }},
        {"wrong origin", 403, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", "http://evil.example"); }},
        {"null origin", 403, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", "null"); }},
        {"no origin", 403, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", QByteArray()); }},
        {"two origins", 403, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, {}, "Origin: " + kOrigin + "\r\n"); }},
        {"Content-Length missing", 411, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, ""); }},
        {"Content-Length too large", 413, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, "Content-Length: 1001\r\n"); }},
        {"Content-Length huge", 413, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, "Content-Length: 99999999999999999999999\r\n"); }},
        {"Content-Length not the granted size", 400, true, [&](auto& t, auto&) { return request(t, body + "x"); }},
        {"Content-Length not a number", 400, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, "Content-Length: +100\r\n"); }},
        {"two Content-Lengths", 400, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, {}, "Content-Length: 100\r\n"); }},
        {"chunked", 400, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, {}, "Transfer-Encoding: chunked\r\n"); }},
        {"more bytes than announced", 400, true,
         [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, "Content-Length: 100\r\n") + "GET / HTTP/1.1\r\n"; }},
        {"oversized headers", 431, false, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, {}, "X-Pad: " + QByteArray(1100, 'p') + "\r\n"); }},
        {"endless header without blank line", 431, false, [&](auto& t, auto&) { return "POST /__upload/" + t + " HTTP/1.1\r\nX: " + QByteArray(2000, 'p'); }},
        {"folded header", 400, true, [&](auto& t, auto&) { return request(t, body, "POST", "/__upload/", kOrigin, {}, "X-A: 1\r\n  2\r\n"); }},
        {"bad version", 505, true, [&](auto& t, auto&) { return request(t, body).replace("HTTP/1.1", "HTTP/2.0"); }},
    };
    // Whole, in two pieces cut inside the head, and a byte at a time.
    for (qsizetype step : {qsizetype(0), qsizetype(40), qsizetype(1)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.label << ", pieces of " << step);
            UploadSlots pending;
            const QByteArray used = pending.grant(body.size(), UploadKind::Binary)->toLatin1();
            ASSERT_TRUE(pending.claim(used));
            const QString token = *pending.grant(body.size(), UploadKind::Binary);
            const UploadRules r = rules();
            UploadReceiver receiver(pending, r);
            const auto state = feedAll(receiver, row.make(token.toLatin1(), used), step);
            if (row.status == 0) {
                ASSERT_EQ(state, UploadReceiver::State::Done);
                auto arrived = pending.take(token);
                ASSERT_TRUE(arrived.has_value());
                EXPECT_EQ(arrived->bytes, body);
                EXPECT_EQ(arrived->kind, UploadKind::Binary);
            } else {
                ASSERT_EQ(state, UploadReceiver::State::Refused);
                EXPECT_EQ(receiver.refusal().status, row.status);
                EXPECT_EQ(pending.size(), row.spends ? 1u : 2u) << "a token named by a request is used up";
                EXPECT_FALSE(pending.take(token).has_value()) << "nothing may arrive through a refused request";
            }
        }
    }
}

TEST(UploadRequest, ATokenPresentedOnceIsUsedUpWhateverFollows) {
    UploadSlots pending;
    const UploadRules r = rules();
    const QByteArray token = pending.grant(4, UploadKind::Binary)->toLatin1();
    {
        // Right token, wrong size: refused, and the token is gone with it.
        UploadReceiver first(pending, r);
        EXPECT_EQ(first.feed(request(token, "abcde")), UploadReceiver::State::Refused);
    }
    UploadReceiver second(pending, r);
    EXPECT_EQ(second.feed(request(token, "abcd")), UploadReceiver::State::Refused);
    EXPECT_EQ(second.refusal().status, 404);
    EXPECT_EQ(pending.size(), 0u);
}

TEST(UploadRequest, AConnectionThatEndsEarlyLeavesNothing) {
    UploadSlots pending;
    const UploadRules r = rules();
    const QByteArray token = pending.grant(100, UploadKind::Binary)->toLatin1();
    {
        UploadReceiver receiver(pending, r);
        EXPECT_EQ(receiver.feed(request(token, QByteArray(100, 'z')).chopped(10)), UploadReceiver::State::Reading);
    }  // cut off
    EXPECT_EQ(pending.size(), 0u);
}

TEST(UploadSlots, OneUseExpiryAndClear) {
    UploadSlots pending(20s);
    auto now = UploadSlots::Clock::now();
    pending.setClock([&] { return now; });

    // Granted, claimed, filled, taken once.
    const QString a = *pending.grant(3, UploadKind::Text);
    EXPECT_EQ(a.size(), 32);
    EXPECT_FALSE(pending.take(a).has_value()) << "nothing arrived yet";
    EXPECT_FALSE(pending.claim(a.toLatin1())) << "a slot named by a call is gone";
    const QString b = *pending.grant(3, UploadKind::Text);
    EXPECT_NE(a, b);
    EXPECT_EQ(pending.claim(b.toLatin1()), std::optional<qint64>(3));
    EXPECT_FALSE(pending.claim(b.toLatin1())) << "a token is presented once";
    EXPECT_FALSE(pending.fill(b.toLatin1(), "toolong")) << "only the granted size arrives";
    EXPECT_TRUE(pending.fill(b.toLatin1(), "abc"));
    auto got = pending.take(b);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "abc");
    EXPECT_EQ(got->kind, UploadKind::Text);
    EXPECT_FALSE(pending.take(b).has_value());

    // Unused or arrived-but-never-called pending expire; the expiry says when to look again.
    const QString unused = *pending.grant(1, UploadKind::Binary);
    now += 10s;
    const QString arrived = *pending.grant(1, UploadKind::Binary);
    ASSERT_TRUE(pending.claim(arrived.toLatin1()));
    ASSERT_TRUE(pending.fill(arrived.toLatin1(), "x"));
    auto next = pending.expire();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next, 10002ms);
    EXPECT_GE(*next, 9999ms);
    now += 15s;  // unused is 25 s old, arrived 15 s
    EXPECT_FALSE(pending.claim(unused.toLatin1()));
    EXPECT_EQ(pending.size(), 1u);
    now += 10s;
    EXPECT_FALSE(pending.expire().has_value()) << "no slot left: no clock needed";
    EXPECT_FALSE(pending.take(arrived).has_value());

    // A reload drops everything.
    pending.grant(1, UploadKind::Binary);
    pending.clear();
    EXPECT_EQ(pending.size(), 0u);
}

TEST(UploadSlots, AreBoundedInNumber) {
    UploadSlots pending(20s, 2);
    EXPECT_TRUE(pending.grant(1, UploadKind::Binary));
    EXPECT_TRUE(pending.grant(1, UploadKind::Binary));
    EXPECT_FALSE(pending.grant(1, UploadKind::Binary));
}

namespace {

// Runs the event loop until `done` or `ms` passed.
template <typename F>
bool spinUntil(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Sends `bytes` to the endpoint over a real loopback connection; the response's bytes.
QByteArray exchange(const QUrl& address, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(address.host(), quint16(address.port()));
    if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return "no connection";
    socket.write(bytes);
    QByteArray answer;
    spinUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    answer += socket.readAll();
    return answer;
}

struct Ran {
    std::atomic<int> calls{0};
    QByteArray bytes;
    QString text;
};

OperationTable uploadTable(Ran& ran) {
    return {
        operation("Bytes", [&ran](QByteArray b, qint64 n) {
            ++ran.calls;
            ran.bytes = b;
            return qint64(b.size()) + n;
        }),
        operation("Text", [&ran](QString s) {
            ++ran.calls;
            ran.text = s;
            return qint64(s.size());
        }),
    };
}

class UploadBridge : public ::testing::Test {
protected:
    struct Settled {
        int outcome;
        QVariant value;
    };
    Settled callAndWait(const QString& name, const QJsonArray& args) {
        std::optional<Settled> got;
        auto c = QObject::connect(&bridge, &Bridge::settled,
                                  [&](double, int o, const QVariant& v) { got = Settled{o, v}; });
        bridge.call(1, name, args);
        spinUntil([&] { return got.has_value(); });
        QObject::disconnect(c);
        return got.value_or(Settled{-1, {}});
    }
    // Grants a slot and posts `body` to it as the page does; the token and the response.
    std::pair<QString, QByteArray> upload(const QByteArray& body, bool text, const QByteArray& origin = kOrigin) {
        const QJsonObject slot = bridge.grantUpload(double(body.size()), text);
        const QUrl address(slot.value("address").toString());
        const QString token = slot.value("token").toString();
        return {token, exchange(address, request(token.toLatin1(), body, "POST", "/__upload/", origin))};
    }
    static QJsonObject placeholder(const QString& token) { return {{Bridge::kUploadKey, token}}; }

    Ran ran;
    Dispatcher dispatcher{uploadTable(ran)};
    ResultStore store;
    Bridge bridge{dispatcher, store, nullptr};

    void SetUp() override { bridge.setPageOrigin(kOrigin); }
};

}  // namespace

TEST_F(UploadBridge, GrantsAnAddressOnLoopbackOnly) {
    const QJsonObject slot = bridge.grantUpload(10, false);
    const QUrl address(slot.value("address").toString());
    EXPECT_EQ(address.scheme(), "http");
    EXPECT_EQ(address.host(), "127.0.0.1");
    EXPECT_GT(address.port(), 0);
    EXPECT_EQ(address.path(), "/__upload/" + slot.value("token").toString());
    EXPECT_EQ(slot.value("token").toString().size(), 32) << "128 bits of token";
    EXPECT_EQ(bridge.grantUpload(double(Bridge::kMaxUploadBytes) + 1, false).value("error").toString(),
              QStringLiteral("bridge: argument too large (268435457 bytes, at most 268435456)"));
    EXPECT_TRUE(bridge.grantUpload(-1, false).contains("error"));
    EXPECT_TRUE(bridge.grantUpload(1.5, false).contains("error"));
}

TEST_F(UploadBridge, BinaryAndTextArgumentsArriveAsTheyWereSent) {
    QByteArray binary(300000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 31 + i / 7);
    const QString text = QString(1000, QChar(0x0436)) + QString::fromUtf8("\xF0\x9F\x93\xB7") + QStringLiteral("снимок");

    auto [binToken, binAnswer] = upload(binary, false);
    EXPECT_TRUE(binAnswer.startsWith("HTTP/1.1 204 ")) << binAnswer.constData();
    EXPECT_TRUE(binAnswer.contains("\r\nAccess-Control-Allow-Origin: quorvane://app\r\n"));
    Settled s = callAndWait("Bytes", QJsonArray{placeholder(binToken), 5});
    EXPECT_EQ(s.outcome, int(Outcome::Value)) << s.value.toString().toStdString();
    EXPECT_EQ(s.value.toLongLong(), binary.size() + 5);
    EXPECT_EQ(ran.bytes, binary);

    auto [textToken, textAnswer] = upload(text.toUtf8(), true);
    EXPECT_TRUE(textAnswer.startsWith("HTTP/1.1 204 "));
    s = callAndWait("Text", QJsonArray{placeholder(textToken)});
    EXPECT_EQ(s.value.toLongLong(), text.size());
    EXPECT_EQ(ran.text, text);
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
}

TEST_F(UploadBridge, AMissingOrUsedArgumentRejectsTheCallBeforeItRuns) {
    auto [token, answer] = upload("abc", true);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 204 "));
    ASSERT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).value.toLongLong(), 3);
    const int before = ran.calls.load();

    const std::pair<const char*, QJsonArray> rows[] = {
        {"used token", QJsonArray{placeholder(token)}},
        {"unknown token", QJsonArray{placeholder(QString(32, 'a'))}},
        {"granted but never sent", QJsonArray{placeholder(bridge.grantUpload(3, true).value("token").toString())}},
    };
    for (const auto& [label, args] : rows) {
        SCOPED_TRACE(label);
        const Settled s = callAndWait("Text", args);
        EXPECT_EQ(s.outcome, int(Outcome::Failure));
        EXPECT_EQ(s.value.toString(),
                  "bad arguments for Text: argument 1 did not arrive (its upload is unknown, used or expired)");
    }
    // Binary data where a text is expected, and the other way round, are refused by type.
    auto [binToken, binAnswer] = upload("xyz", false);
    ASSERT_TRUE(binAnswer.startsWith("HTTP/1.1 204 "));
    Settled s = callAndWait("Text", QJsonArray{placeholder(binToken)});
    EXPECT_EQ(s.value.toString(), "bad arguments for Text: argument 1 must be text, got binary data");
    s = callAndWait("Bytes", QJsonArray{"xyz", 1});
    EXPECT_EQ(s.value.toString(), "bad arguments for Bytes: argument 1 must be binary data, got text");
    EXPECT_EQ(ran.calls.load(), before) << "no operation ran";
}

TEST_F(UploadBridge, RefusedRequestsAreAnsweredAndClosedAndStoreNothing) {
    auto [token, answer] = upload("abc", true, "https://example.com");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 403 ")) << answer.constData();
    EXPECT_TRUE(answer.contains("Connection: close"));
    const QUrl base(bridge.grantUpload(1, false).value("address").toString());
    EXPECT_TRUE(exchange(base, "GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 405 "));
    EXPECT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).outcome, int(Outcome::Failure));
    EXPECT_EQ(ran.calls.load(), 0);
}

TEST_F(UploadBridge, APageReloadDropsEverySlot) {
    auto [token, answer] = upload("abc", true);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 204 "));
    bridge.grantUpload(5, false);
    EXPECT_EQ(bridge.uploadSlots().size(), 2u);
    bridge.pageLoading();
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
    EXPECT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).outcome, int(Outcome::Failure));
}

TEST(UploadServer, CutsOffASlowSender) {
    UploadSlots pending;
    UploadRules r = rules();
    UploadServer server(pending, r);
    server.setRequestTimeout(300);
    const QString token = *pending.grant(10, UploadKind::Binary);
    const QUrl address(server.baseAddress() + token);
    QElapsedTimer t;
    t.start();
    // The head and half the body, then nothing more.
    const QByteArray answer = exchange(address, request(token.toLatin1(), "01234").replace("Content-Length: 5", "Content-Length: 10"));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.constData();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(pending.size(), 0u) << "the slot of a cut-off request is given up";
}
