#pragma once
// The few pieces of the WebSocket protocol the upload endpoint speaks: the handshake answer,
// reading the head of a frame the page sent, unmasking its payload, and the close frame the
// endpoint ends with. Pure functions over bytes, so every malformed frame is tested directly.
#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace quorvane {

namespace ws {

enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

// Close codes the endpoint ends a connection with.
enum CloseCode : quint16 {
    Normal = 1000,          // the message arrived whole
    ProtocolError = 1002,   // a frame the endpoint does not accept
    UnsupportedData = 1003, // not binary
    PolicyViolation = 1008, // the message is not the granted size
    TooBig = 1009,          // more bytes than granted
};

struct FrameHead {
    bool fin = false;
    quint8 opcode = 0;
    std::array<quint8, 4> mask{};
    qint64 length = 0;
    qsizetype headBytes = 0;  // the payload starts here
};

struct FrameParse {
    enum class State { Incomplete, Ready, Refused };
    State state = State::Incomplete;
    FrameHead head;          // when Ready
    quint16 closeCode = 0;   // when Refused
    QByteArray reason;       // when Refused, for the log
};

// Reads a frame head at the start of `received`. Only what a browser sends is Ready: no
// reserved bits, masked, a 64-bit length below 2^63, control frames whole and short.
FrameParse parseFrameHead(QByteArrayView received);

// XORs `bytes` with `mask`, the first byte being at `offset` in its frame's payload.
void unmask(char* bytes, qsizetype n, const std::array<quint8, 4>& mask, qint64 offset);

// The value of Sec-WebSocket-Accept for a Sec-WebSocket-Key.
QByteArray acceptValue(QByteArrayView key);
// "101 Switching Protocols" accepting the key.
QByteArray handshakeResponse(QByteArrayView key);
// An unmasked close frame with `code`, as the endpoint sends it.
QByteArray closeFrame(quint16 code);
// Whether `key` is a Sec-WebSocket-Key: base64 of 16 bytes (24 characters).
bool isKeyShaped(QByteArrayView key);

}  // namespace ws

}  // namespace quorvane
