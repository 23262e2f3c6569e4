// The desktop's permission to read the screen as the page sees it, with a fake kept answer.
#include <gtest/gtest.h>

#include "app/fake_shell.h"
#include "capture/capture_permission.h"
#include "capture/fakes.h"
#include "shell/shell_link.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// A screen whose captures depend on an answer the desktop keeps.
class AskingScreen : public FakeScreen, public platform::ScreenPermission {
public:
    platform::StoredAnswer kept = platform::StoredAnswer::None;
    // A default Status counts as ok, so taking the answer back succeeds until a test assigns an
    // Error here.
    Status forgetting;  // what taking the answer back gives
    int forgotten = 0;
    std::function<void()> asked;

    platform::ScreenPermission* permission() override { return this; }
    // The notice is only stored; a test calls `asked` itself to play the desktop putting its
    // question.
    void setAskedNotice(std::function<void()> notice) override { asked = std::move(notice); }
    platform::StoredAnswer storedAnswer() override { return kept; }
    Status forgetAnswer() override {
        ++forgotten;
        // The answer is cleared only on success, so after a failed attempt the old one can still
        // be read.
        if (forgetting.ok()) kept = platform::StoredAnswer::None;
        return forgetting;
    }
};

TEST(CapturePermission, NamesTheKeptAnswer) {
    // Unknown maps to an empty string, the same result a screen that asks no one gives in the last
    // test.
    const std::pair<platform::StoredAnswer, const char*> cases[] = {
        {platform::StoredAnswer::Yes, "allowed"},
        {platform::StoredAnswer::No, "refused"},
        {platform::StoredAnswer::None, "unanswered"},
        {platform::StoredAnswer::Unknown, ""},
    };
    for (const auto& [kept, name] : cases) {
        AskingScreen screen;
        ShellLink link;
        CapturePermission permission(screen, link);
        // Set after the unit is made, so the name has to come from the answer kept at the time of
        // the call, not from one read at construction.
        screen.kept = kept;
        EXPECT_EQ(permission.ScreenshotPermission(), QString::fromLatin1(name));
    }
}

TEST(CapturePermission, TellsThePageWhileTheDesktopAsks) {
    AskingScreen screen;
    FakeShell shell;
    ShellLink link;
    CapturePermission permission(screen, link);
    ASSERT_TRUE(screen.asked) << "the notice is set when the unit is made, before any capture";
    screen.asked();  // before start-up: nowhere to send it, and no harm
    link.set(&shell);
    screen.asked();
    // One event for two notices: the one raised before the link had a shell is dropped, not queued
    // and sent later.
    EXPECT_EQ(shell.calls(), QStringList{"event:capture-permission-asked"});
}

TEST(CapturePermission, TakesAKeptRefusalBack) {
    AskingScreen screen;
    ShellLink link;
    CapturePermission permission(screen, link);
    screen.kept = platform::StoredAnswer::No;
    ASSERT_TRUE(permission.AskScreenshotPermissionAgain().ok());
    EXPECT_EQ(permission.ScreenshotPermission(), QStringLiteral("unanswered"));

    // The successful call above reset the answer to None, so the refusal is put back before the
    // failing case.
    screen.kept = platform::StoredAnswer::No;
    screen.forgetting = Error(QStringLiteral("хранилище разрешений рабочего стола не ответило: timeout"));
    const Status failed = permission.AskScreenshotPermissionAgain();
    ASSERT_FALSE(failed.ok());
    // The unit puts its own words and a colon before the desktop's reason, which stays whole.
    EXPECT_EQ(failed.error().text(), QStringLiteral("не удалось сбросить запрет снимков экрана: хранилище разрешений "
                                                    "рабочего стола не ответило: timeout"));
    EXPECT_EQ(permission.ScreenshotPermission(), QStringLiteral("refused"));
}

TEST(CapturePermission, WhereNoOneIsAskedThereIsNothingToTell) {
    // A plain FakeScreen, without the permission() override of AskingScreen, stands for a desktop
    // that asks no one.
    FakeScreen screen;
    ShellLink link;
    CapturePermission permission(screen, link);
    EXPECT_EQ(permission.ScreenshotPermission(), QString());
    const Status again = permission.AskScreenshotPermissionAgain();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(), QStringLiteral("рабочий стол не спрашивает разрешения на снимки экрана"));
}

}  // namespace
