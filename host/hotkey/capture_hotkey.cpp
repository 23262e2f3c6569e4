#include "hotkey/capture_hotkey.h"

#include "hotkey/parse_hotkey.h"
#include "platform/global_hotkey.h"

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

bool desktopBindsKey(const platform::CaptureKeyWay& way) { return way.kind == platform::CaptureKeyWay::Kind::Desktop; }

// Shown after "Горячая клавиша: register hotkey failed: " in the page's toast.
QString bindInDesktopText(const std::string& command) {
    return QStringLiteral("в сеансе Wayland сочетание клавиш задаётся в настройках клавиатуры рабочего стола: "
                          "назначьте его команде «%1»")
        .arg(QString::fromStdString(command));
}

}  // namespace

Result<QString> CaptureHotkey::SetCaptureHotkey(QString text) {
    std::lock_guard lock(mutex_);
    asked_ = true;
    const platform::CaptureKeyWay way = hotkeys_.captureKeyWay();
    if (desktopBindsKey(way))
        return Error::wrap(QStringLiteral("register hotkey failed"), bindInDesktopText(way.command));
    return replaceWith(text);
}

QJsonObject CaptureHotkey::CaptureHotkeyWay() {
    const platform::CaptureKeyWay way = hotkeys_.captureKeyWay();
    switch (way.kind) {
        case platform::CaptureKeyWay::Kind::Grab: return {{"kind", "grab"}};
        case platform::CaptureKeyWay::Kind::Desktop: {
            QJsonObject answer{{"kind", "desktop"}, {"command", QString::fromStdString(way.command)}};
            if (shortcut_.offered()) answer.insert("offersShortcut", true);
            return answer;
        }
    }
    return {{"kind", "grab"}};
}

Result<bool> CaptureHotkey::HasDesktopShortcut() {
    if (!shortcut_.offered()) return false;
    Result<bool> present = shortcut_.present();
    if (!present) return Error::wrap(QStringLiteral("не удалось прочитать сочетание"), present.error());
    return present;
}

Result<QString> CaptureHotkey::SetDesktopShortcut(bool on, QString text) {
    const QString failed = on ? QStringLiteral("не удалось добавить сочетание") : QStringLiteral("не удалось убрать сочетание");
    // Only where the desktop binds the key: where the program grabs it, an entry would run a
    // second capture on every press.
    const platform::CaptureKeyWay way = hotkeys_.captureKeyWay();
    if (!desktopBindsKey(way) || !shortcut_.offered())
        return Error::wrap(failed, QStringLiteral("настройки клавиатуры этого рабочего стола не принимают сочетаний программы"));
    if (!on) {
        if (Status removed = shortcut_.remove(); !removed.ok()) return Error::wrap(failed, removed.error());
        return QString();
    }
    hotkey::ParseResult parsed = hotkey::parseHotkey(text);
    if (!parsed.hotkey) return Error::wrap(failed, parsed.error);
    Status written = shortcut_.put(QString::fromStdString(way.command), modifierBits(parsed.hotkey->modifiers),
                                   parsed.hotkey->keyCode);
    if (!written.ok()) return Error::wrap(failed, written.error());
    return parsed.hotkey->normalized;
}

void CaptureHotkey::registerDefault() {
    std::lock_guard lock(mutex_);
    // Where the desktop binds the key there is nothing to grab, and nothing to report.
    if (!asked_ && !desktopBindsKey(hotkeys_.captureKeyWay()))
        (void)replaceWith(QString::fromLatin1(hotkey::kDefaultHotkey));
}

Result<QString> CaptureHotkey::replaceWith(const QString& text) {
    hotkey::ParseResult parsed = hotkey::parseHotkey(text);
    // A text that does not parse leaves the current combination working.
    if (!parsed.hotkey) return Error(parsed.error);

    if (registration_) {
        registration_->withdraw();
        registration_.reset();
    }
    platform::HotkeyRegistrationResult registered = hotkeys_.registerHotkey(
        modifierBits(parsed.hotkey->modifiers), parsed.hotkey->keyCode, [this] { event_.sendLater(); });
    if (!registered.registration)
        return Error::wrap(QStringLiteral("register hotkey failed"), QString::fromStdString(registered.error));
    registration_ = std::move(registered.registration);
    return parsed.hotkey->normalized;
}

void CaptureHotkey::withdraw() {
    {
        std::lock_guard lock(mutex_);
        if (registration_) {
            registration_->withdraw();
            registration_.reset();
        }
    }
    // Withdrawing happens at shutdown, when the shell is about to go: a press still waiting
    // for its delay must not send its event into a shell that no longer exists.
    event_.stop();
}

}  // namespace quorvane
