#include "platform/xdg/portal_screen_source.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <mutex>


namespace quorvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// Captures that overlap one portal call, or follow it this closely, share its picture: the
/// capture flow asks for every display at once, and a portal call per display would be slower
/// and, where the desktop asks the user, ask again for each.
constexpr auto kSameRun = std::chrono::milliseconds(250);

class PortalScreenSource final : public ScreenSource, public ScreenPermission {
public:
    explicit PortalScreenSource(PortalSourceParts parts) : parts_(std::move(parts)) {}

    std::vector<ScreenRect> displays() override {
        std::vector<ScreenRect> out;
        for (const PortalDisplay& d : parts_.displays())
            if (!d.placed.empty()) out.push_back(d.placed);
        return out;
    }

    CaptureResult captureRect(const ScreenRect& rect) override {
        Shot shot = picture();
        if (!shot.error.empty()) return {{}, shot.error};
        return cutPortalPicture(shot.image, parts_.displays(), rect);
    }

    ScreenPermission* permission() override { return this; }

    void setAskedNotice(std::function<void()> asked) override {
        std::lock_guard lock(mutex_);
        asked_ = std::move(asked);
    }

    StoredAnswer storedAnswer() override { return parts_.storedAnswer(); }

    Status forgetAnswer() override { return parts_.forgetAnswer(); }

private:
    struct Shot {
        QImage image;
        std::string error;
        Clock::time_point answered;
    };

    /// The run's picture: the one being taken, or taken a moment ago, or a new one.
    Shot picture() {
        std::unique_lock lock(mutex_);
        if (inFlight_) {
            const std::uint64_t waitingFor = calls_;
            done_.wait(lock, [&] { return !inFlight_ || calls_ != waitingFor; });
            return last_;
        }
        // Only a picture is shared with captures that come after it: a refusal or a question
        // left unanswered may be different by the next request (the user took a refusal back).
        if (calls_ > 0 && last_.error.empty() && Clock::now() - last_.answered < kSameRun) return last_;
        inFlight_ = true;
        lock.unlock();
        Shot shot = take();
        lock.lock();
        last_ = shot;
        inFlight_ = false;
        ++calls_;
        done_.notify_all();
        return shot;
    }

    Shot take() {
        Shot shot;
        PortalWait wait = portalWaitFor(parts_.storedAnswer());
        {
            std::lock_guard lock(mutex_);
            wait.asked = asked_;
        }
        const PortalAnswer answer = parts_.screenshot(parts_.parentWindow(), wait);
        shot.answered = Clock::now();
        if (answer.kind != PortalAnswer::Kind::Picture) {
            // A refusal reads differently when the desktop keeps it: asked again after the call.
            const StoredAnswer stored =
                answer.kind == PortalAnswer::Kind::Refused ? parts_.storedAnswer() : StoredAnswer::Unknown;
            shot.error = portalFailureText(answer, stored);
            return shot;
        }
        shot.image = answer.image.isNull() ? QImage::fromData(answer.png) : answer.image;
        if (shot.image.isNull()) shot.error = "the desktop's picture does not decode";
        shot.answered = Clock::now();
        return shot;
    }

    PortalSourceParts parts_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool inFlight_ = false;
    std::uint64_t calls_ = 0;
    Shot last_;
    std::function<void()> asked_;
};

}  // namespace

std::unique_ptr<ScreenSource> makePortalScreenSource(PortalSourceParts parts) {
    return std::make_unique<PortalScreenSource>(std::move(parts));
}

}  // namespace quorvane::platform
