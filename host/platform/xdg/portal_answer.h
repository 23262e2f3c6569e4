#pragma once
// What a desktop's screenshot call waits for and what comes of it, apart from D-Bus: how long a
// call may wait (longer where the desktop asks the user first), and the user's text for each
// way it can end without a picture. The screenshot portal's calls end so, and KWin's own.
#include "platform/screen_permission.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <string>

namespace quorvane::platform {

/// How long one screenshot call may wait, and whom to tell when it waits for the user.
struct PortalWait {
    /// A desktop that answers by itself: no answer by then is an error.
    int answerMs = 5000;
    /// Where the desktop keeps no answer yet it may ask the user first: no answer after
    /// `askedAfterMs` means it asks, `asked` runs, and the call waits `questionMs` in all.
    bool mayAsk = false;
    int askedAfterMs = 700;
    int questionMs = 30000;
    std::function<void()> asked;
};

/// The wait for a call when the desktop keeps `stored`.
PortalWait portalWaitFor(StoredAnswer stored);

/// How a screenshot call ended.
struct PortalAnswer {
    enum class Kind {
        Picture,     // `image`, or else `png`, holds it
        Cancelled,   // the user closed the desktop's question or dialog
        Refused,     // the desktop refused (a kept refusal, or its own policy)
        Unanswered,  // no answer within the wait
        Failed,      // the call itself failed: `detail` says how
    };
    Kind kind = Kind::Failed;
    QImage image;
    QByteArray png;
    QString detail;
    bool asked = false;  // the user was being asked when the call ended
    int waitedMs = 0;    // Unanswered: the whole wait
};

/// The capture's error for an answer without a picture, naming what the user can do; `stored`
/// is the desktop's kept answer after the call. Empty for a picture.
std::string portalFailureText(const PortalAnswer& answer, StoredAnswer stored);

}  // namespace quorvane::platform
