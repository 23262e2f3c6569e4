// The entry a desktop finds at sign-in: for program paths full of characters the Exec rules
// treat specially, desktop-file-validate accepts it and GLib's launcher (gio launch, what
// GNOME-style sessions use) starts exactly that program file with the one argument -autostart.
#include "autostart/desktop_entry.h"
#include "autostart_fixture.h"

#include <QProcessEnvironment>

namespace {

using namespace quorvane;
using namespace quorvane::testing;

// Writes its own path and its arguments, each ended by a NUL, to $LAUNCH_LOG under a name
// of its own, then renames it: the test sees the log whole or not at all.
QByteArray launchProbe(const QByteArray& marker) {
    return "#!/bin/sh\n"
           "printf '%s\\0' '" + marker + "' \"$0\" \"$@\" > \"$LAUNCH_LOG.part\" && mv \"$LAUNCH_LOG.part\" \"$LAUNCH_LOG\"\n";
}

bool writeProgram(const QString& path, const QByteArray& script) {
    if (!QDir().mkpath(QFileInfo(path).path()) || !writeFile(path, script)) return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

struct PathCase {
    const char* name;
    const char* relative;  // below the test's own folder (UTF-8)
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class EntryStartsTheProgram : public AutostartFolder, public ::testing::WithParamInterface<PathCase> {};

TEST_P(EntryStartsTheProgram, ThroughTheValidatorAndGLibsLauncher) {
    const QString program = QDir(root()).filePath(QString::fromUtf8(GetParam().relative));
    ASSERT_TRUE(writeProgram(program, launchProbe("program")));
    // GLib checks that the program exists before it expands the field codes, so a path with
    // "%" (written "%%") only loads when the unexpanded name exists too. A stand-in there
    // lets the entry load; it logs a different marker, so starting it fails the test.
    const QString unexpanded = QString(program).replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (unexpanded != program) {
        ASSERT_TRUE(writeProgram(unexpanded, launchProbe("stand-in")));
    }

    Autostart unit = unitFor(program);
    const Status set = unit.SetAutostart(true);
    ASSERT_TRUE(set.ok()) << set.error().text().toStdString();
    EXPECT_TRUE(unit.IsAutostartEnabled());

    const Ran validated = run(QStringLiteral(DESKTOP_FILE_VALIDATE), {entry()});
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    EXPECT_TRUE(validated.output.trimmed().isEmpty()) << validated.output.toStdString();

    const QString log = QDir(root()).filePath(QStringLiteral("launch.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LAUNCH_LOG"), log);
    const Ran launched = run(QStringLiteral(GIO_EXECUTABLE), {QStringLiteral("launch"), entry()}, env);
    ASSERT_EQ(launched.exitCode, 0) << launched.output.toStdString() << "\n" << readFile(entry()).toStdString();
    ASSERT_TRUE(waitForFile(log)) << "the launcher started nothing";
    const QList<QByteArray> logged = readFile(log).split('\0');
    ASSERT_EQ(logged.size(), 4) << readFile(log).toStdString();  // marker, $0, one argument, the end
    EXPECT_EQ(logged[0].toStdString(), "program");
    EXPECT_EQ(QString::fromUtf8(logged[1]).toStdString(), program.toStdString());
    EXPECT_EQ(logged[2].toStdString(), "-autostart");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EntryStartsTheProgram,
    ::testing::Values(PathCase{"plain", "bin/quorvane"},
                      PathCase{"spaces", "My Programs/Quorvane  app"},
                      PathCase{"doubleQuotes", "say \"hi\"/quorvane"},
                      PathCase{"dollar", "$HOME/${USER}quorvane"},
                      PathCase{"backquotes", "a`id`b/quorvane"},
                      // "\n" here is a backslash and an n: a reader that unescapes once too
                      // few or too many times turns it into a line break or a lone n.
                      PathCase{"backslashes", "back\\slash/\\n\\\\quorvane"},
                      PathCase{"percent", "100%f done/quorvane %u"},
                      PathCase{"cyrillic", "Программы/Кворвейн"},
                      PathCase{"singleQuotesAndShellSigns", "it's (a) <b> |c| &d; *e? ~f #g/quorvane"},
                      PathCase{"everything", "a \"b\" $c `d` \\e %% Ж/quorvane"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Exec value itself, for the rules a launcher would forgive: each special character gets
// exactly the escapes it needs, in the right order.
TEST(ExecValue, QuotesEscapesThenDoublesPercents) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/quorvane", R"("/opt/quorvane" -autostart)"},
        {"/a b/q", R"("/a b/q" -autostart)"},
        {"/a\"b", R"("/a\\"b" -autostart)"},
        {"/a$b`c", R"("/a\\$b\\`c" -autostart)"},
        {"/a\\b", R"("/a\\\\b" -autostart)"},
        {"/100%/q%f", R"("/100%%/q%%f" -autostart)"},
        {"/a\tb", R"("/a\tb" -autostart)"},
        {"/Ж", "\"/Ж\" -autostart"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(autostart::execValue(QString::fromUtf8(c.path)).toStdString(), c.exec) << c.path;
}

}  // namespace
