/*
 * Drives one upload from its first byte to a filled slot or a refusal. Bytes gather until the
 * request head parses, the token in it claims a slot, and the body then arrives either as plain
 * bytes or as WebSocket frames. Both ways end by moving the body into the slot, and only when its
 * length equals the granted size. Every refusal goes through one method, which also gives up a
 * claimed slot.
 */
#include "bridge/upload_receiver.h"

#include <algorithm>
#include <cstring>

namespace quorvane {

UploadReceiver::~UploadReceiver() { abandon(); }

void UploadReceiver::abandon() {
    // Does nothing once the upload has ended, so destroying a receiver that is Done leaves its
    // filled slot for the call that names it.
    if (state_ != State::Reading) return;
    refuse(408, "request incomplete", ws::PolicyViolation);
}

UploadReceiver::State UploadReceiver::refuse(int status, const char* reason, quint16 closeCode) {
    // Whatever the slot got so far (even a whole body followed by stray bytes) is dropped.
    if (!token_.isEmpty()) {
        // A slot that was already filled has to be taken out, and the bytes are thrown away; one
        // still being received is abandoned.
        if (state_ == State::Done) slots_.take(QString::fromLatin1(token_));
        else slots_.abandon(token_);
    }
    state_ = State::Refused;
    // Without a code of its own, a WebSocket refusal closes with ProtocolError. Refusals before
    // webSocket_ is set, such as the 413 for an oversized slot, carry code 0 and are answered by
    // status.
    refusal_ = {status, reason, webSocket_ ? (closeCode ? closeCode : quint16(ws::ProtocolError)) : quint16(0)};
    body_ = QByteArray();
    head_ = QByteArray();
    return state_;
}

UploadReceiver::State UploadReceiver::feed(QByteArrayView bytes) {
    if (state_ == State::Done) return bytes.isEmpty() || webSocket_ ? state_ : refuse(400, "bytes after the body");
    if (state_ != State::Reading) return state_;

    if (expected_ < 0) {
        // The head may be split over several reads, so it is parsed again from its start each
        // time. expected_ stays -1 until that succeeds.
        head_.append(bytes);
        const HeadParse p = parseUploadHead(head_, rules_);
        if (p.state == HeadParse::State::Incomplete) return state_;
        if (p.state == HeadParse::State::Refused) {
            // The token is used up whatever was wrong with the request that named it.
            if (!p.head.token.isEmpty() && slots_.claim(p.head.token)) slots_.abandon(p.head.token);
            return refuse(p.refusal.status, p.refusal.reason.constData());
        }
        // The token counts as used from here on, however the rest of the request goes.
        const std::optional<qint64> size = slots_.claim(p.head.token);
        if (!size) return refuse(404, "unknown, used or expired token");
        token_ = p.head.token;
        if (!p.head.webSocketKey.isEmpty()) {
            // The message's size is only known from its frames: the slot's size is checked
            // against the limit instead (before the opening is answered).
            if (*size > rules_.maxBodyBytes) return refuse(413, "body too large");
            webSocket_ = true;
            reply_ = ws::handshakeResponse(p.head.webSocketKey);
            expected_ = *size;
            // Left uninitialised because frames are written over it in order; a message is
            // accepted only when received_ reaches expected_, so no unwritten byte gets into the
            // slot.
            body_ = QByteArray(expected_, Qt::Uninitialized);
            const QByteArray rest = head_.sliced(p.head.headBytes);
            head_ = QByteArray();
            return readFrames(rest);
        }
        if (p.head.contentLength != *size) return refuse(400, "Content-Length differs from the granted size");
        expected_ = *size;
        body_.reserve(expected_);
        // This view points into head_, so head_ may be cleared only after the bytes have been
        // appended to body_.
        bytes = QByteArrayView(head_).sliced(p.head.headBytes);
    }
    if (webSocket_) return readFrames(bytes);
    if (body_.size() + bytes.size() > expected_) return refuse(400, "bytes after the body");
    body_.append(bytes);
    head_ = QByteArray();
    if (body_.size() < expected_) return state_;
    if (!slots_.fill(token_, std::move(body_))) return refuse(410, "the slot is gone");
    body_ = QByteArray();
    state_ = State::Done;
    return state_;
}

UploadReceiver::State UploadReceiver::readFrames(QByteArrayView bytes) {
    while (state_ == State::Reading) {
        if (frameRead_ < frame_.length) {
            // Payload: copied into place and unmasked there.
            const qsizetype n = qsizetype(std::min<qint64>(frame_.length - frameRead_, bytes.size()));
            if (n == 0) return state_;
            char* at = body_.data() + received_;
            std::memcpy(at, bytes.data(), size_t(n));
            // The mask repeats every four bytes of the frame's payload, so the offset within the
            // frame goes along: if 5 bytes came earlier, this piece starts at mask byte 1. It has
            // to run before frameRead_ moves on.
            ws::unmask(at, n, frame_.mask, frameRead_);
            received_ += n;
            frameRead_ += n;
            bytes = bytes.sliced(n);
            if (frameRead_ == frame_.length) frameEnded();
            continue;
        }
        if (bytes.isEmpty()) return state_;
        // A frame head: at most 14 bytes, taken only as far as it reaches.
        const qsizetype before = frameHead_.size();
        const qsizetype take = std::min<qsizetype>(bytes.size(), 14 - before);
        frameHead_.append(bytes.first(take));
        const ws::FrameParse f = ws::parseFrameHead(frameHead_);
        if (f.state == ws::FrameParse::State::Refused) return refuse(400, f.reason.constData(), f.closeCode);
        if (f.state == ws::FrameParse::State::Incomplete) {
            bytes = bytes.sliced(take);
            continue;
        }
        // Only the part of the head that came in this read is skipped: with a 6-byte head of which
        // 2 bytes were kept from before, 4 are dropped and payload follows.
        bytes = bytes.sliced(f.head.headBytes - before);
        frameHead_.clear();
        switch (f.head.opcode) {
        case ws::Binary:
            if (messageStarted_) return refuse(400, "a second message", ws::ProtocolError);
            messageStarted_ = true;
            break;
        case ws::Continuation:
            if (!messageStarted_) return refuse(400, "continuation without a message", ws::ProtocolError);
            break;
        case ws::Text: return refuse(400, "a text message", ws::UnsupportedData);
        case ws::Close: return refuse(400, "closed before the message was whole", ws::Normal);
        default: return refuse(400, "unexpected frame", ws::ProtocolError);
        }
        // Keeps the copy above inside body_: with 100 bytes granted and 60 received, a frame of 40
        // passes and one of 41 is refused before its payload is read.
        if (f.head.length > expected_ - received_) return refuse(413, "more bytes than granted", ws::TooBig);
        frame_ = f.head;
        frameRead_ = 0;
        // An empty frame never enters the payload branch, so it is ended here; an empty last
        // continuation can thus complete the message.
        if (frame_.length == 0) frameEnded();
    }
    return state_;
}

UploadReceiver::State UploadReceiver::frameEnded() {
    // More frames follow, so the state stays Reading. The caller's loop sees the outcome through
    // state_, not through the returned value.
    if (!frame_.fin) return state_;
    if (received_ != expected_) return refuse(400, "message shorter than granted", ws::PolicyViolation);
    if (!slots_.fill(token_, std::move(body_))) return refuse(410, "the slot is gone", ws::PolicyViolation);
    body_ = QByteArray();
    state_ = State::Done;
    return state_;
}

}  // namespace quorvane
