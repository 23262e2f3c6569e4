// Arguments sent out of band: the request reader, the slots, the loopback endpoint and the
// bridge swapping placeholders back for what arrived.
#include "bridge/bridge.h"
#include "bridge/dispatcher.h"
#include "bridge/result_store.h"
#include "bridge/upload_receiver.h"
#include "bridge/upload_request.h"
#include "bridge/upload_server.h"
#include "bridge/upload_slots.h"
#include "bridge/upload_websocket.h"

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

// The one origin the tests treat as the page's own: rules() admits it, the request builders send
// it unless told otherwise, and the fixture hands it to the bridge. A row that wants a refusal
// replaces it or leaves it out.
const QByteArray kOrigin = "quorvane://app";

// Small limits keep the rows short: a head over 1024 bytes or an announced body of 1001 bytes is
// already too much. The WebSocket table raises maxBodyBytes itself, because its message is 70000
// bytes long.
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
    // Null and empty differ here. The default {} is null and gets a correct Content-Length line,
    // while "" is empty but not null and sends no such line at all, which is how the
    // missing-length row is made. A given value must carry its own \r\n.
    if (length.isNull()) length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    QByteArray out = method + " " + path + token + " HTTP/1.1\r\nHost: 127.0.0.1:40000\r\nConnection: keep-alive\r\n" +
                     length + "Accept: */*\r\n";
    // QByteArray() is null and drops the header, so the "no origin" row differs from the "null
    // origin" row, which sends the literal word null.
    if (!origin.isNull()) out += "Origin: " + origin + "\r\n";
    out += "Sec-Fetch-Mode: cors\r\n" + extra + "\r\n" + body;
    return out;
}

// Feeds `bytes` in pieces of `step` (0: all at once).
UploadReceiver::State feedAll(UploadReceiver& r, const QByteArray& bytes, qsizetype step) {
    // Feeding goes on after a piece has been refused or has completed the body, and only the final
    // state is returned. The receiver must therefore keep a final state when more bytes follow, or
    // the split runs would differ from the whole one.
    if (step <= 0) return r.feed(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        r.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    return r.state();
}

}  // namespace

// Every way a request can be wrong is refused with its status, the slot it named (if any) is
// used up whatever was wrong, and nothing is stored; the one good form delivers its body, however it is split.
TEST(UploadRequest, ReadsOnlyTheGrantedRequest) {
    // One request and its verdict. `make` gets the token still open and one already used, and
    // builds the bytes anew for each run, since tokens differ from run to run.
    struct Row {
        const char* label;
        int status;  // 0: accepted
        bool spends;  // the request names the granted token, which is then used up
        std::function<QByteArray(const QByteArray& token, const QByteArray& usedToken)> make;
    };
    // The explicit length 4 matters: without it the literal would end at its first NUL and the
    // body would be empty. Four bytes repeated 25 times give the 100 bytes that each slot is
    // granted for.
    const QByteArray body = QByteArray("\x00\x01\xfe\xff", 4).repeated(25);  // 100 bytes, NULs included
    // It has a token's length and lower-case letters, so its row is refused because nobody granted
    // it and not because of its shape.
    const QByteArray unknown(32, 'a');
    // The rows also fix which fault wins. A wrong method, origin, length or version still spends
    // the token, so the slot is claimed even for a request that is then refused; a head that
    // outgrows its limit names no slot and leaves it alone. A 23-digit length must answer 413 and
    // not fail as a number, "+100" is refused although many parsers accept it, and two equal
    // lengths are refused like two different ones.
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
        // Each row gets fresh slots and a fresh receiver, so a spent token or a final state can't
        // carry over into the next row.
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.label << ", pieces of " << step);
            UploadSlots pending;
            // This slot is claimed by the test itself, with no receiver that could give it up, so
            // it stays counted. Together with the next grant the store holds two slots before the
            // request is fed.
            const QByteArray used = pending.grant(body.size(), UploadKind::Binary)->toLatin1();
            ASSERT_TRUE(pending.claim(used));
            const QString token = *pending.grant(body.size(), UploadKind::Binary);
            const UploadRules r = rules();
            UploadReceiver receiver(pending, r);
            const auto state = feedAll(receiver, row.make(token.toLatin1(), used), step);
            if (row.status == 0) {
                ASSERT_EQ(state, UploadReceiver::State::Done);
                // take() hands over the bytes and the kind recorded at the grant, which shows that
                // the receiver filled the very slot whose token the request named.
                auto arrived = pending.take(token);
                ASSERT_TRUE(arrived.has_value());
                EXPECT_EQ(arrived->bytes, body);
                EXPECT_EQ(arrived->kind, UploadKind::Binary);
            } else {
                ASSERT_EQ(state, UploadReceiver::State::Refused);
                EXPECT_EQ(receiver.refusal().status, row.status);
                // Of the two slots, the one claimed above always remains; the other goes if the
                // request named it. So 1 is left for a spent token and 2 for an untouched one. The
                // count must come before the take() below, which removes a slot even when nothing
                // has arrived in it.
                EXPECT_EQ(pending.size(), row.spends ? 1u : 2u) << "a token named by a request is used up";
                EXPECT_FALSE(pending.take(token).has_value()) << "nothing may arrive through a refused request";
            }
        }
    }
}

// A refusal must not leave the token open for a second try, even when that second request is
// correct in every way.
TEST(UploadRequest, ATokenPresentedOnceIsUsedUpWhateverFollows) {
    UploadSlots pending;
    const UploadRules r = rules();
    const QByteArray token = pending.grant(4, UploadKind::Binary)->toLatin1();
    {
        // Right token, wrong size: refused, and the token is gone with it.
        UploadReceiver first(pending, r);
        // Five bytes against a grant of four, so the announced length is already wrong.
        EXPECT_EQ(first.feed(request(token, "abcde")), UploadReceiver::State::Refused);
    }
    UploadReceiver second(pending, r);
    // These four bytes match the grant exactly, which leaves the spent token as the only reason to
    // refuse. The status is the 404 of a token that was never granted, so the answer does not tell
    // the two apart.
    EXPECT_EQ(second.feed(request(token, "abcd")), UploadReceiver::State::Refused);
    EXPECT_EQ(second.refusal().status, 404);
    EXPECT_EQ(pending.size(), 0u);
}

// The slot is claimed while the body is still coming in, so an unfinished receiver has to give it
// up when it is destroyed. Otherwise each broken connection would keep a slot until it expired.
TEST(UploadRequest, AConnectionThatEndsEarlyLeavesNothing) {
    UploadSlots pending;
    const UploadRules r = rules();
    const QByteArray token = pending.grant(100, UploadKind::Binary)->toLatin1();
    {
        UploadReceiver receiver(pending, r);
        // 90 of the 100 announced bytes arrive, so the receiver is neither done nor refused. The
        // count below has to stay outside this block, because the slot is released when the
        // receiver goes out of scope.
        EXPECT_EQ(receiver.feed(request(token, QByteArray(100, 'z')).chopped(10)), UploadReceiver::State::Reading);
    }  // cut off
    EXPECT_EQ(pending.size(), 0u);
}

namespace {

// A WebSocket opening as Chromium sends it, with headers replaceable per case.
QByteArray opening(const QByteArray& token, const QByteArray& origin = kOrigin, const QByteArray& extra = {},
                   const QByteArray& key = "PuBL8qtr8AmbRtoJY/DR/g==", const QByteArray& version = "13",
                   const QByteArray& connection = "Upgrade", const QByteArray& upgrade = "websocket") {
    QByteArray out = "GET /__upload/" + token + " HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n";
    // As in request(), a null argument leaves the whole header out, while an empty one would still
    // send the header with an empty value.
    if (!connection.isNull()) out += "Connection: " + connection + "\r\n";
    out += "Pragma: no-cache\r\n";
    if (!upgrade.isNull()) out += "Upgrade: " + upgrade + "\r\n";
    if (!origin.isNull()) out += "Origin: " + origin + "\r\n";
    out += "Sec-WebSocket-Version: " + version + "\r\n";
    if (!key.isNull()) out += "Sec-WebSocket-Key: " + key + "\r\n";
    // Each opening offers compression as a browser does. The handshake answer expected further
    // down names no extension, so compression is never agreed on and a frame with RSV1 set has to
    // be refused.
    return out + "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n" + extra + "\r\n";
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

}  // namespace

TEST(UploadWebSocket, AcceptsTheKeyAsTheProtocolDefines) {
    // The example exchange every client checks against.
    EXPECT_EQ(ws::acceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_TRUE(ws::handshakeResponse("dGhlIHNhbXBsZSBub25jZQ==")
                    .startsWith("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n"));
    // 0x88 is FIN with the close opcode, 0x02 the payload length, and 03 f1 the code, high byte
    // first: 3 * 256 + 241 = 1009. The mask bit is clear, because only the client's side masks its
    // frames.
    EXPECT_EQ(ws::closeFrame(1009), QByteArray("\x88\x02\x03\xf1", 4));
}

// The head parser is tested alone, on bytes that may stop anywhere. It must tell a head that needs
// more bytes from one that can never become valid.
TEST(UploadWebSocket, ReadsFrameHeads) {
    using S = ws::FrameParse::State;
    // The defaults let incomplete and refused rows leave out the head's fields, which are compared
    // for ready rows only.
    struct Row {
        const char* label;
        QByteArray bytes;
        S state;
        bool fin = false;
        quint8 opcode = 0;
        qint64 length = 0;
        qsizetype headBytes = 0;
    };
    const QByteArray mask("\x01\x02\x03\x04", 4);
    // Literals with NULs need their explicit lengths. headBytes is 2, plus 0, 2 or 8 length bytes,
    // plus 4 for the mask: 6, 8 or 14. In the 16-bit row 01 2c is 300, and in the 64-bit row 01 fa
    // 40 00 is 33177600. A refusal doesn't wait for the rest of the head: the unmasked row is
    // refused after two bytes. Control frames may neither be fragmented nor be longer than 125
    // bytes, and the long one announces 126.
    const std::vector<Row> rows = {
        {"nothing yet", "", S::Incomplete},
        {"one byte", QByteArray("\x82", 1), S::Incomplete},
        {"short binary, whole", QByteArray("\x82\x85", 2) + mask, S::Ready, true, ws::Binary, 5, 6},
        {"continuation, not the last", QByteArray("\x00\x80", 2) + mask, S::Ready, false, ws::Continuation, 0, 6},
        {"16-bit length", QByteArray("\x02\xfe\x01\x2c", 4) + mask, S::Ready, false, ws::Binary, 300, 8},
        {"16-bit length, mask missing", QByteArray("\x02\xfe\x01\x2c\x01", 5), S::Incomplete},
        {"16-bit length cut", QByteArray("\x02\xfe\x01", 3), S::Incomplete},
        {"64-bit length", QByteArray("\x82\xff\x00\x00\x00\x00\x01\xfa\x40\x00", 10) + mask, S::Ready, true,
         ws::Binary, 33177600, 14},
        {"64-bit length cut", QByteArray("\x82\xff\x00\x00\x00\x00\x01", 7), S::Incomplete},
        {"64-bit length with the top bit", QByteArray("\x82\xff\x80\x00\x00\x00\x00\x00\x00\x01", 10), S::Refused},
        {"unmasked", QByteArray("\x82\x05", 2), S::Refused},
        {"compressed (RSV1)", QByteArray("\xc2\x85", 2) + mask, S::Refused},
        {"RSV3", QByteArray("\x92\x85", 2) + mask, S::Refused},
        {"close", QByteArray("\x88\x82", 2) + mask, S::Ready, true, ws::Close, 2, 6},
        {"fragmented control frame", QByteArray("\x09\x80", 2) + mask, S::Refused},
        {"long control frame", QByteArray("\x88\xfe\x00\x7e", 4) + mask, S::Refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const ws::FrameParse p = ws::parseFrameHead(row.bytes);
        ASSERT_EQ(p.state, row.state);
        if (row.state == S::Refused) {
            // Each fault visible in a head ends with the same close code; the codes for size or
            // message type belong to later steps.
            EXPECT_EQ(p.closeCode, ws::ProtocolError);
        }
        // An incomplete head has no fields to compare yet.
        if (row.state != S::Ready) continue;
        EXPECT_EQ(p.head.fin, row.fin);
        EXPECT_EQ(p.head.opcode, row.opcode);
        EXPECT_EQ(p.head.length, row.length);
        EXPECT_EQ(p.head.headBytes, row.headBytes);
        // The key must come out in wire order, since unmasking picks its bytes by position.
        EXPECT_EQ(p.head.mask, (std::array<quint8, 4>{1, 2, 3, 4}));
    }
}

// A frame's payload can arrive in pieces, and each piece has to be unmasked with the key turned to
// where the piece begins. At offset 5 the first byte takes mask[1], since 5 % 4 is 1.
TEST(UploadWebSocket, UnmasksFromAnyOffsetInThePayload) {
    // Four different bytes, so a key turned by the wrong amount gives wrong output.
    const std::array<quint8, 4> mask{0x9c, 0x01, 0xff, 0x42};
    QByteArray plain(40, Qt::Uninitialized);
    for (int i = 0; i < plain.size(); ++i) plain[i] = char(i * 13 + 5);
    for (qint64 offset = 0; offset < 8; ++offset) {
        // Zero bytes must change nothing. The lengths just below, at and above 8 also exercise an
        // implementation that works in whole words and finishes the rest byte by byte.
        for (qsizetype n : {0, 1, 3, 7, 8, 9, 17, 31}) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", " << n << " bytes");
            QByteArray bytes = plain.first(n);
            // The test masks with its own plain loop, so unmask() is compared with an independent
            // calculation and not with itself.
            for (qsizetype i = 0; i < n; ++i) bytes[i] = char(quint8(bytes[i]) ^ mask[(offset + i) % 4]);
            ws::unmask(bytes.data(), n, mask, offset);
            EXPECT_EQ(bytes, plain.first(n));
        }
    }
}

// The WebSocket way in: every wrong opening is refused with an HTTP status like a wrong POST;
// once open, every wrong frame or message ends with a close code; the token named is used up
// either way, nothing is stored, and one binary message of the granted size, in one frame or
// several, however it is split, arrives intact.
TEST(UploadWebSocket, ReadsOnlyOneBinaryMessageOfTheGrantedSize) {
    // status and closeCode together say when the refusal came. A close code of 0 means before the
    // opening was accepted, so the client gets an HTTP status; any other means after it, when only
    // a close frame can be sent.
    struct Row {
        const char* label;
        int status;          // 0: accepted
        quint16 closeCode;   // when refused after opening
        bool spends;
        std::function<QByteArray(const QByteArray& token)> make;
        bool overLimit = false;  // the endpoint's limit is one byte below the slot's size
    };
    QByteArray body(70000, Qt::Uninitialized);  // past the 16-bit length form
    // The i / 251 term shifts the pattern as it goes, so it does not simply repeat every 256 bytes
    // and a lost or misplaced piece shows in the comparison.
    for (int i = 0; i < body.size(); ++i) body[i] = char(i * 7 + i / 251);
    const auto open = [](const QByteArray& t) { return opening(t); };
    // The grant bounds the whole message, not one frame: 70000 bytes and then a continuation of
    // one byte is too big, while a final frame that leaves the total one byte short breaks the
    // policy. A ping is refused even though the protocol allows it, and a client's close in
    // mid-message is answered with the normal code but still counts as a refusal. A slot above the
    // endpoint's limit is turned away at the opening, before any frame is read.
    const std::vector<Row> rows = {
        {"one frame", 0, 0, true, [&](auto& t) { return open(t) + frame(ws::Binary, body); }},
        {"three frames", 0, 0, true,
         [&](auto& t) {
             // Frames of 100, 0 and 69900 bytes: an empty continuation in the middle is valid and
             // must not end the message.
             return open(t) + frame(ws::Binary, body.first(100), false) + frame(ws::Continuation, body.sliced(100, 0), false) +
                    frame(ws::Continuation, body.sliced(100));
         }},
        {"header names and values in any case", 0, 0, true,
         [&](auto& t) { return opening(t, kOrigin, {}, "PuBL8qtr8AmbRtoJY/DR/g==", "13", "keep-alive, upgrade", "WebSocket") + frame(ws::Binary, body); }},
        {"unknown token", 404, 0, false, [&](auto&) { return opening(QByteArray(32, 'b')) + frame(ws::Binary, body); }},
        {"another site", 403, 0, true, [&](auto& t) { return opening(t, "https://example.com"); }},
        {"no origin", 403, 0, true, [&](auto& t) { return opening(t, QByteArray()); }},
        {"GET without Upgrade", 405, 0, true, [&](auto& t) { return opening(t, kOrigin, {}, "PuBL8qtr8AmbRtoJY/DR/g==", "13", "Upgrade", QByteArray()); }},
        {"without Connection: Upgrade", 400, 0, true, [&](auto& t) { return opening(t, kOrigin, {}, "PuBL8qtr8AmbRtoJY/DR/g==", "13", "keep-alive"); }},
        {"old protocol version", 426, 0, true, [&](auto& t) { return opening(t, kOrigin, {}, "PuBL8qtr8AmbRtoJY/DR/g==", "8"); }},
        {"no key", 400, 0, true, [&](auto& t) { return opening(t, kOrigin, {}, QByteArray()); }},
        {"key of the wrong size", 400, 0, true, [&](auto& t) { return opening(t, kOrigin, {}, "c2hvcnQ="); }},
        {"two keys", 400, 0, true, [&](auto& t) { return opening(t, kOrigin, "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"); }},
        {"opening with a body", 400, 0, true, [&](auto& t) { return opening(t, kOrigin, "Content-Length: 4\r\n") + "abcd"; }},
        {"text message", 400, ws::UnsupportedData, true, [&](auto& t) { return open(t) + frame(ws::Text, body); }},
        {"unmasked frame", 400, ws::ProtocolError, true, [&](auto& t) { return open(t) + frame(ws::Binary, body, true, false); }},
        {"compressed frame", 400, ws::ProtocolError, true, [&](auto& t) { return open(t) + frame(ws::Binary, body, true, true, 0x40); }},
        {"more than granted", 413, ws::TooBig, true, [&](auto& t) { return open(t) + frame(ws::Binary, body + "x"); }},
        {"more than granted over two frames", 413, ws::TooBig, true,
         [&](auto& t) { return open(t) + frame(ws::Binary, body, false) + frame(ws::Continuation, "x"); }},
        {"less than granted", 400, ws::PolicyViolation, true, [&](auto& t) { return open(t) + frame(ws::Binary, body.chopped(1)); }},
        {"a second message inside the first", 400, ws::ProtocolError, true,
         [&](auto& t) { return open(t) + frame(ws::Binary, body.first(10), false) + frame(ws::Binary, body.sliced(10)); }},
        {"continuation first", 400, ws::ProtocolError, true, [&](auto& t) { return open(t) + frame(ws::Continuation, body); }},
        {"closed halfway", 400, ws::Normal, true,
         [&](auto& t) { return open(t) + frame(ws::Binary, body.first(10), false) + frame(ws::Close, QByteArray("\x03\xe8", 2)); }},
        {"ping", 400, ws::ProtocolError, true, [&](auto& t) { return open(t) + frame(ws::Ping, "x") + frame(ws::Binary, body); }},
        {"slot larger than the endpoint's limit", 413, 0, true, [&](auto& t) { return open(t) + frame(ws::Binary, body); }, true},
    };
    // 40 cuts inside the opening. 4099 is not a multiple of 4, so pieces of the payload begin at
    // changing positions of the mask. 1 splits every head, length and key.
    for (qsizetype step : {qsizetype(0), qsizetype(40), qsizetype(4099), qsizetype(1)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.label << ", pieces of " << step);
            UploadSlots pending;
            const QString token = *pending.grant(body.size(), UploadKind::Binary);
            UploadRules r = rules();
            // For the overLimit row the limit is 69999 against a slot of 70000; for the others it
            // is exactly the granted size, which must still pass.
            r.maxBodyBytes = row.overLimit ? body.size() - 1 : body.size();
            UploadReceiver receiver(pending, r);
            const auto state = feedAll(receiver, row.make(token.toLatin1()), step);
            const QByteArray reply = receiver.takeReply();
            if (row.status == 0) {
                ASSERT_EQ(state, UploadReceiver::State::Done);
                EXPECT_TRUE(receiver.webSocket());
                EXPECT_TRUE(reply.contains("Sec-WebSocket-Accept: " + ws::acceptValue("PuBL8qtr8AmbRtoJY/DR/g==") + "\r\n"));
                auto arrived = pending.take(token);
                ASSERT_TRUE(arrived.has_value());
                EXPECT_EQ(arrived->bytes, body);
                continue;
            }
            ASSERT_EQ(state, UploadReceiver::State::Refused);
            EXPECT_EQ(receiver.refusal().status, row.status);
            EXPECT_EQ(receiver.refusal().closeCode, row.closeCode);
            // The receiver counts as a WebSocket only once the opening has been accepted, so this
            // flag and the 101 answer below must agree with the close code.
            EXPECT_EQ(receiver.webSocket(), row.closeCode != 0);
            EXPECT_EQ(reply.startsWith("HTTP/1.1 101 "), row.closeCode != 0) << "only a good opening is answered with 101";
            // Only one slot was granted here, so the count is 0 or 1, not 1 or 2 as in the POST
            // table.
            EXPECT_EQ(pending.size(), row.spends ? 0u : 1u) << "a token named by a request is used up";
            EXPECT_FALSE(pending.take(token).has_value()) << "nothing may arrive through a refused request";
        }
    }
}

// After the endpoint closes, the client still sends its own close frame. Those late bytes must not
// turn a finished upload into a refused one or lose the message waiting in its slot.
TEST(UploadWebSocket, TheAnswerToTheClosingAfterTheMessageIsIgnored) {
    UploadSlots pending;
    const UploadRules r = rules();
    const QByteArray token = pending.grant(3, UploadKind::Binary)->toLatin1();
    UploadReceiver receiver(pending, r);
    EXPECT_EQ(receiver.feed(opening(token) + frame(ws::Binary, "abc")), UploadReceiver::State::Done);
    EXPECT_EQ(receiver.feed(frame(ws::Close, QByteArray("\x03\xe8", 2))), UploadReceiver::State::Done);
    EXPECT_EQ(pending.take(QString::fromLatin1(token))->bytes, "abc");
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

// Sends `bytes` to the endpoint over a real loopback connection; the response's bytes.
QByteArray exchange(const QUrl& address, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(address.host(), quint16(address.port()));
    // The text returned on failure matches no expected status line, so the caller's check fails
    // and prints the cause.
    if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return "no connection";
    socket.write(bytes);
    QByteArray answer;
    // The endpoint's closing of the connection marks the end of the answer. If it stays open, the
    // wait ends after spinUntil's 5 s and returns what has come so far.
    spinUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    answer += socket.readAll();
    return answer;
}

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
    // Makes one call and waits for its answer. The call id is always 1 and the handler ignores it,
    // so calls must not overlap. An outcome of -1 means that nothing came in time.
    Settled callAndWait(const QString& name, const QJsonArray& args) {
        std::optional<Settled> got;
        // Connected before the call is made, so an early answer can't be missed. The handler
        // writes to a local variable, so it has to be disconnected before this method returns.
        auto c = QObject::connect(&bridge, &Bridge::settled,
                                  [&](double, int o, const QVariant& v) { got = Settled{o, v}; });
        bridge.call(1, name, args);
        spinUntil([&] { return got.has_value(); });
        QObject::disconnect(c);
        return got.value_or(Settled{-1, {}});
    }
    // Grants a slot and posts `body` to it as the page does; the token and the response.
    std::pair<QString, QByteArray> upload(const QByteArray& body, bool text, const QByteArray& origin = kOrigin) {
        // The size counts bytes and is passed as a double, the form in which a number comes from
        // the page. For a text it is the length of its UTF-8 form, not its number of characters.
        const QJsonObject slot = bridge.grantUpload(double(body.size()), text);
        const QUrl address(slot.value("address").toString());
        const QString token = slot.value("token").toString();
        return {token, exchange(address, request(token.toLatin1(), body, "POST", "/__upload/", origin))};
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
    const QJsonObject slot = bridge.grantUpload(10, false);
    const QUrl address(slot.value("address").toString());
    EXPECT_EQ(address.scheme(), "http");
    EXPECT_EQ(address.host(), "127.0.0.1");
    EXPECT_GT(address.port(), 0);
    EXPECT_EQ(address.path(), "/__upload/" + slot.value("token").toString());
    EXPECT_EQ(slot.value("token").toString().size(), 32) << "128 bits of token";
    // The limit is 256 * 1024 * 1024 = 268435456 bytes, and one byte more is refused. A refusal
    // comes back as an object with an "error" entry in place of the address and token.
    EXPECT_EQ(bridge.grantUpload(double(Bridge::kMaxUploadBytes) + 1, false).value("error").toString(),
              QStringLiteral("bridge: argument too large (268435457 bytes, at most 268435456)"));
    EXPECT_TRUE(bridge.grantUpload(-1, false).contains("error"));
    // The size arrives as a double, so a fraction is possible and must be refused, not rounded.
    EXPECT_TRUE(bridge.grantUpload(1.5, false).contains("error"));
}

TEST_F(UploadBridge, BinaryAndTextArgumentsArriveAsTheyWereSent) {
    QByteArray binary(300000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 31 + i / 7);
    // Text whose byte and character counts differ: 1000 two-byte letters, one character outside
    // the basic plane and six more letters make 2016 bytes of UTF-8 but 1008 UTF-16 units. The
    // slot is granted for the first number, and the operation reports the second.
    const QString text = QString(1000, QChar(0x0436)) + QString::fromUtf8("\xF0\x9F\x93\xB7") + QStringLiteral("снимок");

    auto [binToken, binAnswer] = upload(binary, false);
    EXPECT_TRUE(binAnswer.startsWith("HTTP/1.1 204 ")) << binAnswer.constData();
    // Without this header the browser would not let the page read the answer to its cross-origin
    // request.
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
    // Each call took its argument out of its slot, so no uploaded data is left behind.
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
}

TEST_F(UploadBridge, AMissingOrUsedArgumentRejectsTheCallBeforeItRuns) {
    auto [token, answer] = upload("abc", true);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 204 "));
    ASSERT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).value.toLongLong(), 3);
    // One call has run by now. The count must not move again, since each call below has to fail
    // while its arguments are being put together.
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
        // All three cases give the same message, because the bridge can say only that nothing is
        // waiting under that token. Arguments are counted from 1 in the text.
        EXPECT_EQ(s.value.toString(),
                  "bad arguments for Text: argument 1 did not arrive (its upload is unknown, used or expired)");
    }
    // Binary data where a text is expected, and the other way round, are refused by type.
    auto [binToken, binAnswer] = upload("xyz", false);
    ASSERT_TRUE(binAnswer.startsWith("HTTP/1.1 204 "));
    Settled s = callAndWait("Text", QJsonArray{placeholder(binToken)});
    EXPECT_EQ(s.value.toString(), "bad arguments for Text: argument 1 must be text, got binary data");
    // The other direction: a plain JSON string does not pass for binary data, even though its
    // bytes could be taken from it.
    s = callAndWait("Bytes", QJsonArray{"xyz", 1});
    EXPECT_EQ(s.value.toString(), "bad arguments for Bytes: argument 1 must be binary data, got text");
    EXPECT_EQ(ran.calls.load(), before) << "no operation ran";
}

TEST_F(UploadBridge, RefusedRequestsAreAnsweredAndClosedAndStoreNothing) {
    auto [token, answer] = upload("abc", true, "https://example.com");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 403 ")) << answer.constData();
    EXPECT_TRUE(answer.contains("Connection: close"));
    const QUrl base(bridge.grantUpload(1, false).value("address").toString());
    // exchange() uses only the host and port of the address; the path is in the bytes sent. Here
    // both method and path are wrong, and the method decides: 405, not 404.
    EXPECT_TRUE(exchange(base, "GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 405 "));
    EXPECT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).outcome, int(Outcome::Failure));
    EXPECT_EQ(ran.calls.load(), 0);
}

TEST_F(UploadBridge, AWebSocketMessageArrivesAndTheEndpointClosesWithItsCode) {
    QByteArray binary(200000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 31 + i / 7);
    const QJsonObject slot = bridge.grantUpload(double(binary.size()), false);
    const QUrl address(slot.value("address").toString());
    const QString token = slot.value("token").toString();
    // 5000 bytes go out in the two-byte length form and the other 195000 in the eight-byte form,
    // so one message covers both over a real connection.
    const QByteArray answer = exchange(address, opening(token.toLatin1()) + frame(ws::Binary, binary.first(5000), false) +
                                                    frame(ws::Continuation, binary.sliced(5000)));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 101 Switching Protocols\r\n")) << answer.left(200).constData();
    // The close frame follows the blank line of the handshake answer directly: the endpoint sends
    // no other frame, and nothing after it.
    EXPECT_TRUE(answer.endsWith("\r\n\r\n" + ws::closeFrame(ws::Normal))) << "closed with 1000 once the message is whole";
    const Settled s = callAndWait("Bytes", QJsonArray{placeholder(token), 1});
    EXPECT_EQ(s.value.toLongLong(), binary.size() + 1);
    EXPECT_EQ(ran.bytes, binary);

    // Refused after opening: a close frame with the reason's code; before: an HTTP status.
    const QString small = bridge.grantUpload(2, false).value("token").toString();
    // Three bytes against a grant of two. The old address still serves, because the endpoint's
    // port is shared and the token travels in the opening.
    EXPECT_TRUE(exchange(address, opening(small.toLatin1()) + frame(ws::Binary, "abc"))
                    .endsWith("\r\n\r\n" + ws::closeFrame(ws::TooBig)));
    const QString other = bridge.grantUpload(2, false).value("token").toString();
    EXPECT_TRUE(exchange(address, opening(other.toLatin1(), "https://example.com")).startsWith("HTTP/1.1 403 "));
    EXPECT_EQ(callAndWait("Bytes", QJsonArray{placeholder(small), 1}).outcome, int(Outcome::Failure));
    // Only the first call ran; the one naming the refused upload failed before reaching its
    // operation.
    EXPECT_EQ(ran.calls.load(), 1);
}

TEST_F(UploadBridge, APageReloadDropsEverySlot) {
    auto [token, answer] = upload("abc", true);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 204 "));
    bridge.grantUpload(5, false);
    // One slot holds arrived data and the other is still waiting for it. A reload has to drop both
    // kinds, since the page that knew their tokens is gone.
    EXPECT_EQ(bridge.uploadSlots().size(), 2u);
    bridge.pageLoading();
    EXPECT_EQ(bridge.uploadSlots().size(), 0u);
    EXPECT_EQ(callAndWait("Text", QJsonArray{placeholder(token)}).outcome, int(Outcome::Failure));
}

TEST(UploadServer, CutsOffASlowSender) {
    // The head and half the body, then nothing more: as a POST and as a WebSocket message.
    struct Row {
        const char* label;
        std::function<QByteArray(const QByteArray& token)> make;
        QByteArray answerStart, answerEnd;
    };
    // Both rows promise 10 bytes and deliver 5. Before an opening is accepted the cut-off can be a
    // 408, but after the 101 it can only be a close frame.
    const Row rows[] = {
        {"POST", [](auto& t) { return request(t, "01234").replace("Content-Length: 5", "Content-Length: 10"); },
         "HTTP/1.1 408 ", "\r\n\r\n"},
        {"WebSocket", [](auto& t) { return opening(t) + frame(ws::Binary, "0123456789").chopped(5); },
         "HTTP/1.1 101 ", ws::closeFrame(ws::PolicyViolation)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        UploadSlots pending;
        UploadRules r = rules();
        UploadServer server(pending, r);
        // The 300 ms limit must be what ends the exchange. The test's own wait gives up only after
        // 5 s, so the 3000 ms bound below tells the two apart.
        server.setRequestTimeout(300);
        const QString token = *pending.grant(10, UploadKind::Binary);
        const QUrl address(server.baseAddress() + token);
        QElapsedTimer t;
        t.start();
        const QByteArray answer = exchange(address, row.make(token.toLatin1()));
        EXPECT_TRUE(answer.startsWith(row.answerStart)) << answer.constData();
        EXPECT_TRUE(answer.endsWith(row.answerEnd));
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_EQ(pending.size(), 0u) << "the slot of a cut-off request is given up";
    }
}
