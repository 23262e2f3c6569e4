#include "hotkey/parse_hotkey.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvane::hotkey {
namespace {

using M = Modifier;

struct Accepted {
    const char* input;
    std::vector<Modifier> modifiers;
    int keyCode;
    const char* normalized;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ParseHotkeyAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ParseHotkeyAccepts, GivesModifiersKeyAndNormalizedText) {
    const Accepted& c = GetParam();
    const ParseResult result = parseHotkey(QString::fromUtf8(c.input));
    ASSERT_TRUE(result.hotkey) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.hotkey->modifiers, c.modifiers);
    EXPECT_EQ(result.hotkey->keyCode, c.keyCode);
    EXPECT_EQ(result.hotkey->normalized.toStdString(), c.normalized);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseHotkeyAccepts, ::testing::Values(
    Accepted{"Ctrl+Shift+S", {M::Ctrl, M::Shift}, 0x53, "CTRL+SHIFT+S"},
    // Empty or blank text means the default combination.
    Accepted{"", {M::Ctrl, M::Shift}, 0x53, "CTRL+SHIFT+S"},
    Accepted{" \t ", {M::Ctrl, M::Shift}, 0x53, "CTRL+SHIFT+S"},
    // Case and spacing round the pieces do not matter; inner spacing stays in the text.
    Accepted{"ctrl + alt + f5", {M::Ctrl, M::Alt}, 0x74, "CTRL + ALT + F5"},
    Accepted{"  control+shift+s  ", {M::Ctrl, M::Shift}, 0x53, "CONTROL+SHIFT+S"},
    Accepted{"Win+Meta+Cmd+1", {M::Win, M::Win, M::Win}, 0x31, "WIN+META+CMD+1"},
    Accepted{"Alt+Alt+0", {M::Alt, M::Alt}, 0x30, "ALT+ALT+0"},
    Accepted{"Shift+9", {M::Shift}, 0x39, "SHIFT+9"},
    // Empty modifier pieces are skipped, not errors.
    Accepted{"Ctrl++S", {M::Ctrl}, 0x53, "CTRL++S"},
    Accepted{"+S", {}, 0x53, "+S"},
    Accepted{"S", {}, 0x53, "S"},
    Accepted{"z", {}, 0x5A, "Z"},
    // A lone F is the letter, not a function key.
    Accepted{"F", {}, 0x46, "F"},
    Accepted{"F1", {}, 0x70, "F1"},
    Accepted{"Ctrl+f12", {M::Ctrl}, 0x7B, "CTRL+F12"},
    Accepted{"Ctrl+ F10 ", {M::Ctrl}, 0x79, "CTRL+ F10"}));

struct Refused {
    const char* input;
    const char* error;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ParseHotkeyRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(ParseHotkeyRefuses, WithTheErrorText) {
    const Refused& c = GetParam();
    const ParseResult result = parseHotkey(QString::fromUtf8(c.input));
    EXPECT_FALSE(result.hotkey);
    EXPECT_EQ(result.error.toStdString(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseHotkeyRefuses, ::testing::Values(
    Refused{"Ctrl+Shift+", "unsupported key: "},
    Refused{"Ctrl+Shift+  ", "unsupported key: "},
    Refused{"Hyper+S", "unknown modifier: HYPER"},
    // The modifier is named as split: upper-cased but with its spaces.
    Refused{"ctrl+ hyper +s", "unknown modifier:  HYPER "},
    // Modifiers are read before the key, so a bad first piece wins over a bad key.
    Refused{"Hyper+F13", "unknown modifier: HYPER"},
    Refused{"S+Ctrl", "unknown modifier: S"},
    Refused{"Ctrl+F13", "unsupported function key: F13"},
    Refused{"Ctrl+Shift+f13", "unsupported function key: F13"},
    Refused{"F0", "unsupported function key: F0"},
    Refused{"F01", "unsupported function key: F01"},
    Refused{"Ctrl+Fn", "unsupported function key: FN"},
    Refused{"Ctrl+Space", "unsupported key: SPACE"},
    Refused{"Ctrl+SS", "unsupported key: SS"},
    Refused{"Ctrl+ы", "unsupported key: Ы"},
    Refused{"Ctrl+Shift", "unsupported key: SHIFT"},
    Refused{"+", "unsupported key: "}));

}  // namespace
}  // namespace quorvane::hotkey
