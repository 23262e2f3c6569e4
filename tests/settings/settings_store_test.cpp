/*
 * Tests the settings store against real files in temporary folders: where the settings path falls,
 * what a load accepts, and what a save writes or refuses. Path tests pass folders to
 * settingsPathFor or ask appSettingsPath about the running program. The file tests share a fixture
 * whose raw read and write helpers go round the store, so its results are compared with the exact
 * bytes on disk. Load hands text back as it stands, while save rewrites it in one canonical form.
 */
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>

using namespace quorvane;
using namespace quorvane::settings;

namespace {

// The test framework builds a new fixture object for each test, so every test starts with an empty
// folder of its own, removed when the object goes.
class SettingsStore : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QString::fromLatin1(kSettingsFileName)); }

    // WriteOnly truncates, so the file holds exactly these bytes afterwards. A failed ASSERT here
    // marks the test failed but returns only from this helper.
    void writeRaw(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The marker text makes a missing file differ from an empty one in comparisons. ASSERT cannot
    // be used here, because it needs a function returning void.
    QByteArray readRaw() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // A fatal failure in SetUp keeps the test body from running, so tests need not check the
    // folder again.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

// Where the file goes, on real folders. The tests run as root too, and root may write into
// any folder, so a folder that takes no files is one that is not there or not a folder.
TEST(SettingsPath, BesideAWritableExecutableFolderElseTheUsersFolderElseTheWorkingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    const QString plainFile = dir.filePath(QStringLiteral("program-file"));
    QFile plain(plainFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString user = dir.filePath(QStringLiteral("config/Quorvane"));
    const QString name = QString::fromLatin1(kSettingsFileName);

    struct Case {
        const char* what;
        QString executable, user, working, want;
    };
    // An unknown executable folder leads straight to the working folder, even with a user folder
    // known: "", user, "/home/u" gives "/home/u/" plus the name. The user folder counts only when
    // the executable folder is known but takes no files. With nothing known the result is the bare
    // name, with no leading slash that would point at the root.
    for (const Case& c : {
             Case{"a writable program folder wins", program, user, "/w", program + "/" + name},
             Case{"a program folder that is a file", plainFile, user, "/w", user + "/" + name},
             Case{"a program folder that is gone", missing, user, "/w", user + "/" + name},
             // Saves then fail with the system's reason, as they would beside the program.
             Case{"no user folder known either", plainFile, "", "/w", plainFile + "/" + name},
             Case{"executable unknown", "", user, "/home/u", "/home/u/" + name},
             Case{"nothing known", "", "", "", name},
         }) {
        EXPECT_EQ(settingsPathFor(c.executable, c.user, c.working), c.want) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(user)) << "choosing the path makes no folder";
    // Hidden entries are listed too, so a leftover probe with a dot name would be caught; "." and
    // ".." are left out because they would make the list never empty.
    EXPECT_TRUE(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the write probe leaves nothing in the program's folder";
}

TEST(SettingsPath, ThisProcessUsesTheFolderOfItsOwnExecutable) {
    // On Linux this link leads to the running binary, which gives the expected folder without
    // asking the code under test.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(appSettingsPath(), QFileInfo(exe).absolutePath() + "/Quorvane.settings.json");
}

TEST_F(SettingsStore, NoFileAndAZeroByteFileReadAsEmpty) {
    auto missing = loadSettingsFile(path());
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value(), "");
    writeRaw("");
    auto empty = loadSettingsFile(path());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "");
}

TEST_F(SettingsStore, ReadGivesTheFileTextUnchanged) {
    const QByteArray text = "{ \"zeta\": 1,\n\"theme\":\"светлая <b>\" }\n";
    writeRaw(text);
    auto got = loadSettingsFile(path());
    ASSERT_TRUE(got.ok()) << got.error().text().toStdString();
    EXPECT_EQ(got.value(), QString::fromUtf8(text));
    // A bare null is accepted on reading although it is not an object, and it comes back as the
    // text "null".
    writeRaw("null");
    auto null = loadSettingsFile(path());
    ASSERT_TRUE(null.ok());
    EXPECT_EQ(null.value(), "null");
}

TEST_F(SettingsStore, ReadRejectsFilesThatAreNoSettingsObject) {
    struct Case {
        QByteArray bytes;
        const char* want;
    };
    // Blank text is not the same as an empty file: zero bytes load as "", but three spaces and a
    // newline are an error. For the truncated object only the prefix is fixed, since the rest is
    // the parser's own wording.
    for (const Case& c : {Case{"   \n", "settings file is invalid JSON: no JSON value in the text"},
                          Case{"[1]", "settings file is invalid JSON: expected a JSON object, found an array"},
                          Case{"{\"theme\": \"da", "settings file is invalid JSON: "}}) {
        writeRaw(c.bytes);
        auto got = loadSettingsFile(path());
        ASSERT_FALSE(got.ok()) << c.bytes.toStdString();
        EXPECT_TRUE(got.error().text().startsWith(QString::fromUtf8(c.want))) << got.error().text().toStdString();
        ASSERT_NE(got.error().cause(), nullptr);  // the parser's reason stays attached
    }
}

TEST_F(SettingsStore, ReadOfAFolderFails) {
    // A folder under the settings file's name exists but cannot be read as a file, so it must not
    // pass for a missing file, which would load as "".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(kSettingsFileName)));
    auto got = loadSettingsFile(path());
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.error().text().startsWith("read settings failed: ")) << got.error().text().toStdString();
}

TEST_F(SettingsStore, SaveWritesTheCanonicalFormAndReadsBackUnchanged) {
    const QString page = QStringLiteral(
        "{\n  \"format\": \"png\",\n  \"quality\": 0.9,\n  \"theme\": \"dark\",\n  \"afterCapture\": \"editor\",\n"
        "  \"nameTemplate\": \"a<b>&c\",\n  \"autoCopy\": false,\n  \"hotkey\": \"Ctrl+Shift+S\",\n  \"extra\": 1.0\n}");
    ASSERT_TRUE(saveSettingsFile(path(), page).ok());
    const QByteArray want =
        "{\n  \"afterCapture\": \"editor\",\n  \"autoCopy\": false,\n  \"extra\": 1,\n  \"format\": \"png\",\n"
        "  \"hotkey\": \"Ctrl+Shift+S\",\n  \"nameTemplate\": \"a\\u003cb\\u003e\\u0026c\",\n  \"quality\": 0.9,\n"
        "  \"theme\": \"dark\"\n}";
    EXPECT_EQ(readRaw().toStdString(), want.toStdString());
    auto back = loadSettingsFile(path());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), QString::fromUtf8(want));
    // Nothing else is left beside it (no temporary files).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(kSettingsFileName)});
    // Qt gives each permission group a hex digit, so this mask keeps user, group and other and
    // drops the separate owner digit. The expected flags add up to 0x0400 + 0x0200 + 0x0040 +
    // 0x0004 = 0x0644.
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TEST_F(SettingsStore, SaveReplacesALongerFileCompletely) {
    // The old content is 4096 bytes and not JSON; the new one is 12 bytes. A save therefore must
    // not leave an old tail behind, nor need the old file to parse.
    writeRaw(QByteArray(4096, 'x'));
    ASSERT_TRUE(saveSettingsFile(path(), "{\"a\":1}").ok());
    EXPECT_EQ(readRaw().toStdString(), "{\n  \"a\": 1\n}");
}

TEST_F(SettingsStore, SaveOfNullLeavesTheFileAlone) {
    // The compact spacing matters: had the save rewritten the same settings in canonical form, the
    // bytes would differ.
    writeRaw("{\"theme\":\"royal\"}");
    ASSERT_TRUE(saveSettingsFile(path(), "null").ok());
    EXPECT_EQ(readRaw().toStdString(), "{\"theme\":\"royal\"}");
}

TEST_F(SettingsStore, SaveRefusesBadPayloadsAndKeepsTheOldFile) {
    struct Case {
        QString text;
        const char* want;
    };
    writeRaw("{\"theme\":\"royal\"}");
    // An empty payload is refused although an empty file loads well. 1e999 is well-formed JSON but
    // too large for a double, so it is refused as a number.
    for (const Case& c : {Case{"", "empty settings payload"},
                          Case{"   ", "invalid settings JSON: no JSON value in the text"},
                          Case{"[]", "invalid settings JSON: expected a JSON object, found an array"},
                          Case{"{\"a\":", "invalid settings JSON: "},
                          Case{"{\"a\":1e999}", "invalid settings JSON: illegal number"}}) {
        auto st = saveSettingsFile(path(), c.text);
        ASSERT_FALSE(st.ok()) << c.text.toStdString();
        EXPECT_TRUE(st.error().text().startsWith(QString::fromUtf8(c.want))) << st.error().text().toStdString();
        EXPECT_EQ(readRaw().toStdString(), "{\"theme\":\"royal\"}");
    }
}

// The user's settings folder is made on the first save, closed to other users as the XDG
// rules ask; the file itself stays readable (0644). A folder that cannot be made fails the save.
TEST_F(SettingsStore, SaveMakesAMissingFolderPrivateAndFailsWhereNoneCanBeMade) {
    const QString folder = dir.filePath(QStringLiteral("config/Quorvane"));
    const QString inside = folder + QStringLiteral("/Quorvane.settings.json");
    // The umask belongs to the whole process, so it is fixed for this save and then put back. With
    // 022 a plain 0777 folder would come out as 0755, so 0700 shows that the store asks for
    // private folders itself.
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(saveSettingsFile(inside, "{\"a\":1}").ok());
    ::umask(umask);
    for (const auto& [path, mode] : {std::pair{folder, 0700u}, std::pair{dir.filePath(QStringLiteral("config")), 0700u},
                                     std::pair{inside, 0644u}}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // The mask drops the file type bits that stat reports along with the permissions.
        EXPECT_EQ(st.st_mode & 0777, mode) << path.toStdString();
    }
    QFile saved(inside);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), "{\n  \"a\": 1\n}");

    // The settings path is now a plain file, so using it as a folder fails with the system's "Not
    // a directory" for root as well.
    writeRaw("a file where a folder should be");
    auto st = saveSettingsFile(path() + QStringLiteral("/Quorvane.settings.json"), "{}");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text(), QStringLiteral("write settings failed: Not a directory"));
    ASSERT_NE(st.error().cause(), nullptr);
}

}  // namespace
