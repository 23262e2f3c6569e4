#pragma once
// A combination as the freedesktop shortcuts format writes it, for the GlobalShortcuts
// portal's "preferred_trigger": modifier names joined by '+', then the key's XKB keysym name
// ("CTRL+SHIFT+s"). Pure code, tested directly.
#include <QString>

namespace quorvane::platform {

/// The trigger for modifiers (HotkeyModifier bits) + key (a virtual-key code of the hotkey
/// grammar: 'A'..'Z', '0'..'9', 0x70..0x7B for F1..F12); empty for any other key code.
QString shortcutTrigger(unsigned modifiers, int keyCode);

}  // namespace quorvane::platform
