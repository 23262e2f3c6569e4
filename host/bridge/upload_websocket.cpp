/*
 * Reads and writes the bytes of the WebSocket exchange without keeping state: a key is checked and
 * answered, frame heads are parsed, payloads unmasked and a close frame built. Parsing begins at
 * the first byte on each call, so a caller that gets Incomplete repeats it with more bytes.
 */
#include "bridge/upload_websocket.h"

#include <QCryptographicHash>

#include <cstring>

namespace quorvane::ws {

namespace {

FrameParse refused(quint16 code, const char* reason) {
    FrameParse p;
    p.state = FrameParse::State::Refused;
    p.closeCode = code;
    p.reason = reason;
    return p;
}

quint8 byteAt(QByteArrayView v, qsizetype i) { return quint8(v[i]); }

}  // namespace

// Works through the head in wire order and refuses as soon as the bytes at hand show a fault, even
// if the rest is still to come. For 82 FE 01 2C the short length is 126, so the real one is 0x012C
// = 300, the mask sits at bytes 4 to 7 and the payload starts at 8.
FrameParse parseFrameHead(QByteArrayView received) {
    if (received.size() < 2) return {};
    const quint8 b0 = byteAt(received, 0), b1 = byteAt(received, 1);
    if (b0 & 0x70) return refused(ProtocolError, "reserved bits set");
    if (!(b1 & 0x80)) return refused(ProtocolError, "unmasked frame");
    FrameHead head;
    head.fin = b0 & 0x80;
    head.opcode = b0 & 0x0f;
    const quint8 short_length = b1 & 0x7f;
    qsizetype at = 2;
    if (short_length == 126) {
        if (received.size() < 4) return {};
        head.length = (qint64(byteAt(received, 2)) << 8) | byteAt(received, 3);
        at = 4;
    } else if (short_length == 127) {
        if (received.size() < 10) return {};
        // With the top bit clear the value fits a qint64, so the cast below cannot turn negative.
        if (byteAt(received, 2) & 0x80) return refused(ProtocolError, "frame length out of range");
        quint64 n = 0;
        for (qsizetype i = 2; i < 10; ++i) n = (n << 8) | byteAt(received, i);
        head.length = qint64(n);
        at = 10;
    } else {
        head.length = short_length;
    }
    // Checked before the mask is awaited; the limit of 125 also rules out both extended length
    // forms for control frames.
    if (head.opcode >= Close && (!head.fin || head.length > 125)) return refused(ProtocolError, "malformed control frame");
    if (received.size() < at + 4) return {};
    for (int i = 0; i < 4; ++i) head.mask[i] = byteAt(received, at + i);
    head.headBytes = at + 4;

    FrameParse p;
    p.state = FrameParse::State::Ready;
    p.head = head;
    return p;
}

// A payload can be unmasked in pieces as long as offset counts on from the frame's first payload
// byte. At offset 6 the first loop handles two bytes with mask[2] and mask[3]; position 8 then
// starts at mask[0] again, as the wide pattern needs.
void unmask(char* bytes, qsizetype n, const std::array<quint8, 4>& mask, qint64 offset) {
    qsizetype i = 0;
    // Byte by byte up to a multiple of four in the payload, then eight bytes at a time with
    // the mask repeated (it lines up again every four bytes).
    for (; i < n && (offset + i) % 4 != 0; ++i) bytes[i] = char(quint8(bytes[i]) ^ mask[(offset + i) % 4]);
    quint64 wide;
    unsigned char pattern[8];
    for (int k = 0; k < 8; ++k) pattern[k] = mask[k % 4];
    std::memcpy(&wide, pattern, 8);
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        // Copying through memcpy avoids unaligned access, and as pattern and data are loaded
        // alike, byte order does not matter.
        std::memcpy(&word, bytes + i, 8);
        word ^= wide;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < n; ++i) bytes[i] = char(quint8(bytes[i]) ^ mask[(offset + i) % 4]);
}

// The key is hashed as the text that was sent, not decoded, followed by the protocol's fixed GUID.
QByteArray acceptValue(QByteArrayView key) {
    QCryptographicHash sha(QCryptographicHash::Sha1);
    sha.addData(key);
    sha.addData(QByteArrayView("258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    return sha.result().toBase64();
}

QByteArray handshakeResponse(QByteArrayView key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           acceptValue(key) + "\r\n\r\n";
}

// The code goes in network byte order: 1000 is 0x03E8, giving 88 02 03 E8.
QByteArray closeFrame(quint16 code) {
    QByteArray out(4, Qt::Uninitialized);
    out[0] = char(0x80 | Close);
    out[1] = 2;
    out[2] = char(code >> 8);
    out[3] = char(code & 0xff);
    return out;
}

bool isKeyShaped(QByteArrayView key) {
    // Sixteen bytes take 22 base64 characters and two of padding; strict decoding then rejects
    // characters outside the alphabet.
    if (key.size() != 24 || !key.endsWith("==")) return false;
    const auto decoded = QByteArray::fromBase64Encoding(key.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 16;
}

}  // namespace quorvane::ws
