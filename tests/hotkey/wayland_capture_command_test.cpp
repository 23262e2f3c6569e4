// The command a Wayland desktop's shortcut runs: the pure choice between the name on PATH and
// the program's own path (quoted for a shell), then the facility's look-up of both on a real
// PATH.
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_hotkeys.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>

namespace quorvane::platform::wayland {
namespace {

struct CommandCase {
    const char* name;
    const char* executable;
    const char* onPath;
    const char* command;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CaptureCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CaptureCommand, NamesTheProgramSoTheDesktopFindsIt) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(captureCommand(QString::fromUtf8(c.executable), QString::fromUtf8(c.onPath)).toStdString(), c.command);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureCommand, ::testing::Values(
    CommandCase{"the copy on PATH", "/usr/bin/quorvane", "/usr/bin/quorvane", "quorvane --capture"},
    // The name is enough even where the path itself would need quotes.
    CommandCase{"the copy on PATH, spaces in its folder", "/opt/My Apps/quorvane", "/opt/My Apps/quorvane",
                "quorvane --capture"},
    CommandCase{"nothing on PATH", "/opt/quorvane/quorvane", "", "/opt/quorvane/quorvane --capture"},
    CommandCase{"another copy on PATH", "/home/u/src/build/quorvane", "/usr/bin/quorvane",
                "/home/u/src/build/quorvane --capture"},
    CommandCase{"a space", "/home/u/My Builds/quorvane", "", "'/home/u/My Builds/quorvane' --capture"},
    CommandCase{"a tab", "/tmp/a\tb/quorvane", "", "'/tmp/a\tb/quorvane' --capture"},
    CommandCase{"a single quote", "/home/u/it's/quorvane", "", "'/home/u/it'\\''s/quorvane' --capture"},
    CommandCase{"shell characters", "/opt/$HOME;rm -rf `x`&|<>*?(~)\"\\/q", "",
                "'/opt/$HOME;rm -rf `x`&|<>*?(~)\"\\/q' --capture"},
    CommandCase{"plain punctuation", "/opt/q-1.0_b+2,x:y@z=w/quorvane", "", "/opt/q-1.0_b+2,x:y@z=w/quorvane --capture"},
    CommandCase{"Cyrillic letters need no quotes", "/home/пользователь/quorvane", "",
                "/home/пользователь/quorvane --capture"},
    CommandCase{"a no-break space is quoted", "/home/u/a\u00a0b/quorvane", "", "'/home/u/a\u00a0b/quorvane' --capture"},
    CommandCase{"its own file gone (replaced by an update)", "", "/usr/bin/quorvane", "quorvane --capture"},
    CommandCase{"its own file gone, nothing on PATH", "", "", "quorvane --capture"}));

/// Sets PATH for one test and puts the old value back.
class PathScope {
public:
    explicit PathScope(const QByteArray& path) : old_(qgetenv("PATH")), had_(qEnvironmentVariableIsSet("PATH")) {
        qputenv("PATH", path);
    }
    ~PathScope() {
        if (had_) qputenv("PATH", old_);
        else qunsetenv("PATH");
    }

private:
    QByteArray old_;
    bool had_;
};

std::string commandOnPath(const QString& path) {
    PathScope scope(QFile::encodeName(path));
    std::unique_ptr<GlobalHotkeys> hotkeys = makeDesktopBoundHotkeys();
    const CaptureKeyWay way = hotkeys->captureKeyWay();
    EXPECT_EQ(way.kind, CaptureKeyWay::Kind::Desktop);
    return way.command;
}

// The facility resolves links on both sides: a `quorvane` on PATH that links to this very
// program counts as it, one that is another file does not.
TEST(WaylandHotkeys, LooksTheProgramUpOnPath) {
    const QString self = QFileInfo(QStringLiteral(TEST_BINARY)).canonicalFilePath();
    ASSERT_FALSE(self.isEmpty());
    const std::string own = self.toStdString() + " --capture";  // the build folder has no spaces

    QTemporaryDir linked, other, empty;
    ASSERT_TRUE(linked.isValid() && other.isValid() && empty.isValid());
    ASSERT_TRUE(QFile::link(self, linked.filePath(QStringLiteral("quorvane"))));
    QFile stranger(other.filePath(QStringLiteral("quorvane")));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.write("#!/bin/sh\n");
    stranger.close();
    ASSERT_TRUE(stranger.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    EXPECT_EQ(commandOnPath(empty.path()), own);
    EXPECT_EQ(commandOnPath(linked.path()), "quorvane --capture");
    EXPECT_EQ(commandOnPath(other.path()), own);
    // The first match on PATH is the one a shell runs.
    EXPECT_EQ(commandOnPath(other.path() + QLatin1Char(':') + linked.path()), own);
    EXPECT_EQ(commandOnPath(linked.path() + QLatin1Char(':') + other.path()), "quorvane --capture");
}

TEST(WaylandHotkeys, RefusesEveryGrab) {
    std::unique_ptr<GlobalHotkeys> hotkeys = makeDesktopBoundHotkeys();
    HotkeyRegistrationResult r = hotkeys->registerHotkey(kHotkeyCtrl | kHotkeyShift, 'S', [] {});
    EXPECT_EQ(r.registration, nullptr);
    EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace quorvane::platform::wayland
