/*
 * Checks how settings text is read into a JSON object and written back, down to the exact bytes.
 * Most cases are rows of two tables: one sends text through the parser and then the encoder and
 * compares the result, the other stops at the parser and compares its error text. A last test
 * gives the encoder an object built in code, since the values it needs cannot come from parsed
 * text. The tests share no state and need no order.
 */
#include "settings/settings_json.h"

#include <QtNumeric>

#include <gtest/gtest.h>

#include <string>

using namespace quorvane;
using namespace quorvane::settings;

namespace {

// Parses and re-encodes; the test's expectations are the exact file bytes.
std::string reformat(const std::string& in) {
    // Every outcome becomes text, so a failure in a row shows up as a mismatch that carries its
    // reason. Parsing can end in three ways: an error, success without an object when the text is
    // null, or success with one. Both checks have to come before the object is dereferenced for
    // encoding.
    auto parsed = parseSettingsObject(QByteArray::fromStdString(in));
    if (!parsed) return "parse error: " + parsed.error().text().toStdString();
    if (!parsed.value()) return "null";
    auto out = encodeSettings(*parsed.value());
    if (!out) return "encode error: " + out.error().text().toStdString();
    return out.value().toStdString();
}

// `want` is compared byte for byte, so indentation, key order and the lack of a line break after
// the last brace are all part of the format.
struct FormatCase {
    const char* name;
    std::string in;
    std::string want;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SettingsFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(SettingsFormat, WritesTheCanonicalForm) {
    EXPECT_EQ(reformat(GetParam().in), GetParam().want);
}

// Each level is indented by two spaces, and empty objects and arrays stay on one line. Numbers
// take their shortest form: 0.000001 stays plain while 1e-7 keeps its exponent, and 1e21 gains a
// plus sign. 9007199254740993 is 2^53 + 1, which a double would round to ...992, so that row shows
// integers do not pass through one. Where a literal is split before "9", the break is needed: a
// hex escape takes every hex digit that follows and would swallow the 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFormat,
    testing::Values(
        FormatCase{"defaults_sorted",
                   R"({"format":"png","quality":0.9,"theme":"dark","afterCapture":"editor",)"
                   R"("nameTemplate":"screenshot_YYYY-MM-DD_HH-mm-ss","autoCopy":false,"hotkey":"Ctrl+Shift+S"})",
                   "{\n"
                   "  \"afterCapture\": \"editor\",\n"
                   "  \"autoCopy\": false,\n"
                   "  \"format\": \"png\",\n"
                   "  \"hotkey\": \"Ctrl+Shift+S\",\n"
                   "  \"nameTemplate\": \"screenshot_YYYY-MM-DD_HH-mm-ss\",\n"
                   "  \"quality\": 0.9,\n"
                   "  \"theme\": \"dark\"\n"
                   "}"},
        FormatCase{"nested_sorted_at_every_level",
                   R"({"b":{"z":[{"y":1,"x":2},[]],"a":{}},"a":null})",
                   "{\n"
                   "  \"a\": null,\n"
                   "  \"b\": {\n"
                   "    \"a\": {},\n"
                   "    \"z\": [\n"
                   "      {\n"
                   "        \"x\": 2,\n"
                   "        \"y\": 1\n"
                   "      },\n"
                   "      []\n"
                   "    ]\n"
                   "  }\n"
                   "}"},
        FormatCase{"byte_order_not_case_order", R"({"b":1,"B":2,"_":3,"é":4,"a":5})",
                   "{\n  \"B\": 2,\n  \"_\": 3,\n  \"a\": 5,\n  \"b\": 1,\n  \"é\": 4\n}"},
        // In UTF-16 units U+1F600 (D83D DE00) sorts before U+FF21; in UTF-8 bytes
        // (F0 9F 98 80 against EF BC A1) it sorts after. The file uses byte order.
        FormatCase{"utf8_order_beats_utf16_order", "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2}",
                   "{\n  \"\xEF\xBC\xA1\": 2,\n  \"\xF0\x9F\x98\x80\": 1\n}"},
        FormatCase{"html_characters_escaped", R"({"nameTemplate":"<a href=\"x\">&amp;</a>"})",
                   "{\n  \"nameTemplate\": \"\\u003ca href=\\\"x\\\"\\u003e\\u0026amp;\\u003c/a\\u003e\"\n}"},
        FormatCase{"control_characters_escaped", R"({"t":"a\nb\tc\\d\u0001e\u001f"})",
                   "{\n  \"t\": \"a\\nb\\tc\\\\d\\u0001e\\u001f\"\n}"},
        FormatCase{"cyrillic_and_emoji_kept_as_text", R"({"t":"Снимок 😀"})",
                   "{\n  \"t\": \"Снимок 😀\"\n}"},
        // UTF-8 has no bytes for a surrogate without its partner: it stays an escape, so two
        // keys that differ only there stay two keys, in the order of their codes.
        FormatCase{"lone_surrogates_kept_as_escapes", R"({"k\udc01":1,"k\ud800":2,"t":"a\ud83dz"})",
                   "{\n  \"k\\ud800\": 2,\n  \"k\\udc01\": 1,\n  \"t\": \"a\\ud83dz\"\n}"},
        // Written raw beside a lone surrogate, keys are still all found and written once.
        FormatCase{"lone_surrogate_keys_beside_raw_keys", "{\"\\u000e9\":1,\"\\ud83d\xEF\xB8\x8E" "9\":2,\"\xF0\x9F\x98\x80\":3}",
                   "{\n  \"\\u000e9\": 1,\n  \"\\ud83d\xEF\xB8\x8E" "9\": 2,\n  \"\xF0\x9F\x98\x80\": 3\n}"},
        FormatCase{"surrogate_pair_escapes_become_text", R"({"t":"\ud83d\ude00"})",
                   "{\n  \"t\": \"\xF0\x9F\x98\x80\"\n}"},
        FormatCase{"shortest_numbers",
                   R"({"a":1.0,"b":0.90,"c":1e2,"d":-0.5,"e":1e21,"f":1e-7,"g":0.000001,"h":123456789012,"i":0,"j":2.5e-3})",
                   "{\n  \"a\": 1,\n  \"b\": 0.9,\n  \"c\": 100,\n  \"d\": -0.5,\n  \"e\": 1e+21,\n"
                   "  \"f\": 1e-7,\n  \"g\": 0.000001,\n  \"h\": 123456789012,\n  \"i\": 0,\n  \"j\": 0.0025\n}"},
        FormatCase{"large_integers_exact", R"({"n":9007199254740993,"m":-42})",
                   "{\n  \"m\": -42,\n  \"n\": 9007199254740993\n}"},
        FormatCase{"empty_object", "{}", "{}"},
        FormatCase{"surrounding_blanks", " \n\t{\"a\":true} \r\n", "{\n  \"a\": true\n}"},
        FormatCase{"null_means_no_settings", " null ", "null"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// `want` is the whole message, offset included, so rewording an error in the parser means changing
// its row here.
struct RejectCase {
    const char* name;
    std::string in;
    std::string want;  // the error text
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class SettingsReject : public testing::TestWithParam<RejectCase> {};

// The parser is called directly and not through `reformat`, whose "parse error: " prefix would get
// into the comparison.
TEST_P(SettingsReject, SaysWhy) {
    auto parsed = parseSettingsObject(QByteArray::fromStdString(GetParam().in));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().text().toStdString(), GetParam().want);
}

// Blank text is an error, although the text null is accepted as no settings. An array is sound
// JSON of the wrong kind and gets a message of its own, while a bare number or string is reported
// as an illegal value. Offsets count bytes from 0: {"a": is five bytes long, so the object breaks
// off at 5, and in {"a":1} x the object fills 0 to 6, the blank is 7 and the stray x is 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReject,
    testing::Values(RejectCase{"blanks_only", "  \n\t ", "no JSON value in the text"},
                    RejectCase{"empty", "", "no JSON value in the text"},
                    RejectCase{"array", "[1,2]", "expected a JSON object, found an array"},
                    RejectCase{"unterminated", R"({"a":)", "unterminated object at offset 5"},
                    RejectCase{"number", "42", "illegal value at offset 1"},
                    RejectCase{"text", R"("x")", "illegal value at offset 1"},
                    RejectCase{"trailing_garbage", R"({"a":1} x)", "garbage at the end of the document at offset 8"}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST(SettingsEncode, RefusesNumbersJsonCannotHold) {
    // The parser never yields these, but an object built in code can hold them.
    for (double bad : {qInf(), -qInf(), qQNaN()}) {
        // JSON has no spelling for infinity or NaN. Qt's own writer puts null in their place,
        // which would lose the value silently; here encoding has to fail as a whole, so the caller
        // gets an error and no text to save.
        auto out = encodeSettings(QJsonObject{{QStringLiteral("a"), bad}});
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error().text(), "unsupported number value");
    }
}

}  // namespace
