/*
 * Checks two conversions around global shortcuts. A modifier mask and a key code become the
 * portal's trigger text, tested through a table that also holds the codes to be refused. KDE's
 * stored key list becomes a verdict on whether a shortcut holds a key, tested directly on short
 * lists.
 */
#include "platform/global_hotkey.h"
#include "platform/xdg/kde_global_accel.h"
#include "platform/xdg/shortcut_trigger.h"

#include <gtest/gtest.h>

namespace quorvane::platform {
namespace {

// ---- the combination as the portal's preferred_trigger ----

struct TriggerCase {
    const char* what;
    unsigned modifiers;
    // Letters and digits are given as their character codes, letters in capitals. Function keys
    // count up from 0x70 for F1, so F12 is 0x70 + 11 = 0x7B.
    int keyCode;
    // Empty when the key has no trigger text: the modifiers are dropped too, so no half-finished
    // "CTRL+" comes out.
    const char* expected;
};

class ShortcutTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(ShortcutTrigger, IsTheShortcutsFormatsText) {
    const TriggerCase& c = GetParam();
    EXPECT_EQ(shortcutTrigger(c.modifiers, c.keyCode), QString::fromUtf8(c.expected)) << c.what;
}

// The refused codes lie right outside the accepted ranges: ':' follows '9', '@' precedes 'A', and
// 0x6F and 0x7C enclose F1 to F12. An off-by-one in a range check shows up here.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutTrigger,
    ::testing::Values(
        TriggerCase{"the default, a letter as its small keysym", kHotkeyCtrl | kHotkeyShift, 'S', "CTRL+SHIFT+s"},
        TriggerCase{"every modifier, in the format's order", kHotkeyWin | kHotkeyShift | kHotkeyAlt | kHotkeyCtrl, 'P',
                    "CTRL+ALT+SHIFT+LOGO+p"},
        TriggerCase{"the Windows key alone", kHotkeyWin, 'A', "LOGO+a"},
        TriggerCase{"the last letter", kHotkeyAlt, 'Z', "ALT+z"},
        TriggerCase{"a digit", kHotkeyCtrl | kHotkeyAlt, '0', "CTRL+ALT+0"},
        TriggerCase{"the last digit", kHotkeyCtrl, '9', "CTRL+9"},
        TriggerCase{"F1", kHotkeyShift, 0x70, "SHIFT+F1"},
        TriggerCase{"F12, two digits", kHotkeyCtrl, 0x7B, "CTRL+F12"},
        TriggerCase{"a key without modifiers", 0, 0x74, "F5"},
        TriggerCase{"a character that is no key of the grammar", kHotkeyCtrl, '@', ""},
        TriggerCase{"between the digits and the letters", kHotkeyCtrl, ':', ""},
        TriggerCase{"past F12", kHotkeyCtrl, 0x7C, ""},
        TriggerCase{"before F1", kHotkeyCtrl, 0x6F, ""},
        TriggerCase{"no key", kHotkeyCtrl, 0, ""}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return "case" + std::to_string(info.index); });

// ---- KDE's store: whether a shortcut got a key ----

TEST(KdeShortcutKeys, AKeyListWithoutAKeyIsAShortcutWhoseCombinationWentElsewhere) {
    // Measured: a combination KWin already holds leaves the portal's shortcut with [0].
    EXPECT_EQ(kde::keysFromList({0}), kde::ShortcutKeys::None);
    EXPECT_EQ(kde::keysFromList({0, 0}), kde::ShortcutKeys::None);
    EXPECT_EQ(kde::keysFromList({0x06000053}), kde::ShortcutKeys::Bound);
    // One non-zero entry is enough wherever it stands; looking at the first entry alone would give
    // None here.
    EXPECT_EQ(kde::keysFromList({0, 0x0C000050}), kde::ShortcutKeys::Bound);
    // An unknown shortcut answers an empty list: nothing to judge by.
    EXPECT_EQ(kde::keysFromList({}), kde::ShortcutKeys::Unknown);
}

}  // namespace
}  // namespace quorvane::platform
