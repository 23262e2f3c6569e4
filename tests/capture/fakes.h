/*
 * Stands in for the platform's screen and window calls, so the code under test runs without a real
 * desktop. A test sets the public fields that decide the answers, runs an operation, then reads
 * back what was recorded. Captured pixels are computed from their virtual-screen position, so a
 * test can predict them. Settings such as failWith are read without the mutex and must be set
 * before threads start.
 */
#pragma once
// A fake screen (displays with a known pattern) and a fake window system that records what
// the capture operations ask of it.
#include <QStringList>

#include <array>
#include <functional>

#include <mutex>
#include <set>

#include "platform/screen_source.h"
#include "platform/window_system.h"
#include "support/call_log.h"

namespace quorvane::testing {

using platform::ScreenRect;

/// The pattern every fake display shows at virtual-screen point (x, y).
inline std::array<std::uint8_t, 4> fakePixel(int x, int y) {
    // The casts keep the low eight bits, so negative coordinates work too: x = -1, y = 0 gives
    // 249, 0, 255. The last byte is opaque alpha.
    return {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(x ^ y),
            255};
}

class FakeScreen : public platform::ScreenSource {
public:
    std::vector<ScreenRect> displayList;
    std::string failWith;  // non-empty: every capture fails with this text
    std::vector<ScreenRect> captured;

    explicit FakeScreen(std::vector<ScreenRect> d = {{0, 0, 1920, 1080}}) : displayList(std::move(d)) {}

    int enumerations = 0;  // calls of displays()

    std::vector<ScreenRect> displays() override {
        std::lock_guard lock(mutex_);
        ++enumerations;
        return displayList;
    }
    platform::CaptureResult captureRect(const ScreenRect& r) override {
        {
            // The lock covers only the record, so parallel captures can fill their pixels at the
            // same time. A capture that then fails is still recorded.
            std::lock_guard lock(mutex_);
            captured.push_back(r);
        }
        if (!failWith.empty()) return {{}, failWith};
        platform::CaptureResult out;
        out.image.width = r.width();
        out.image.height = r.height();
        out.image.pixels.resize(static_cast<std::size_t>(r.width()) * r.height() * 4);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const auto p = fakePixel(r.left + x, r.top + y);
                // Rows are packed without padding: in an image 10 wide, pixel (2, 1) starts at
                // byte (10 + 2) * 4 = 48.
                std::copy(p.begin(), p.end(), out.image.pixels.begin() + (std::size_t(y) * r.width() + x) * 4);
            }
        return out;
    }

private:
    std::mutex mutex_;
};

/// Windows 1.. of the process; `onScreen` says which are visible and not minimised.
class FakeWindows : public platform::WindowSystem {
public:
    std::vector<platform::WindowHandle> windows{1};
    std::set<platform::WindowHandle> onScreen{1};
    bool showMakesVisible = true;     // showWithoutActivating puts a window on screen
    bool placementReadable = true;
    platform::WindowPlacement current{{100, 80, 1300, 880}, false, false, false};
    bool topmost = false;
    platform::ActiveWindowFrame active{platform::ActiveWindowFrame::Status::Found, {10, 10, 410, 310}};
    std::function<void()> onLook;  // runs at every windowOnScreen

    std::vector<platform::WindowHandle> processWindows() override { return windows; }
    bool windowOnScreen(platform::WindowHandle w) override {
        // Runs before the lock is taken, so the callback may call setOnScreen without deadlocking,
        // and its change already counts for this answer.
        if (onLook) onLook();
        std::lock_guard lock(mutex_);
        ++looks;
        return onScreen.count(w) > 0;
    }
    // The call is logged even when showMakesVisible is false and the window stays hidden.
    void showWithoutActivating(platform::WindowHandle w) override {
        record("showNoActivate:" + QString::number(w));
        if (showMakesVisible) {
            std::lock_guard lock(mutex_);
            onScreen.insert(w);
        }
    }
    std::optional<platform::WindowPlacement> placement(platform::WindowHandle w) override {
        record("placement:" + QString::number(w));
        if (!placementReadable) return std::nullopt;
        return current;
    }
    // Overwrites the one placement shared by all handles, so a later placement() returns the cover
    // rectangle until restorePlacement puts another back.
    void coverAsTopmost(platform::WindowHandle w, const ScreenRect& r) override {
        record(QStringLiteral("cover:%1 %2,%3 %4x%5").arg(w).arg(r.left).arg(r.top).arg(r.width()).arg(r.height()));
        current = {r, false, false, false};
        topmost = true;
    }
    void restorePlacement(platform::WindowHandle w, const platform::WindowPlacement& p) override {
        record(QStringLiteral("restore:%1").arg(w));
        current = p;
        topmost = false;
    }
    platform::ActiveWindowFrame activeWindowFrame() override { return active; }

    QStringList calls() const { return log_.calls(); }
    void setOnScreen(std::set<platform::WindowHandle> s) {
        std::lock_guard lock(mutex_);
        onScreen = std::move(s);
    }
    // Counts windowOnScreen calls, which do not appear in calls().
    int looks = 0;

private:
    void record(const QString& c) { log_.record(c); }
    std::mutex mutex_;
    CallLog log_;
};

}  // namespace quorvane::testing
