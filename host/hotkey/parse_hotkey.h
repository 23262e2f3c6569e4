#pragma once
// The host's reading of hotkey text ("Ctrl+Shift+S"): modifier names, then one key name,
// joined by "+". Pure code: no display, no state, so it is tested directly.
#include <QString>

#include <optional>
#include <vector>

namespace quorvane::hotkey {

enum class Modifier { Alt, Ctrl, Shift, Win };

/// Virtual-key codes as the hotkey text names them: letters and digits are their character
/// codes, F1 to F12 are 0x70 to 0x7B.
inline constexpr int kKeyF1 = 0x70;
inline constexpr int kKeyF12 = 0x7B;

struct Hotkey {
    std::vector<Modifier> modifiers;  // in the order written; a repeated name appears again
    int keyCode = 0;
    QString normalized;  // the input trimmed and upper-cased, inner spacing kept
};

struct ParseResult {
    std::optional<Hotkey> hotkey;
    QString error;  // set exactly when hotkey is empty
};

inline constexpr const char* kDefaultHotkey = "Ctrl+Shift+S";

ParseResult parseHotkey(const QString& text);

}  // namespace quorvane::hotkey
