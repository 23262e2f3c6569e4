#include "bridge/upload_receiver.h"

namespace quorvane {

UploadReceiver::~UploadReceiver() { abandon(); }

void UploadReceiver::abandon() {
    if (state_ != State::Reading) return;
    refuse(408, "request incomplete");
}

UploadReceiver::State UploadReceiver::refuse(int status, const char* reason) {
    // Whatever the slot got so far (even a whole body followed by stray bytes) is dropped.
    if (!token_.isEmpty()) {
        if (state_ == State::Done) slots_.take(QString::fromLatin1(token_));
        else slots_.abandon(token_);
    }
    state_ = State::Refused;
    refusal_ = {status, reason};
    body_ = QByteArray();
    head_ = QByteArray();
    return state_;
}

UploadReceiver::State UploadReceiver::feed(QByteArrayView bytes) {
    if (state_ == State::Done) return bytes.isEmpty() ? state_ : refuse(400, "bytes after the body");
    if (state_ != State::Reading) return state_;

    if (expected_ < 0) {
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
        if (p.head.contentLength != *size) return refuse(400, "Content-Length differs from the granted size");
        expected_ = *size;
        body_.reserve(expected_);
        bytes = QByteArrayView(head_).sliced(p.head.headBytes);
    }
    if (body_.size() + bytes.size() > expected_) return refuse(400, "bytes after the body");
    body_.append(bytes);
    head_ = QByteArray();
    if (body_.size() < expected_) return state_;
    if (!slots_.fill(token_, std::move(body_))) return refuse(410, "the slot is gone");
    body_ = QByteArray();
    state_ = State::Done;
    return state_;
}

}  // namespace quorvane
