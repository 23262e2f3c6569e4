// Arguments sent out of band: the slots, the loopback WebSocket endpoint and the bridge
// swapping placeholders back for what arrived.
#include "bridge/bridge.h"
#include "bridge/dispatcher.h"
#include "bridge/result_store.h"
#include "bridge/upload_server.h"
#include "bridge/upload_slots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// The one origin the tests treat as the page's own: rules() admits it, the request builders send
// it unless told otherwise, and the fixture hands it to the bridge. A row that wants a refusal
// replaces it or leaves it out.
const QByteArray kOrigin = "quorvane://app";

UploadRules rules() {
    UploadRules r;
    r.origin = kOrigin;
    r.maxBodyBytes = 1 << 20;
    return r;
}

enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9 };

// A WebSocket opening as Chromium sends it, with parts replaceable per case.
QByteArray opening(const QByteArray& path, const QByteArray& origin = kOrigin, const QByteArray& extra = {},
                   const QByteArray& connection = "Upgrade") {
    QByteArray out = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:40000\r\nConnection: " + connection +
                     "\r\nPragma: no-cache\r\nUpgrade: websocket\r\n";
    if (!origin.isNull()) out += "Origin: " + origin + "\r\n";
    return out + "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: PuBL8qtr8AmbRtoJY/DR/g==\r\n"
                 "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n" + extra + "\r\n";
}

// One client frame: masked (unless told otherwise) with a fixed mask, the length in the
// shortest of its three forms.
QByteArray frame(quint8 opcode, const QByteArray& payload, bool fin = true, bool masked = true, quint8 rsv = 0) {
    QByteArray out;
    // The first byte holds FIN in the top bit, then the three reserved bits, then the opcode. A
    // whole binary message starts with 0x82; with rsv 0x40 the byte becomes 0xc2, the compressed
    // form.
    out += char((fin ? 0x80 : 0) | rsv | opcode);
    const quint8 maskBit = masked ? 0x80 : 0;
    const qint64 n = payload.size();
    // Up to 125 the length sits in the second byte itself. 126 announces two length bytes and 127
    // announces eight, both with the high byte first: 5000 is sent as 13 88, and 70000 as 00 00 00
    // 00 00 01 11 70.
    if (n < 126) {
        out += char(maskBit | n);
    } else if (n < 65536) {
        out += char(maskBit | 126);
        out += char(n >> 8);
        out += char(n & 0xff);
    } else {
        out += char(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += char((n >> shift) & 0xff);
    }
    // An unmasked frame has no key between the length and the payload, so nothing may be inserted
    // here.
    if (!masked) return out + payload;
    const quint8 mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    out.append(reinterpret_cast<const char*>(mask), 4);
    QByteArray body = payload;
    // XOR with the repeating key masks, and the same step again unmasks. The index starts at 0 in
    // each frame, because every frame carries its own key and the key's phase does not run on from
    // the frame before.
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(quint8(body[i]) ^ mask[i % 4]);
    return out + body;
}

// Runs the event loop until `done` or `ms` passed.
template <typename F>
bool spinUntil(F done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is evaluated once more after the loop, so it must bear being called again
    // after it has been true. A result that arrives in the last round still counts.
    return done();
}

// Sends `opening` to the endpoint over a real loopback connection and, once it is answered,
// `frames` (as a client must: nothing before the answer), each all at once or in pieces of
// `step` with the event loop running between them; everything that came back until the
// endpoint closed.
QByteArray exchange(const QUrl& address, const QByteArray& opening, const QByteArray& frames = {}, qsizetype step = 0) {
    QTcpSocket socket;
    socket.connectToHost(address.host(), quint16(address.port()));
    if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return "no connection";
    QByteArray answer;
    const auto send = [&](const QByteArray& bytes) {
        const qsizetype n = step > 0 ? step : bytes.size();
        for (qsizetype at = 0; at < bytes.size() && socket.state() == QAbstractSocket::ConnectedState; at += n) {
            socket.write(bytes.sliced(at, std::min(n, bytes.size() - at)));
            socket.flush();
            QCoreApplication::processEvents();
            if (socket.isOpen()) answer += socket.readAll();
        }
    };
    send(opening);
    spinUntil([&] {
        if (socket.isOpen()) answer += socket.readAll();
        return answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    send(frames);
    spinUntil([&] {
        if (socket.isOpen()) answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return socket.isOpen() ? answer + socket.readAll() : answer;
}

// What the endpoint answered: the HTTP status of its answer to the opening and, once open,
// the code of the close frame it ended with (0: none).
struct Answer {
    int status = 0;
    int closeCode = 0;
};

Answer readAnswer(const QByteArray& raw) {
    Answer a;
    if (!raw.startsWith("HTTP/1.1 ")) return a;
    a.status = raw.mid(9, 3).toInt();
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (a.status != 101 || headEnd < 0) return a;
    // Frames from the endpoint are unmasked; a close frame carries its code first.
    for (qsizetype at = headEnd + 4; at + 2 <= raw.size();) {
        const quint8 opcode = quint8(raw[at]) & 0x0f;
        qint64 length = quint8(raw[at + 1]) & 0x7f;
        qsizetype start = at + 2;
        if (length == 126) {
            length = (quint8(raw[at + 2]) << 8) | quint8(raw[at + 3]);
            start += 2;
        } else if (length == 127) {
            return a;  // the endpoint sends only short frames
        }
        if (opcode == Close && length >= 2 && start + 2 <= raw.size())
            a.closeCode = (quint8(raw[start]) << 8) | quint8(raw[start + 1]);
        at = start + length;
    }
    return a;
}

}  // namespace

// Every way in but one is refused: an opening from another origin with an HTTP status before
// anything else is read (its token stays good), one naming no granted slot with a close as
// soon as it opens, and every wrong message with a close code (Qt's own checks among them:
// sizes, frame rules, UTF-8); a slot named is used up, and nothing arrives through a refused
// connection. One binary message of the granted size, in one frame or several, however the
// bytes are split, arrives intact.
TEST(UploadServer, TakesOnlyOneBinaryMessageOfTheGrantedSize) {
    struct Row {
        const char* label;
        int status;     // of the answer to the opening
        int closeCode;  // once open
        bool spends;    // the granted slot is used up
        bool arrives;
        std::function<QByteArray(const QByteArray& path, const QByteArray& usedPath)> open;
        QByteArray frames;
        bool overLimit = false;  // the endpoint's limit is one byte below the slot's size
    };
    QByteArray body(70000, Qt::Uninitialized);  // past the 16-bit length form
    for (int i = 0; i < body.size(); ++i) body[i] = char(i * 7 + i / 251);
    const auto open = [](const QByteArray& p, const QByteArray&) { return opening(p); };
    const auto openAt = [](QByteArray path) { return [path](const QByteArray&, const QByteArray&) { return opening(path); }; };
    const QByteArray message = frame(Binary, body);
    const QByteArray close = frame(Close, QByteArray("\x03\xe8", 2));
    const std::vector<Row> rows = {
        {"one frame", 101, 1000, true, true, open, message},
        {"three frames, one of them empty", 101, 1000, true, true, open,
         frame(Binary, body.first(100), false) + frame(Continuation, {}, false) + frame(Continuation, body.sliced(100))},
        {"the message, then the closing", 101, 1000, true, true, open, message + close},
        {"Connection with more than Upgrade", 101, 1000, true, true,
         [](auto& p, auto&) { return opening(p, kOrigin, {}, "keep-alive, Upgrade"); }, message},
        {"another site", 403, 0, false, false, [](auto& p, auto&) { return opening(p, "https://example.com"); }, message},
        {"null origin", 403, 0, false, false, [](auto& p, auto&) { return opening(p, "null"); }, message},
        {"no origin", 403, 0, false, false, [](auto& p, auto&) { return opening(p, QByteArray()); }, message},
        {"unknown token", 101, 1008, false, false, openAt("/__upload/" + QByteArray(32, 'b')), message},
        {"used token", 101, 1008, false, false, [](auto&, auto& used) { return opening(used); }, message},
        {"token of the wrong shape", 101, 1008, false, false,
         [](auto& p, auto&) { return opening(p.toUpper().replace("__UPLOAD", "__upload")); }, message},
        {"more after the token", 101, 1008, false, false, [](auto& p, auto&) { return opening(p + "/x"); }, message},
        {"a query after the token", 101, 1008, false, false, [](auto& p, auto&) { return opening(p + "?x=1"); }, message},
        {"another path", 101, 1008, false, false,
         [](auto& p, auto&) { return opening(QByteArray(p).replace("__upload", "__bridge")); }, message},
        {"text message", 101, 1003, true, false, open, frame(Text, QByteArray(body.size(), 'a'))},
        {"text message that is not UTF-8", 101, 1007, true, false, open, frame(Text, body)},
        {"more than granted", 101, 1009, true, false, open, frame(Binary, body + "x")},
        {"more than granted over two frames", 101, 1009, true, false, open,
         frame(Binary, body, false) + frame(Continuation, "x")},
        {"less than granted", 101, 1008, true, false, open, frame(Binary, body.chopped(1))},
        {"a second message inside the first", 101, 1002, true, false, open,
         frame(Binary, body.first(10), false) + frame(Binary, body.sliced(10))},
        // The endpoint closes once the message is whole and reads nothing after it.
        {"a second message after the first", 101, 1000, true, true, open, message + frame(Binary, "x")},
        {"continuation first", 101, 1002, true, false, open, frame(Continuation, body)},
        {"compressed frame", 101, 1002, true, false, open, frame(Binary, body, true, true, 0x40)},
        {"closed halfway", 101, 1000, true, false, open, frame(Binary, body.first(10), false) + close},
        {"slot larger than the endpoint's limit", 101, 1009, true, false, open, message, true},
    };
    // Whole, in pieces that cut the opening and the frame heads, and in larger pieces.
    for (qsizetype step : {qsizetype(0), qsizetype(37), qsizetype(4099)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.label << ", pieces of " << step);
            UploadSlots pending;
            const QByteArray used = pending.grant(body.size(), UploadKind::Binary)->toLatin1();
            ASSERT_TRUE(pending.claim(used));
            const QString token = *pending.grant(body.size(), UploadKind::Binary);
            UploadRules r = rules();
            if (row.overLimit) r.maxBodyBytes = body.size() - 1;
            UploadServer server(pending, r);
            const QUrl address(server.baseAddress());
            const QByteArray raw =
                exchange(address, row.open("/__upload/" + token.toLatin1(), "/__upload/" + used), row.frames, step);
            const Answer answer = readAnswer(raw);
            EXPECT_EQ(answer.status, row.status) << raw.left(200).constData();
            EXPECT_EQ(answer.closeCode, row.closeCode);
            // The used slot stays; the granted one is gone once the connection gave it up.
            const std::size_t left = row.spends && !row.arrives ? 1 : 2;
            EXPECT_TRUE(spinUntil([&] { return pending.size() == left; }, 2000)) << pending.size() << " slots";
            if (row.arrives) {
                auto arrived = pending.take(token);
                ASSERT_TRUE(arrived.has_value());
                EXPECT_EQ(arrived->bytes, body);
                EXPECT_EQ(arrived->kind, UploadKind::Binary);
                continue;
            }
            EXPECT_EQ(pending.claim(token.toLatin1()).has_value(), !row.spends) << "a slot named by an open connection is used up";
            EXPECT_FALSE(pending.take(token).has_value()) << "nothing may arrive through a refused connection";
        }
    }
}

TEST(UploadServer, CutsOffASlowSender) {
    // An opening that never ends is closed by the handshake time-out, before the token is
    // even read; half a message, by the request's deadline, which gives the slot up. So is a
    // message a client sent along with its opening instead of waiting for the answer: Qt
    // reads nothing that arrived with the opening until more bytes come.
    struct Row {
        const char* label;
        bool pipelined;  // the frames go in the same write as the opening
        std::function<QByteArray(const QByteArray& path)> open;
        QByteArray frames;
        int status, closeCode;
        bool spends;
        int atLeastMs, atMostMs;
    };
    const Row rows[] = {
        {"opening", false, [](auto& p) { return opening(p).chopped(2); }, {}, 0, 0, false,
         UploadServer::kHandshakeTimeoutMs - 200, UploadServer::kHandshakeTimeoutMs + 1500},
        {"message", false, [](auto& p) { return opening(p); }, frame(Binary, "0123456789").chopped(5), 101, 1008, true,
         250, 2500},
        {"message sent with the opening", true, [](auto& p) { return opening(p); }, frame(Binary, "0123456789"), 101,
         1008, true, 250, 2500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        UploadSlots pending;
        UploadServer server(pending, rules());
        server.setRequestTimeout(300);
        const QString token = *pending.grant(10, UploadKind::Binary);
        const QUrl address(server.baseAddress());
        const QByteArray path = "/__upload/" + token.toLatin1();
        QElapsedTimer t;
        t.start();
        const Answer answer = readAnswer(row.pipelined ? exchange(address, row.open(path) + row.frames)
                                                       : exchange(address, row.open(path), row.frames));
        const qint64 took = t.elapsed();
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(answer.closeCode, row.closeCode);
        EXPECT_GE(took, row.atLeastMs);
        EXPECT_LE(took, row.atMostMs);
        EXPECT_TRUE(spinUntil([&] { return pending.size() == (row.spends ? 0u : 1u); }, 2000))
            << "the slot of a cut-off message is given up; an unfinished opening named none";
    }
}

TEST(UploadServer, BoundsTheConnectionsOpenAtOnce) {
    UploadSlots pending;
    UploadServer server(pending, rules());
    const QUrl address(server.baseAddress());
    const auto openOne = [&](QTcpSocket& socket, const QString& token) {
        socket.connectToHost(address.host(), quint16(address.port()));
        socket.write(opening("/__upload/" + token.toLatin1()));
        return spinUntil([&] { return socket.peek(12) == "HTTP/1.1 101"; });
    };
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < UploadServer::kMaxConnections; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(openOne(*open.back(), *pending.grant(3, UploadKind::Binary)));
    }
    // One more is closed at once with "try again later", its slot untouched.
    const QString extra = *pending.grant(3, UploadKind::Binary);
    const QByteArray raw = exchange(address, opening("/__upload/" + extra.toLatin1()));
    EXPECT_EQ(readAnswer(raw).closeCode, 1013) << raw.constData();
    EXPECT_TRUE(pending.claim(extra.toLatin1()).has_value());

    // Once one of them went away, the next one gets through.
    open.front()->abort();
    const QString next = *pending.grant(3, UploadKind::Binary);
    EXPECT_TRUE(spinUntil([&] { return pending.size() == std::size_t(UploadServer::kMaxConnections) + 1; }))
        << "the slot of the connection that went away is given up";
    const Answer answer = readAnswer(exchange(address, opening("/__upload/" + next.toLatin1()), frame(Binary, "abc")));
    EXPECT_EQ(answer.closeCode, 1000);
    EXPECT_EQ(pending.take(next)->bytes, "abc");
}

TEST(UploadServer, ListensOnLoopbackFromTheFirstAddress) {
    UploadSlots pending;
    UploadServer server(pending, rules());
    const QUrl first(server.baseAddress());
    EXPECT_EQ(first.scheme(), "ws");
    EXPECT_EQ(first.host(), "127.0.0.1");
    EXPECT_GT(first.port(), 0);
    EXPECT_EQ(first.path(), "/__upload/");
    EXPECT_EQ(server.baseAddress(), first.toString()) << "one port for the server's life";
    EXPECT_TRUE(isTokenShaped(QByteArray(32, 'f')));
    EXPECT_FALSE(isTokenShaped(QByteArray(32, 'F')));
    EXPECT_FALSE(isTokenShaped(QByteArray(31, 'a')));
    EXPECT_FALSE(isTokenShaped(QByteArray(33, 'a')));
    EXPECT_FALSE(isTokenShaped(QByteArray(31, 'a') + 'g'));
}

TEST(UploadSlots, OneUseExpiryAndClear) {
    UploadSlots pending(20s);
    auto now = UploadSlots::Clock::now();
    // The slots read the time through this lambda, which captures `now` by reference. Adding to
    // `now` is therefore all it takes to age them, with no real waiting.
    pending.setClock([&] { return now; });

    // Granted, claimed, filled, taken once.
    const QString a = *pending.grant(3, UploadKind::Text);
    EXPECT_EQ(a.size(), 32);
    // Asking for a slot that has nothing in it still removes it, so the claim on the next line
    // fails.
    EXPECT_FALSE(pending.take(a).has_value()) << "nothing arrived yet";
    EXPECT_FALSE(pending.claim(a.toLatin1())) << "a slot named by a call is gone";
    const QString b = *pending.grant(3, UploadKind::Text);
    EXPECT_NE(a, b);
    // A claim returns the granted size, which the reader needs in order to check what the request
    // announces.
    EXPECT_EQ(pending.claim(b.toLatin1()), std::optional<qint64>(3));
    EXPECT_FALSE(pending.claim(b.toLatin1())) << "a token is presented once";
    // A fill of the wrong size is refused without spending the slot, as the correct fill on the
    // next line shows.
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
    // `unused` is 10 s old with a life of 20 s, so the next expiry is 10 s away. The bounds leave
    // a few milliseconds for rounding.
    auto next = pending.expire();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next, 10002ms);
    EXPECT_GE(*next, 9999ms);
    now += 15s;  // unused is 25 s old, arrived 15 s
    EXPECT_FALSE(pending.claim(unused.toLatin1()));
    // Only the filled slot still counts; the expired one is gone although expire() was not called
    // again.
    EXPECT_EQ(pending.size(), 1u);
    now += 10s;
    // The filled slot is now 25 s old as well: data that arrived but was never asked for does not
    // outlive its time.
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
    // A full store answers with an empty optional, so a caller has to check the result before
    // using the token.
    EXPECT_FALSE(pending.grant(1, UploadKind::Binary));
}

namespace {

// What the operations saw. They run on the dispatcher's threads, hence the atomic counter; bytes
// and text are plain and are read only after callAndWait() has returned.
struct Ran {
    std::atomic<int> calls{0};
    QByteArray bytes;
    QString text;
};

// "Bytes" also takes a plain number and adds it to the size, so its result shows that an uploaded
// argument and an ordinary one reached the same call in the right places.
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
    // Grants a slot for `size` bytes (those of `body` unless told) and sends `body` to it as
    // one binary message, as the page does, through Qt's own client; the token and the code
    // the endpoint closed with (0: it never opened).
    std::pair<QString, int> upload(const QByteArray& body, bool text, const QString& origin = QString::fromLatin1(kOrigin),
                                   qint64 size = -1) {
        const QJsonObject slot = bridge.grantUpload(double(size < 0 ? body.size() : size), text);
        const QUrl address(slot.value("address").toString());
        QWebSocket socket(origin);
        bool opened = false, closed = false;
        QObject::connect(&socket, &QWebSocket::connected, [&] {
            opened = true;
            socket.sendBinaryMessage(body);
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
        socket.open(address);
        spinUntil([&] { return closed; });
        return {slot.value("token").toString(), opened ? int(socket.closeCode()) : 0};
    }
    static QJsonObject placeholder(const QString& token) { return {{Bridge::kUploadKey, token}}; }

    // The order of these members matters. The operations refer to `ran`, and the bridge refers to
    // the dispatcher and the store, so the bridge is built last and destroyed first.
    Ran ran;
    Dispatcher dispatcher{uploadTable(ran)};
    ResultStore store;
    Bridge bridge{dispatcher, store, nullptr};

    // The origin has to be set before the first upload, because the endpoint compares each
    // request's Origin header with it.
    void SetUp() override { bridge.setPageOrigin(kOrigin); }
};

}  // namespace

TEST_F(UploadBridge, GrantsAnAddressOnLoopbackOnly) {
    EXPECT_EQ(bridge.listeningUploadPort(), 0) << "nothing listens before the first use";
    const QJsonObject slot = bridge.grantUpload(10, false);
    const QUrl address(slot.value("address").toString());
    EXPECT_EQ(address.port(), bridge.listeningUploadPort());
    EXPECT_EQ(bridge.uploadPort(), bridge.listeningUploadPort()) << "one port for the page's policy and its grants";
    EXPECT_EQ(address.scheme(), "ws");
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
    // Larger than the frames Qt's client cuts a message into, so it arrives in several.
    QByteArray binary(3'000'000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 31 + i / 7);
    const QString text = QString(1000, QChar(0x0436)) + QString::fromUtf8("\xF0\x9F\x93\xB7") + QStringLiteral("снимок");

    auto [binToken, binCode] = upload(binary, false);
    EXPECT_EQ(binCode, 1000);
    Settled s = callAndWait("Bytes", QJsonArray{placeholder(binToken), 5});
    EXPECT_EQ(s.outcome, int(Outcome::Value)) << s.value.toString().toStdString();
    EXPECT_EQ(s.value.toLongLong(), binary.size() + 5);
    EXPECT_EQ(ran.bytes, binary);

    auto [textToken, textCode] = upload(text.toUtf8(), true);
    EXPECT_EQ(textCode, 1000);
    s = callAndWait("Text", QJsonArray{placeholder(textToken)});
    EXPECT_EQ(s.value.toLongLong(), text.size());
    EXPECT_EQ(ran.text, text);

    // An empty argument is a message of no bytes.
    auto [emptyToken, emptyCode] = upload({}, false);
    EXPECT_EQ(emptyCode, 1000);
    s = callAndWait("Bytes", QJsonArray{placeholder(emptyToken), 0});
    EXPECT_EQ(s.value.toLongLong(), 0);
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
}

TEST_F(UploadBridge, AMissingOrUsedArgumentRejectsTheCallBeforeItRuns) {
    auto [token, code] = upload("abc", true);
    ASSERT_EQ(code, 1000);
    ASSERT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).value.toLongLong(), 3);
    const int before = ran.calls.load();

    const std::pair<const char*, QJsonArray> rows[] = {
        {"used token", QJsonArray{placeholder(token)}},
        {"unknown token", QJsonArray{placeholder(QString(32, 'a'))}},
        {"granted but never sent", QJsonArray{placeholder(bridge.grantUpload(3, true).value("token").toString())}},
        {"refused for another origin", QJsonArray{placeholder(upload("abc", true, "https://example.com").first)}},
        {"refused for its size", QJsonArray{placeholder(upload("abcd", true, QString::fromLatin1(kOrigin), 3).first)}},
    };
    for (const auto& [label, args] : rows) {
        SCOPED_TRACE(label);
        const Settled s = callAndWait("Text", args);
        EXPECT_EQ(s.outcome, int(Outcome::Failure));
        EXPECT_EQ(s.value.toString(),
                  "bad arguments for Text: argument 1 did not arrive (its upload is unknown, used or expired)");
    }
    // Binary data where a text is expected, and the other way round, are refused by type.
    auto [binToken, binCode] = upload("xyz", false);
    ASSERT_EQ(binCode, 1000);
    Settled s = callAndWait("Text", QJsonArray{placeholder(binToken)});
    EXPECT_EQ(s.value.toString(), "bad arguments for Text: argument 1 must be text, got binary data");
    s = callAndWait("Bytes", QJsonArray{"xyz", 1});
    EXPECT_EQ(s.value.toString(), "bad arguments for Bytes: argument 1 must be binary data, got text");
    EXPECT_EQ(ran.calls.load(), before) << "no operation ran";
}

TEST_F(UploadBridge, RefusalsReachTheSenderAsCloseCodes) {
    // What the page's socket sees: no opening at all for another origin, else the code.
    EXPECT_EQ(upload("abc", false, "https://example.com").second, 0);
    EXPECT_EQ(upload("abcd", false, QString::fromLatin1(kOrigin), 3).second, 1009);
    EXPECT_EQ(upload("ab", false, QString::fromLatin1(kOrigin), 3).second, 1008);
    EXPECT_EQ(bridge.uploadSlots().size(), 1u) << "only the slot another origin could not open is left";
    EXPECT_EQ(ran.calls.load(), 0);
}

TEST_F(UploadBridge, APageReloadDropsEverySlot) {
    auto [token, code] = upload("abc", true);
    ASSERT_EQ(code, 1000);
    bridge.grantUpload(5, false);
    EXPECT_EQ(bridge.uploadSlots().size(), 2u);
    bridge.pageLoading();
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
    EXPECT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).outcome, int(Outcome::Failure));
}
