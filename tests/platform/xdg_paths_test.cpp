// The program's folders by the XDG rules, from a table of environments.
#include "platform/xdg/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using quorvane::platform::xdg::XdgPaths;

namespace {

// A name missing from `env` reads as a null string and a name set to "" as an empty one, so the
// table can tell unset from empty. `temp` is the folder in which the private temporary folder is
// made when the session has none.
XdgPaths pathsFor(std::map<std::string, QString> env, const QString& temp = QStringLiteral("/tmp")) {
    // The map is captured by value because the returned object may call the lookup after this
    // function's own parameter is gone.
    return XdgPaths([env](const char* name) { auto it = env.find(name); return it == env.end() ? QString() : it->second; },
                    QStringLiteral("/opt/quorvane"), temp);
}

// `config` and `data` are the full expected paths; "" means that the folder cannot be found.
struct FolderCase {
    const char* name;
    std::map<std::string, QString> env;
    const char* config;
    const char* data;
};

// GoogleTest finds this by argument type and prints the row's name; without it a failing row would
// be shown as raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class UserFolders : public ::testing::TestWithParam<FolderCase> {};

// The executable's folder comes from the constructor and not from the environment, so it is the
// same in every row, even without a home.
TEST_P(UserFolders, FollowTheBaseDirectoryRules) {
    const XdgPaths paths = pathsFor(GetParam().env);
    EXPECT_EQ(paths.configFolder().toStdString(), GetParam().config);
    EXPECT_EQ(paths.dataFolder().toStdString(), GetParam().data);
    EXPECT_EQ(paths.executableFolder().toStdString(), "/opt/quorvane");
}

// "/data/" with its closing slash gives "/data/Quorvane", with no doubled slash. The row's name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserFolders,
    ::testing::Values(
        FolderCase{"set", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data/"}},
                   "/cfg/Quorvane", "/data/Quorvane"},
        FolderCase{"unset", {{"HOME", "/home/u"}}, "/home/u/.config/Quorvane", "/home/u/.local/share/Quorvane"},
        FolderCase{"empty", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
                   "/home/u/.config/Quorvane", "/home/u/.local/share/Quorvane"},
        // The rules say a relative path is invalid and must be ignored.
        FolderCase{"relative", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./d"}},
                   "/home/u/.config/Quorvane", "/home/u/.local/share/Quorvane"},
        // Without a home the folders cannot be found; callers report that rather than
        // writing below the root or the current folder.
        FolderCase{"noHome", {}, "", ""},
        FolderCase{"relativeHome", {{"HOME", "home/u"}}, "", ""},
        FolderCase{"noHomeButSet", {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}},
                   "/cfg/Quorvane", "/data/Quorvane"}),
    [](const auto& info) { return std::string(info.param.name); });

// The session's folder is returned just as given, with no name of the program added below it.
TEST(PrivateTempFolder, IsTheRuntimeFolderWhenTheSessionHasOne) {
    XdgPaths paths = pathsFor({{"XDG_RUNTIME_DIR", "/run/user/1000"}});
    auto folder = paths.privateTempFolder();
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(folder->toStdString(), "/run/user/1000");
}

// A relative runtime folder is passed over like an unset one, which leads to the folder below
// `temp`. Its name carries the user id, such as quorvane-1000 for user 1000, so users sharing one
// temporary folder do not collide.
TEST(PrivateTempFolder, OtherwiseIsAClosedFolderOfTheUsersOwnMadeOnce) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    XdgPaths paths = pathsFor({{"XDG_RUNTIME_DIR", "relative/run"}}, temp.path());
    auto first = paths.privateTempFolder();
    ASSERT_TRUE(first.ok()) << first.error().text().toStdString();
    EXPECT_EQ(first->toStdString(), QDir(temp.path()).filePath(QStringLiteral("quorvane-%1").arg(::getuid())).toStdString());
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the next check instead of
    // passing as one.
    ASSERT_EQ(::lstat(QFile::encodeName(*first).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto again = paths.privateTempFolder();
    ASSERT_TRUE(again.ok()) << "an existing folder of ours is used again";
    EXPECT_EQ(*again, *first);
}

// Each row puts its entry at the exact path the program would choose, before the program is asked,
// and in a fresh temporary folder so that rows cannot meet.
TEST(PrivateTempFolder, RefusesWhatSomeoneElseCouldHavePlanted) {
    struct Planted {
        const char* name;
        std::function<void(const QString& path)> plant;
        const char* reason;
    };
    // A failed ASSERT inside one of these functions ends only that function; the test goes on to
    // the checks below.
    const Planted cases[] = {
        {"link", [](const QString& p) { ASSERT_EQ(::symlink("/tmp", QFile::encodeName(p).constData()), 0); }, "is not a folder"},
        {"file", [](const QString& p) { QFile f(p); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, "is not a folder"},
        {"open folder", [](const QString& p) {
             ASSERT_EQ(::mkdir(QFile::encodeName(p).constData(), 0700), 0);
             // The mode given to mkdir is cut by the umask, for instance 0777 to 0755 under 022,
             // so chmod sets the open permissions exactly.
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0);
         }, "is open to other users"},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString path = QDir(temp.path()).filePath(QStringLiteral("quorvane-%1").arg(::getuid()));
        c.plant(path);
        XdgPaths paths = pathsFor({}, temp.path());
        auto folder = paths.privateTempFolder();
        ASSERT_FALSE(folder.ok());
        // Only the end of the message is compared, which leaves its beginning free to differ from
        // row to row.
        EXPECT_TRUE(folder.error().text().endsWith(QLatin1String(c.reason))) << folder.error().text().toStdString();
    }
}

}  // namespace
