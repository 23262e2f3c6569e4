#pragma once
// The user's answer to the desktop's question whether the program may read the screen, where
// the desktop asks one (GNOME asks on the first shot and keeps the answer for good). The
// capture unit tells the page while the question waits, and lets the user take a stored
// refusal back so the desktop asks again.
#include "base/result.h"

#include <functional>

namespace quorvane::platform {

/// What the desktop keeps of the user's answer.
enum class StoredAnswer {
    Unknown,  // the desktop keeps no answers the program can read
    None,     // nothing kept: the desktop may ask at the next shot
    Yes,      // allowed
    No,       // refused: every shot is refused until the answer is taken back
};

class ScreenPermission {
public:
    virtual ~ScreenPermission() = default;

    /// `asked` runs, on the capturing thread, each time a capture begins to wait for the
    /// user's answer to the desktop's question. Set once, before the first capture.
    virtual void setAskedNotice(std::function<void()> asked) = 0;

    /// The answer kept now. Asks the desktop: not for a hot path.
    virtual StoredAnswer storedAnswer() = 0;

    /// Forgets the kept answer, so the desktop asks the user again at the next shot.
    virtual Status forgetAnswer() = 0;
};

}  // namespace quorvane::platform
