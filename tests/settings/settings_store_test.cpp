#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace quorvane;
using namespace quorvane::settings;

namespace {

class SettingsStore : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QString::fromLatin1(kSettingsFileName)); }

    void writeRaw(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray readRaw() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST(SettingsPath, BesideTheExecutableElseTheWorkingFolderElseTheBareName) {
    EXPECT_EQ(settingsPathFor("/opt/quorvane/quorvane", "/home/u"), "/opt/quorvane/Quorvane.settings.json");
    EXPECT_EQ(settingsPathFor("", "/home/u"), "/home/u/Quorvane.settings.json");
    EXPECT_EQ(settingsPathFor("", ""), "Quorvane.settings.json");
}

TEST(SettingsPath, ThisProcessUsesTheFolderOfItsOwnExecutable) {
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
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TEST_F(SettingsStore, SaveReplacesALongerFileCompletely) {
    writeRaw(QByteArray(4096, 'x'));
    ASSERT_TRUE(saveSettingsFile(path(), "{\"a\":1}").ok());
    EXPECT_EQ(readRaw().toStdString(), "{\n  \"a\": 1\n}");
}

TEST_F(SettingsStore, SaveOfNullLeavesTheFileAlone) {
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

TEST_F(SettingsStore, SaveIntoAMissingFolderFails) {
    const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/Quorvane.settings.json"));
    auto st = saveSettingsFile(nowhere, "{}");
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().text().startsWith("write settings failed: ")) << st.error().text().toStdString();
    ASSERT_NE(st.error().cause(), nullptr);
    EXPECT_FALSE(st.error().cause()->text().isEmpty());
}

TEST_F(SettingsStore, SaveThroughALinkWritesTheLinkedFile) {
    const QString real = dir.filePath(QStringLiteral("real.json"));
    ASSERT_TRUE(QFile::link(real, path()));
    ASSERT_TRUE(saveSettingsFile(path(), "{\"b\":2}").ok());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "{\n  \"b\": 2\n}");
}

}  // namespace
