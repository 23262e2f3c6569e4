// Switching the entry on and off, reading it back, and every failure's text.
#include "app/app.h"
#include "app/operations.h"
#include "autostart/desktop_entry.h"
#include "autostart_fixture.h"
#include "platform/desktop.h"
#include "platform/xdg/xdg_paths.h"
#include "support/operation_lookup.h"

#include <QJsonArray>

#include <algorithm>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quorvane;
using namespace quorvane::testing;

// Masking with 07777 strips the file type and keeps the permission, setuid, setgid and sticky
// bits, so a regular file's 0100644 comes back as 0644. A path that can't be read by stat gives 0,
// which fails a comparison with the modes the tests expect.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(AutostartFolder, EnablingMakesTheMissingFoldersAndOneEntry) {
    // The parent of the folder must be missing at the start; otherwise the modes checked below
    // would be those of a folder the unit didn't make.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(folder()).path()));
    Autostart unit = unitFor(QStringLiteral("/opt/quorvane/quorvane"));
    EXPECT_FALSE(unit.IsAutostartEnabled());
    ASSERT_TRUE(unit.SetAutostart(true).ok());
    EXPECT_EQ(modeOf(folder()), 0755u);
    EXPECT_EQ(modeOf(QFileInfo(folder()).path()), 0700u);  // the config base is the user's own
    EXPECT_EQ(modeOf(entry()), 0644u);
    EXPECT_EQ(namesIn(folder()), QStringList{QStringLiteral("Quorvane.desktop")});
    // Comparing with entryText shows that the file holds the builder's text unchanged, but a
    // mistake in the builder would pass. The literal lines checked next don't depend on it.
    EXPECT_EQ(readFile(entry()), autostart::entryText(QStringLiteral("/opt/quorvane/quorvane")));
    const QString text = QString::fromUtf8(readFile(entry()));
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Quorvane", "Icon=quorvane", "Terminal=false",
                             "X-GNOME-Autostart-enabled=true", "Exec=\"/opt/quorvane/quorvane\" -autostart"})
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(QString::fromLatin1(line))) << line;
    // The leading newline ties the key to the start of a line; the wording after it is left open.
    EXPECT_TRUE(text.contains(QStringLiteral("\nComment="))) << text.toStdString();
    EXPECT_TRUE(unit.IsAutostartEnabled());
}

// The program file moved between the two switches: the entry follows it, and stays one file.
TEST_F(AutostartFolder, EnablingAgainRewritesTheEntryWithTheCurrentPath) {
    // The lambda captures this variable by reference, so assigning to it later changes what the
    // unit is told. unitFor copies its path and couldn't show a program that moves.
    QString current = QStringLiteral("/old place/quorvane");
    Autostart unit(folder(), [&current] { return Result<QString>(current); });
    ASSERT_TRUE(unit.SetAutostart(true).ok());
    current = QStringLiteral("/new place/quorvane");
    EXPECT_TRUE(unit.IsAutostartEnabled());  // the old path still counts
    ASSERT_TRUE(unit.SetAutostart(true).ok());
    EXPECT_EQ(namesIn(folder()), QStringList{QStringLiteral("Quorvane.desktop")});
    const QString text = QString::fromUtf8(readFile(entry()));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/new place/quorvane\" -autostart\n"))) << text.toStdString();
    // Looking for the old path anywhere in the text catches a rewrite that appends to the previous
    // entry or leaves its tail behind.
    EXPECT_FALSE(text.contains(QStringLiteral("old place"))) << text.toStdString();
    EXPECT_TRUE(unit.IsAutostartEnabled());
}

TEST_F(AutostartFolder, DisablingRemovesOnlyTheEntry) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The neighbours are near misses: one differs from the entry's name only in the case of its
    // first letter, another begins with the whole name. Removal by a loose match would lose one of
    // them.
    const std::map<QString, QByteArray> others = {
        {QStringLiteral("other.desktop"), "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n"},
        {QStringLiteral("quorvane.desktop"), "[Desktop Entry]\nType=Application\nName=q\nExec=q\n"},
        {QStringLiteral("Quorvane.desktop.bak"), "kept"},
    };
    for (const auto& [name, bytes] : others) ASSERT_TRUE(writeFile(QDir(folder()).filePath(name), bytes));
    Autostart unit = unitFor(QStringLiteral("/opt/q"));
    ASSERT_TRUE(unit.SetAutostart(true).ok());
    ASSERT_TRUE(unit.SetAutostart(false).ok());
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_FALSE(unit.IsAutostartEnabled());
    QStringList left;
    for (const auto& [name, bytes] : others) {
        left << name;
        EXPECT_EQ(readFile(QDir(folder()).filePath(name)), bytes) << name.toStdString();
    }
    // The list comparison depends on order, and namesIn sorts with case counted, so the name with
    // a capital Q comes ahead of "other.desktop".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(folder()), left);
    // Off when already off, and off without any folder at all, are both done.
    EXPECT_TRUE(unit.SetAutostart(false).ok());
    // With the folder gone, switching off must succeed without making it again, which the last
    // check confirms.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    EXPECT_TRUE(unit.SetAutostart(false).ok());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// One entry file and the answer expected for it. The text is kept as raw bytes, so a case can hold
// a sequence that isn't valid UTF-8.
struct ReadCase {
    const char* name;
    const char* text;  // nullptr: no entry
    bool enabled;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadingTheEntry : public AutostartFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingTheEntry, TellsWhetherTheDesktopWillStartIt) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A null text leaves the entry missing, while "" creates an empty file. Both must read as off,
    // but they are different situations on disk.
    if (GetParam().text) {
        ASSERT_TRUE(writeFile(entry(), QByteArray(GetParam().text)));
    }
    // The path given to the unit plays no part in the expected answer: "anotherProgramPath" starts
    // something other than /opt/q and still counts as on.
    EXPECT_EQ(unitFor(QStringLiteral("/opt/q")).IsAutostartEnabled(), GetParam().enabled);
}

// Keys count only in the [Desktop Entry] group, which has to be the first group. So Hidden=true
// inside an action leaves the entry on, while an Exec found only in an action leaves it off. One
// malformed line turns the whole file off even after a good Exec.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReadingTheEntry,
    ::testing::Values(
        ReadCase{"missing", nullptr, false},
        ReadCase{"ours", "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=\"/opt/q\" -autostart\n", true},
        ReadCase{"anotherProgramPath", "[Desktop Entry]\nExec=/somewhere/else\n", true},
        ReadCase{"commentsAndSpaces", "# made by hand\n\n[Desktop Entry]\n  Exec = q -autostart  \r\nHidden = false\n", true},
        ReadCase{"hidden", "[Desktop Entry]\nExec=q\nHidden=true\n", false},
        ReadCase{"gnomeSwitchedOff", "[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=false\n", false},
        ReadCase{"gnomeSwitchedOffAsZero", "[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=0\n", false},
        ReadCase{"gnomeSwitchedOn", "[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        ReadCase{"hiddenOnlyInAnAction", "[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\nExec=y\n", true},
        ReadCase{"noExec", "[Desktop Entry]\nType=Application\nName=Quorvane\n", false},
        ReadCase{"emptyExec", "[Desktop Entry]\nExec=\n", false},
        ReadCase{"execOnlyInAnotherGroup", "[Desktop Entry]\nName=Q\n[Desktop Action x]\nExec=q\n", false},
        ReadCase{"anotherGroupFirst", "[Other]\nA=b\n[Desktop Entry]\nExec=q\n", false},
        ReadCase{"keyBeforeAnyGroup", "Exec=q\n[Desktop Entry]\nExec=q\n", false},
        ReadCase{"notAKeyFile", "[Desktop Entry]\nExec=q\nthis is not a key\n", false},
        ReadCase{"notUtf8", "[Desktop Entry]\nExec=\xff\xfe\n", false},
        ReadCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutostartFolder, AFolderInPlaceOfTheEntryReadsAsOff) {
    // mkpath creates a directory under the entry's own name, so a test for mere existence would
    // wrongly answer on.
    ASSERT_TRUE(QDir().mkpath(entry()));
    EXPECT_FALSE(unitFor(QStringLiteral("/opt/q")).IsAutostartEnabled());
}

// Runs `work` as a user who may not write to folders root made (nobody), in a child process
// when the tests run as root (root writes anywhere); returns the text it gave back.
QString asUnprivilegedUser(const std::function<QString()>& work) {
    // Without root rights the folder modes already bind this process, so the work runs in place
    // and no child is needed.
    if (::geteuid() != 0) return work();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return QStringLiteral("pipe failed");
    const pid_t child = ::fork();
    // The child gives up its rights for good, which is why it is a separate process. It leaves
    // through _exit, which runs no destructors; a normal return would carry on with the test in
    // both processes, and the child's copy of the fixture would delete the temporary folder the
    // parent still uses.
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group has to change first: once the user is no longer root, setgid to another group
        // would be refused.
        QByteArray out = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? work().toUtf8() : QByteArray("setuid failed");
        (void)!::write(pipeFds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray out;
    char buffer[512];
    // The loop ends when read returns 0, which happens only after every write end is closed; that
    // is why the parent closes its own copy first. Reading before waitpid also keeps a child with
    // a long text from blocking on a full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromUtf8(out);
}

// Turns a status into plain text that can cross the pipe. An unexpected success then shows up as
// "ok" in the failed comparison.
QString outcome(const Status& s) { return s.ok() ? QStringLiteral("ok") : s.error().text(); }

TEST_F(AutostartFolder, AFolderThatCannotBeWrittenGivesTheWriteError) {
    // The folder is made beforehand, so the failure comes from writing the entry and not from
    // creating its folder.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0555), 0);
    // The temporary folder above is 0700 root's own; the child must be able to reach ours.
    for (QString up = folder(); up != QFileInfo(root()).path(); up = QFileInfo(up).path())
        ::chmod(QFile::encodeName(up).constData(), up == folder() ? 0555 : 0755);
    // The loop above goes from the folder up to and including root(), as it stops at root()'s
    // parent. Stopping one step earlier would leave the temporary folder closed to the child,
    // which would then fail for a different reason.
    const QString text = asUnprivilegedUser([this] { return outcome(unitFor(QStringLiteral("/opt/q")).SetAutostart(true)); });
    EXPECT_EQ(text.toStdString(), "записать автозапуск: Permission denied");
    EXPECT_TRUE(namesIn(folder()).isEmpty()) << namesIn(folder()).join(QLatin1Char(' ')).toStdString();
}

// One failing switch. `arrange` may be empty and then nothing is prepared; `folderKnown` false
// gives the unit an empty folder path; `executable` is what the path provider returns, either a
// path or an error.
struct FailureCase {
    const char* name;
    std::function<void(const QString& folder, const QString& entry)> arrange;
    bool folderKnown;
    Result<QString> executable;
    bool enable;
    const char* error;  // the whole text, or its start when it ends with "…"
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SwitchFailures : public AutostartFolder, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SwitchFailures, SayWhatFailedAndWhy) {
    const FailureCase& c = GetParam();
    if (c.arrange) c.arrange(folder(), entry());
    const Result<QString> executable = c.executable;
    Autostart unit(c.folderKnown ? folder() : QString(), [executable] { return executable; });
    const Status s = unit.SetAutostart(c.enable);
    ASSERT_FALSE(s.ok());
    std::string want = c.error;
    const std::string ellipsis = "…";
    // The ellipsis takes several bytes in UTF-8, so it is compared and cut off by its size in
    // bytes. What remains is the prefix the error must start with; the reason after it is left
    // open.
    if (want.size() > ellipsis.size() && want.compare(want.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        want.resize(want.size() - ellipsis.size());
        EXPECT_EQ(s.error().text().toStdString().substr(0, want.size()), want) << s.error().text().toStdString();
    } else {
        EXPECT_EQ(s.error().text().toStdString(), want);
    }
    // Only the two entryIsAFolder cases make the entry a directory, so the listing is checked for
    // them alone.
    if (QFileInfo(folder()).isDir() && QFileInfo(entry()).isDir()) {
        EXPECT_EQ(namesIn(folder()), QStringList{QStringLiteral("Quorvane.desktop")});  // no pending file left
    }
}

// Each case spoils one thing, so the text tells which step failed. Switching off fails when the
// folder is unknown, although it succeeds when a known folder is merely missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchFailures,
    ::testing::Values(
        FailureCase{"noFolderOn", nullptr, false, QStringLiteral("/opt/q"), true,
                    "открыть раздел автозапуска: no autostart folder: neither XDG_CONFIG_HOME nor HOME names one"},
        FailureCase{"noFolderOff", nullptr, false, QStringLiteral("/opt/q"), false,
                    "открыть раздел автозапуска: no autostart folder: neither XDG_CONFIG_HOME nor HOME names one"},
        FailureCase{"folderIsAFile",
                    [](const QString& folder, const QString&) {
                        // The parent is real and a plain file takes the folder's name, so the
                        // folder can't be created there.
                        QDir().mkpath(QFileInfo(folder).path());
                        writeFile(folder, "x");
                    },
                    true, QStringLiteral("/opt/q"), true, "открыть раздел автозапуска: …"},
        FailureCase{"programPathUnknown", nullptr, true, Error(QStringLiteral("/proc/self/exe: No such file or directory")),
                    true, "определить путь приложения: /proc/self/exe: No such file or directory"},
        FailureCase{"programPathEmpty", nullptr, true, QString(), true, "определить путь приложения: the path is empty"},
        FailureCase{"entryIsAFolderOn", [](const QString&, const QString& entry) { QDir().mkpath(entry); }, true,
                    QStringLiteral("/opt/q"), true, "записать автозапуск: Is a directory"},
        FailureCase{"entryIsAFolderOff", [](const QString&, const QString& entry) { QDir().mkpath(entry); }, true,
                    QStringLiteral("/opt/q"), false, "удалить запись автозапуска: Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A trailing slash on the base isn't doubled, and a relative XDG_CONFIG_HOME is ignored in favour
// of HOME. With neither variable the folder is empty, the same value the noFolder cases above pass
// to the unit.
TEST(AutostartFolderOfTheUser, FollowsTheConfigBase) {
    const struct {
        std::map<std::string, QString> env;
        const char* folder;
    } cases[] = {
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg/autostart"},
        {{{"HOME", "/home/u"}}, "/home/u/.config/autostart"},
        {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative"}}, "/home/u/.config/autostart"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const auto env = c.env;
        const platform::xdg::XdgPaths paths(
            [env](const char* name) { auto it = env.find(name); return it == env.end() ? QString() : it->second; },
            QStringLiteral("/opt/q"), QStringLiteral("/tmp"));
        EXPECT_EQ(paths.autostartFolder().toStdString(), c.folder);
    }
}

TEST(RunningExecutablePath, IsThisTestProgram) {
    const Result<QString> path = runningExecutablePath();
    ASSERT_TRUE(path.ok()) << path.error().text().toStdString();
    // The canonical path has symbolic links resolved, so a build folder reached through a link
    // still compares equal.
    EXPECT_EQ(path->toStdString(), QFileInfo(QStringLiteral(TEST_BINARY)).canonicalFilePath().toStdString());
}

// The page reaches the entry through these two operations; on a desktop without folders the
// switch fails with the folder text and the query says off.
TEST(AutostartOperations, AreBoundToTheUnit) {
    // Declared before the App built on it, so it is destroyed after it.
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    const auto find = [&](const char* name) { return quorvane::testing::findOperation(table, name); };
    const Operation* set = find("SetAutostart");
    const Operation* query = find("IsAutostartEnabled");
    ASSERT_NE(set, nullptr);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(set->arity, 1);
    EXPECT_EQ(query->arity, 0);
    auto switched = set->invoke(QJsonArray{true});
    ASSERT_FALSE(switched.ok());
    EXPECT_TRUE(switched.error().text().startsWith(QStringLiteral("открыть раздел автозапуска: "))) << switched.error().text().toStdString();
    auto asked = query->invoke(QJsonArray{});
    ASSERT_TRUE(asked.ok());
    // A missing folder isn't an error for the query: the call succeeds and carries a JSON false.
    EXPECT_EQ(asked.value().toJson(), QJsonValue(false));
}

}  // namespace
