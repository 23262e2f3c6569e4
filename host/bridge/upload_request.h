#pragma once
// The upload endpoint's request reader. What a connection sent is outside input: this part
// only turns bytes into a request head or a refusal and keeps no state, so every way a
// request can be wrong is tested directly.
#include <QByteArray>
#include <QByteArrayView>

namespace quorvane {

// What the endpoint accepts.
struct UploadRules {
    QByteArray pathPrefix = "/__upload/";  // the token follows it
    QByteArray origin;                     // the page's own origin, e.g. "quorvane://app"
    qsizetype maxHeadBytes = 8 * 1024;     // request line and headers together
    qint64 maxBodyBytes = 256LL << 20;
};

// A request the endpoint turns away: the HTTP status and a short reason for the log.
struct Refusal {
    int status = 400;
    QByteArray reason;
    // Once a WebSocket is open the answer is a close frame with this code instead (0: not open).
    quint16 closeCode = 0;
};

struct UploadHead {
    QByteArray token;
    qint64 contentLength = 0;    // a POST's body
    QByteArray webSocketKey;     // a WebSocket opening's Sec-WebSocket-Key; empty for a POST
    qsizetype headBytes = 0;  // the body starts here
};

struct HeadParse {
    enum class State { Incomplete, Ready, Refused };
    State state = State::Incomplete;
    UploadHead head;  // when Ready; when Refused, the token if the request named one
    Refusal refusal;  // when Refused
};

// Reads the head of `received` (everything the connection sent so far): Incomplete until the
// blank line after the headers has arrived, then Ready or Refused. Only
// `POST <prefix><token>` with an Origin equal to the page's, one plain decimal Content-Length
// within the limit and no other framing is Ready; so is `GET <prefix><token>` opening a
// WebSocket (version 13, one well-formed key, no body) with that Origin. The token itself is
// checked by the caller.
HeadParse parseUploadHead(QByteArrayView received, const UploadRules& rules);

// Whether `token` has the form the slots hand out (32 lowercase hex digits).
bool isTokenShaped(QByteArrayView token);

}  // namespace quorvane
