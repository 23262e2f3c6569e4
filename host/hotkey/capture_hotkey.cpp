#include "hotkey/capture_hotkey.h"

#include "app/app.h"
#include "hotkey/parse_hotkey.h"
#include "platform/global_hotkey.h"

#include <exception>

namespace quorvane {
namespace {

unsigned modifierBits(const std::vector<hotkey::Modifier>& modifiers) {
    unsigned bits = 0;
    for (hotkey::Modifier m : modifiers) {
        switch (m) {
            case hotkey::Modifier::Alt: bits |= platform::kHotkeyAlt; break;
            case hotkey::Modifier::Ctrl: bits |= platform::kHotkeyCtrl; break;
            case hotkey::Modifier::Shift: bits |= platform::kHotkeyShift; break;
            case hotkey::Modifier::Win: bits |= platform::kHotkeyWin; break;
        }
    }
    return bits;
}

}  // namespace

void emitRuntimeCapture(App* app) {
    if (!app || !app->ctx()) return;
    app->emitEvent(kCaptureEvent);
}

Result<QString> App::SetCaptureHotkey(QString text) {
    std::lock_guard lock(hotkeyMutex_);
    hotkey::ParseResult parsed = hotkey::parseHotkey(text);
    // A text that does not parse leaves the current combination working.
    if (!parsed.hotkey) return Error(parsed.error);

    if (hotkeyRegistration_) {
        hotkeyRegistration_->withdraw();
        hotkeyRegistration_.reset();
    }
    if (!globalHotkeys_) globalHotkeys_ = platform::makeGlobalHotkeys();
    platform::HotkeyRegistrationResult registered = globalHotkeys_->registerHotkey(
        modifierBits(parsed.hotkey->modifiers), parsed.hotkey->keyCode, [this] { emitCaptureEventDeferred(); });
    if (!registered.registration)
        return Error::wrap(QStringLiteral("register hotkey failed"), QString::fromStdString(registered.error));
    hotkeyRegistration_ = std::move(registered.registration);
    return parsed.hotkey->normalized;
}

void App::unregisterHotkey() {
    {
        std::lock_guard lock(hotkeyMutex_);
        if (hotkeyRegistration_) {
            hotkeyRegistration_->withdraw();
            hotkeyRegistration_.reset();
        }
    }
    // Withdrawing happens at shutdown, when the shell is about to go: a press still waiting
    // for its delay must not send its event into a shell that no longer exists.
    deferredTasks_.stop();
}

void App::emitCaptureEventDeferred() {
    if (!ctx()) return;
    deferredTasks_.runAfter(kCaptureEventDelay, [this] { emitCaptureEvent(); });
}

void App::emitCaptureEvent() {
    try {
        emitRuntimeCapture(this);
    } catch (const std::exception&) {
        // A capture request that cannot be delivered is dropped; the next press tries again.
    }
}

void App::setGlobalHotkeys(std::unique_ptr<platform::GlobalHotkeys> facility) {
    std::lock_guard lock(hotkeyMutex_);
    globalHotkeys_ = std::move(facility);
}

}  // namespace quorvane
