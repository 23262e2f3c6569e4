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

class PortalScreenSource final : public ScreenSource {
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
        if (calls_ > 0 && Clock::now() - last_.answered < kSameRun) return last_;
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
        Result<QByteArray> png = parts_.screenshot(parts_.parentWindow(), parts_.timeoutMs);
        shot.answered = Clock::now();
        if (!png.ok()) {
            shot.error = png.error().text().toStdString();
            return shot;
        }
        shot.image = QImage::fromData(png.value());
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
};

}  // namespace

std::unique_ptr<ScreenSource> makePortalScreenSource(PortalSourceParts parts) {
    return std::make_unique<PortalScreenSource>(std::move(parts));
}

}  // namespace quorvane::platform
