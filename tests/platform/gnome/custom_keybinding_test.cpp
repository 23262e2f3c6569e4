// The pure parts of GNOME's custom keybindings: which desktops are GNOME, the accelerator text
// the settings daemon reads for every key the hotkey grammar takes, and the list of entry
// paths with the program's own in or out.
#include "hotkey/parse_hotkey.h"
#include "platform/global_hotkey.h"
#include "platform/gnome/custom_keybinding.h"

#include <gtest/gtest.h>

namespace quorvane::platform::gnome {
namespace {

TEST(GnomeDesktop, IsNamedInTheCurrentDesktopList) {
    struct Case {
        const char* currentDesktop;
        bool gnome;
    };
    const Case cases[] = {
        {"GNOME", true},           {"ubuntu:GNOME", true}, {"GNOME-Classic:GNOME", true}, {"gnome", true},
        {"Pantheon:GNOME", true},  {"KDE", false},         {"sway", false},               {"", false},
        {"GNOME-Flashback", false},  // its own name: a different shell, no media-keys daemon of GNOME's
        {"X-Cinnamon", false},     {"::", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentDesktop);
        EXPECT_EQ(isGnomeDesktop(QString::fromUtf8(c.currentDesktop)), c.gnome);
    }
}

// Every kind of key the hotkey grammar takes, every modifier, and all four at once, in the
// order GNOME's own settings write them.
TEST(GnomeAccelerator, NamesEveryKeyAndModifierTheGrammarTakes) {
    struct Case {
        unsigned modifiers;
        int keyCode;
        const char* accelerator;
    };
    const Case cases[] = {
        {kHotkeyCtrl | kHotkeyShift, 'S', "<Control><Shift>s"},
        {kHotkeyAlt, 'A', "<Alt>a"},
        {kHotkeyWin, 'Z', "<Super>z"},
        {kHotkeyCtrl | kHotkeyAlt | kHotkeyShift | kHotkeyWin, '0', "<Control><Alt><Shift><Super>0"},
        {0, '9', "9"},
        {0, hotkey::kKeyF1, "F1"},
        {kHotkeyCtrl, hotkey::kKeyF1 + 9, "<Control>F10"},
        {kHotkeyAlt, hotkey::kKeyF12, "<Alt>F12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerator);
        const std::optional<QString> text = gnomeAccelerator(c.modifiers, c.keyCode);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->toStdString(), c.accelerator);
    }
}

TEST(GnomeAccelerator, HasNoNameForAKeyOutsideTheGrammar) {
    for (int code : std::initializer_list<int>{0, 'a', 'A' - 1, 'Z' + 1, '0' - 1, '9' + 1, hotkey::kKeyF1 - 1, hotkey::kKeyF12 + 1, 0x2C}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(gnomeAccelerator(kHotkeyCtrl, code));
    }
}

TEST(GnomeEntryList, TheProgramsPathGoesInAndOutAloneLeavingTheOthersInPlace) {
    const QString own = QLatin1String(kOwnEntryPath);
    const QString a = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
    const QString b = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/");
    // A path that only starts like the program's is someone else's.
    const QString lookalike = own.chopped(1) + QStringLiteral("-old/");
    struct Case {
        const char* name;
        QStringList before;
        QStringList added;
        QStringList removed;
    };
    const Case cases[] = {
        {"an empty list", {}, {own}, {}},
        {"others only", {a, b}, {a, b, own}, {a, b}},
        {"already in, among others", {a, own, b}, {a, own, b}, {a, b}},
        {"in twice (written by hand)", {own, a, own}, {own, a, own}, {a}},
        {"a look-alike path", {lookalike}, {lookalike, own}, {lookalike}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withEntry(c.before, own), c.added);
        EXPECT_EQ(withoutEntry(c.before, own), c.removed);
    }
}

}  // namespace
}  // namespace quorvane::platform::gnome
