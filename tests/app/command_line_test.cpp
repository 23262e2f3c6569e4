// What each command line asks for, and the one-line message a bad one gets.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Kind = CommandLine::Kind;

// One row of the table. The defaults let a row stop at the last field it cares about; an omitted
// display expects std::nullopt, which is different from display 0.
struct Case {
    const char* name;
    QStringList arguments;  // after the program's name
    Kind kind;
    QString output = {};
    std::optional<int> display = {};
    bool autostart = false;
    QString message = {};  // Invalid: the whole message
};

const QString kWork = QStringLiteral("/home/u/work");

// Test names and failures show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Puts the fixed program prefix and help hint around the text, so a row holds only the part that
// varies. The text is UTF-8 in a char array, hence fromUtf8.
QString bad(const char* what) {
    return QStringLiteral("quorvane: ") + QString::fromUtf8(what) + QStringLiteral(" (quorvane --help: справка)");
}

class CommandLines : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLines, AskForWhatTheySay) {
    const Case& c = GetParam();
    // The program's path goes in front because the parser takes the first element as the program
    // itself; without it the first real argument would be passed over.
    const CommandLine got = parseCommandLine(QStringList{QStringLiteral("/usr/bin/quorvane")} + c.arguments, kWork);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.output.toStdString(), c.output.toStdString());
    EXPECT_EQ(got.display, c.display);
    EXPECT_EQ(got.autostart, c.autostart);
    // Compared for refused lines only: Help and Version fill message as well, and their texts have
    // a test of their own.
    if (c.kind == Kind::Invalid) {
        EXPECT_EQ(got.message.toStdString(), c.message.toStdString());
    }
    // Also holds for the refused open_and_capture row, where a.png comes before the conflict: an
    // Invalid result carries no files.
    EXPECT_TRUE(got.files.isEmpty());
}

// The files to open, each against the caller's folder, in the order given.
TEST(CommandLine, OpenTakesEveryFileAgainstTheCallersFolder) {
    // Four ways a path is settled: a.png is joined to /home/u/work, the absolute one stays as it
    // is, ".." is folded away so that ../снимок.webp lands in /home/u, and after "--" the leading
    // dash of -dash.png no longer marks an option.
    const CommandLine c = parseCommandLine(
        {"quorvane", "--open", "a.png", "/tmp/b c.jpg", "../снимок.webp", "--", "-dash.png"}, kWork);
    EXPECT_EQ(c.kind, Kind::Open);
    EXPECT_EQ(c.files, (QStringList{"/home/u/work/a.png", "/tmp/b c.jpg", "/home/u/снимок.webp", "/home/u/work/-dash.png"}));
}

// --help wins even over a complete --screenshot. A value may be "-" but not another option, so
// "--screenshot --display 0" lacks its file. An unknown option is reported without its attached
// value: -x=1 gives «-x». What follows --webEngineArgs is accepted unexamined, and --open without
// files is a plain start. Row names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        Case{"nothing", {}, Kind::Start},
        Case{"autostart", {"-autostart"}, Kind::Start, {}, {}, true},
        Case{"autostart_long", {"--autostart"}, Kind::Start, {}, {}, true},
        Case{"qt_platform", {"-platform", "xcb"}, Kind::Start},
        Case{"chromium_after_its_marker", {"--webEngineArgs", "--remote-debugging-port=0", "--whatever"}, Kind::Start},
        Case{"no_sandbox", {"--no-sandbox"}, Kind::Start},
        Case{"capture", {"--capture"}, Kind::Capture},
        Case{"capture_at_autostart", {"--capture", "-autostart"}, Kind::Capture, {}, {}, true},
        Case{"help", {"--help"}, Kind::Help},
        Case{"version", {"--version"}, Kind::Version},
        Case{"help_wins", {"--screenshot", "a.png", "--help"}, Kind::Help},
        Case{"screenshot_relative", {"--screenshot", "shots/a.png"}, Kind::Screenshot, "/home/u/work/shots/a.png"},
        Case{"screenshot_climbing", {"--screenshot", "../a.png"}, Kind::Screenshot, "/home/u/a.png"},
        Case{"screenshot_absolute", {"--screenshot=/tmp/a.png"}, Kind::Screenshot, "/tmp/a.png"},
        Case{"screenshot_stdout", {"--screenshot", "-"}, Kind::Screenshot, "-"},
        Case{"screenshot_display", {"--screenshot", "-", "--display", "1"}, Kind::Screenshot, "-", 1},
        Case{"display_first", {"--display=0", "--screenshot", "/a.png"}, Kind::Screenshot, "/a.png", 0},
        Case{"unknown", {"--frobnicate"}, Kind::Invalid, {}, {}, false, bad("неизвестный параметр «--frobnicate»")},
        Case{"unknown_with_value", {"-x=1"}, Kind::Invalid, {}, {}, false, bad("неизвестный параметр «-x»")},
        Case{"no_file", {"--screenshot"}, Kind::Invalid, {}, {}, false, bad("у параметра «--screenshot» нет значения")},
        Case{"empty_file", {"--screenshot="}, Kind::Invalid, {}, {}, false, bad("у параметра «--screenshot» нет значения")},
        Case{"option_for_file", {"--screenshot", "--display", "0"}, Kind::Invalid, {}, {}, false,
             bad("у параметра «--screenshot» нет значения")},
        Case{"no_display_number", {"--screenshot", "-", "--display"}, Kind::Invalid, {}, {}, false,
             bad("у параметра «--display» нет значения")},
        Case{"display_alone", {"--display", "0"}, Kind::Invalid, {}, {}, false,
             bad("--display действует только вместе с --screenshot")},
        Case{"display_not_a_number", {"--screenshot", "-", "--display", "two"}, Kind::Invalid, {}, {}, false,
             bad("--display: ожидается номер экрана (0, 1, …), получено «two»")},
        Case{"display_negative", {"--screenshot", "-", "--display=-1"}, Kind::Invalid, {}, {}, false,
             bad("--display: ожидается номер экрана (0, 1, …), получено «-1»")},
        Case{"twice", {"--screenshot", "a", "--screenshot", "b"}, Kind::Invalid, {}, {}, false, bad("параметр указан дважды")},
        Case{"open_nothing_from_the_menu", {"--open"}, Kind::Start},
        Case{"open_and_capture", {"--open", "a.png", "--capture"}, Kind::Invalid, {}, {}, false,
             bad("--capture, --open и --screenshot не сочетаются")},
        Case{"capture_and_screenshot", {"--capture", "--screenshot", "-"}, Kind::Invalid, {}, {}, false,
             bad("--capture, --open и --screenshot не сочетаются")},
        Case{"stray_word", {"picture.png"}, Kind::Invalid, {}, {}, false, bad("лишний аргумент «picture.png»")}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLine, WhatItAsksOfTheRunningCopy) {
    using Request = platform::InstanceRequest;
    // Runs parsing and conversion together, so relative files are already resolved against the
    // caller's folder and the running copy receives absolute paths.
    const auto asked = [](QStringList args) { return instanceRequestOf(parseCommandLine(QStringList{"quorvane"} + args, kWork)); };
    EXPECT_EQ(asked({}), (Request{Request::Kind::Activate, {}}));
    // The autostart flag leaves no trace in the request: it asks for the same thing as a plain
    // start.
    EXPECT_EQ(asked({"-autostart"}), (Request{Request::Kind::Activate, {}}));
    EXPECT_EQ(asked({"--capture"}), (Request{Request::Kind::Capture, {}}));
    EXPECT_EQ(asked({"--open", "a.png", "/b.png"}), (Request{Request::Kind::Open, {"/home/u/work/a.png", "/b.png"}}));
}

TEST(CommandLine, HelpAndVersionTexts) {
    // Compared whole, so the version text has no trailing line break, while the help text must end
    // in one.
    EXPECT_EQ(parseCommandLine({"quorvane", "--version"}, kWork).message, QStringLiteral("Quorvane 1.0.1"));
    const QString help = parseCommandLine({"quorvane", "--help"}, kWork).message;
    // Looks for each option together with its placeholder instead of comparing the whole help, so
    // the descriptions can be reworded freely.
    for (const char* option : {"--capture", "--open ФАЙЛ…", "--screenshot ФАЙЛ", "--display N", "--help", "--version"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    EXPECT_TRUE(help.endsWith(QLatin1Char('\n')));
}

}  // namespace
}  // namespace quorvane
