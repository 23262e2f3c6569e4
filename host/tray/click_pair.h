#pragma once
// The tray icon's double-click rule: the second left click within 500 ms (inclusive) of the
// first shows the window; a third click starts a new pair. Kept apart from the icon so the
// rule is tested with exact times.
#include <chrono>
#include <mutex>
#include <optional>

namespace quorvane::tray {

inline constexpr std::chrono::milliseconds kDoubleClickWindow{500};

class ClickPair {
public:
    using Clock = std::chrono::steady_clock;

    /// Records a left click at `now`; true when it completes a pair.
    bool click(Clock::time_point now) {
        std::lock_guard lock(mutex_);  // the click lock: guards only the last-click time
        if (last_ && now - *last_ <= kDoubleClickWindow) {
            last_.reset();
            return true;
        }
        last_ = now;
        return false;
    }

private:
    std::mutex mutex_;
    std::optional<Clock::time_point> last_;
};

}  // namespace quorvane::tray
