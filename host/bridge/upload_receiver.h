#pragma once
// One upload connection's request, fed with the bytes as they arrive (no sockets here, so a
// body split over any number of reads is tested directly).
#include "bridge/upload_request.h"
#include "bridge/upload_slots.h"

namespace quorvane {

class UploadReceiver {
public:
    enum class State { Reading, Done, Refused };

    UploadReceiver(UploadSlots& uploads, const UploadRules& rules) : slots_(uploads), rules_(rules) {}
    // A receiver that ends before Done gives its slot up.
    ~UploadReceiver();
    UploadReceiver(const UploadReceiver&) = delete;
    UploadReceiver& operator=(const UploadReceiver&) = delete;

    // Takes the next bytes the connection sent. Once Done or Refused, further bytes refuse
    // (a request carries one body and nothing after it).
    State feed(QByteArrayView bytes);
    // The connection ended or timed out before the request was whole.
    void abandon();

    State state() const { return state_; }
    const Refusal& refusal() const { return refusal_; }

private:
    State refuse(int status, const char* reason);

    UploadSlots& slots_;
    const UploadRules& rules_;
    State state_ = State::Reading;
    Refusal refusal_;
    QByteArray head_;      // bytes before the head was complete
    QByteArray token_;     // once the slot was claimed
    qint64 expected_ = -1;
    QByteArray body_;
};

}  // namespace quorvane
