// Autostart entries: any bytes read as an entry without harm, and the entry written for any
// program path starts exactly that program. Its Exec value, read back the way a launcher
// reads it (string escapes, then the quoting, then "%%"), gives the path and "-autostart";
// no path adds a line or a key to the entry.
#include "autostart/desktop_entry.h"
#include "fuzz_check.h"

#include <QRegularExpression>
#include <QStringList>

using namespace quorvane::autostart;

namespace {

// The value's string escapes undone: \s \n \t \r \\ (anything else is kept as written).
QString unescaped(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == u's') out += u' ';
        else if (c == u'n') out += u'\n';
        else if (c == u't') out += u'\t';
        else if (c == u'r') out += u'\r';
        else if (c == u'\\') out += u'\\';
        else out += QStringLiteral("\\") + c;
    }
    return out;
}

// The arguments of an Exec command line: split at spaces outside double quotes; inside them a
// backslash keeps the next " ` $ or \ literally. Nothing when the quoting is broken.
std::optional<QStringList> arguments(const QString& command) {
    QStringList args;
    QString current;
    bool inQuotes = false, inArgument = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (inQuotes) {
            if (c == u'"') inQuotes = false;
            else if (c == u'\\' && i + 1 < command.size() && QStringLiteral("\"`$\\").contains(command[i + 1])) current += command[++i];
            else current += c;
        } else if (c == u' ') {
            if (inArgument) args << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (inArgument) args << current;
    for (QString& a : args) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

void checkWritten(const QString& executable) {
    const QByteArray entry = entryText(executable);
    FUZZ_CHECK(entryStartsProgram(entry), executable);
    const QStringList lines = QString::fromUtf8(entry).split(u'\n');
    FUZZ_CHECK(lines.size() == 9 && lines.last().isEmpty(), QString::fromUtf8(entry));
    const QStringList exec = lines.filter(QRegularExpression(QStringLiteral("^Exec=")));
    FUZZ_CHECK(exec.size() == 1, QString::fromUtf8(entry));
    const auto args = arguments(unescaped(exec[0].mid(5)));
    FUZZ_CHECK(args && *args == QStringList({executable, QStringLiteral("-autostart")}), exec[0]);
}

}  // namespace

// The first byte picks the part: reading the rest as an entry, or writing one for the rest
// read as a path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest = quorvane::fuzz::bytesOf(data + 1, size - 1);
    if (data[0] & 1) {
        (void)entryStartsProgram(rest);
        return 0;
    }
    // A path is bytes without NUL; the program keeps it as UTF-8 text.
    if (rest.contains('\0')) return 0;
    const QString executable = QString::fromUtf8(rest);
    if (executable.toUtf8() != rest) return 0;
    checkWritten(executable);
    return 0;
}
