#pragma once
// One upload connection's request, fed with the bytes as they arrive (no sockets here, so a
// body split over any number of reads is tested directly). The body comes either as a POST's
// body or, after a WebSocket opening, as the one binary message the page sends (its frames
// unmasked into place as they arrive).
#include "bridge/upload_request.h"
#include "bridge/upload_slots.h"
#include "bridge/upload_websocket.h"

#include <utility>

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
    // (a request carries one body and nothing after it); after a WebSocket's message they are
    // ignored (only the page's answer to the closing can follow).
    State feed(QByteArrayView bytes);
    // The connection ended or timed out before the request was whole.
    void abandon();

    State state() const { return state_; }
    const Refusal& refusal() const { return refusal_; }
    // Whether the request opened a WebSocket (answered with a close frame, not a status).
    bool webSocket() const { return webSocket_; }
    // Bytes to send back before the end: the WebSocket opening's answer, once.
    QByteArray takeReply() { return std::exchange(reply_, {}); }

private:
    State refuse(int status, const char* reason, quint16 closeCode = 0);
    State readFrames(QByteArrayView bytes);
    State frameEnded();

    UploadSlots& slots_;
    const UploadRules& rules_;
    State state_ = State::Reading;
    Refusal refusal_;
    QByteArray head_;      // bytes before the head was complete
    QByteArray token_;     // once the slot was claimed
    qint64 expected_ = -1;
    QByteArray body_;

    // WebSocket: the message is written into body_ (sized up front) as it arrives.
    bool webSocket_ = false;
    QByteArray reply_;
    QByteArray frameHead_;  // bytes of a frame head not yet whole
    bool messageStarted_ = false;
    qint64 received_ = 0;   // message bytes so far
    ws::FrameHead frame_;   // the frame being read
    qint64 frameRead_ = 0;  // of its payload
};

}  // namespace quorvane
