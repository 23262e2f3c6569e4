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

// A refused text is repeated in the error only as a short prefix: a huge or hostile input
// must not come back whole through the channel.
struct LongRefused {
    const char* label;
    QString text;
    QString error;
};

// Failures name the case, not megabytes of its text.
void PrintTo(const LongRefused& c, std::ostream* os) { *os << c.label; }

class ParseHotkeyLongInput : public ::testing::TestWithParam<LongRefused> {};

TEST_P(ParseHotkeyLongInput, EchoesOnlyAShortPrefix) {
    const LongRefused& c = GetParam();
    const ParseResult result = parseHotkey(c.text);
    EXPECT_FALSE(result.hotkey);
    // Compared as a whole but printed only by length, so a failure shows no huge text.
    EXPECT_TRUE(result.error == c.error) << "got " << result.error.size() << " characters: "
                                         << result.error.left(80).toStdString();
}

const QString kForty = QString(40, u'Q');
const QString kTenMegabytes = QString(10 * 1024 * 1024, u'Q');
// U+1F600 as its surrogate pair, placed so the pair would straddle the cut.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");

INSTANTIATE_TEST_SUITE_P(Echo, ParseHotkeyLongInput, ::testing::Values(
    LongRefused{"exactly the limit", QStringLiteral("Ctrl+") + kForty, QStringLiteral("unsupported key: ") + kForty},
    LongRefused{"one past the limit", QStringLiteral("Ctrl+") + kForty + u'Q',
                QStringLiteral("unsupported key: ") + kForty + QChar(0x2026)},
    LongRefused{"ten megabytes of key", QStringLiteral("Ctrl+") + kTenMegabytes,
                QStringLiteral("unsupported key: ") + kForty + QChar(0x2026)},
    LongRefused{"ten megabytes of modifier", kTenMegabytes + QStringLiteral("+S"),
                QStringLiteral("unknown modifier: ") + kForty + QChar(0x2026)},
    LongRefused{"long function key", QStringLiteral("F") + QString(60, u'1'),
                QStringLiteral("unsupported function key: F") + QString(39, u'1') + QChar(0x2026)},
    LongRefused{"surrogate pair at the cut", QStringLiteral("Ctrl+") + QString(39, u'Q') + kSmile + kForty,
                QStringLiteral("unsupported key: ") + QString(39, u'Q') + QChar(0x2026)}));

}  // namespace
}  // namespace quorvane::hotkey
