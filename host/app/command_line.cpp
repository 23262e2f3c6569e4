/*
 * Turns the argument list into a CommandLine, and a CommandLine into the request handed to a
 * running copy. The words are cut at the Chromium marker, split by a QCommandLineParser, then
 * checked rule by rule; the first broken rule returns through invalid(). The order matters:
 * unknown options and stray words are refused before --help and --version are honoured, and the
 * rules on combining options come after those two. Nothing is printed here, the texts travel back
 * in the message field.
 */
#include "app/command_line.h"

#include "app/version.h"

#include <QCommandLineParser>
#include <QDir>

namespace quorvane {

namespace {

// Qt's own options (QApplication reads them) and Chromium's --no-sandbox: accepted and left to
// them, not shown in the help. Everything from --webEngineArgs on is Chromium's alone.
struct PassedOn {
    const char* name;
    // True makes the parser take the following word as the value. With false, "--platform xcb"
    // would leave "xcb" as a positional word and the start would be refused for a stray argument.
    bool hasValue;
};
constexpr PassedOn kPassedOn[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"style", true},    {"stylesheet", true},         {"session", true},       {"name", true},
    {"title", true},    {"geometry", true},           {"reverse", false},      {"no-sandbox", false},
};
constexpr const char* kChromiumArgs = "--webEngineArgs";

// Written by hand, not generated from the parser, so a new option has to be added here as well.
const char kUsage[] =
    "Использование: quorvane [параметр]\n"
    "Захват экрана и аннотации. Без параметров запускает программу в области уведомлений.\n"
    "\n"
    "  --capture           сделать снимок экрана, как по горячей клавише\n"
    "  --open ФАЙЛ…        открыть изображение в редакторе (первое, которое удастся прочитать)\n"
    "  --screenshot ФАЙЛ   снять экран в файл PNG без окна («-» — на стандартный вывод)\n"
    "  --display N         только экран N (счёт с 0) для --screenshot; без него — все экраны\n"
    "  --help              эта справка\n"
    "  --version           версия программы\n";

CommandLine invalid(const QString& message) {
    CommandLine c;
    c.kind = CommandLine::Kind::Invalid;
    c.message = QStringLiteral("quorvane: ") + message + QStringLiteral(" (quorvane --help: справка)");
    return c;
}

// The argument as the user typed it for an option the parser names without its dashes.
QString asTyped(const QStringList& arguments, const QString& name) {
    // Only the part before "=" is compared and returned: "--colour=red" is reported as "--colour",
    // and "-colour" keeps its single dash.
    for (const QString& a : arguments) {
        const QString word = a.section(QLatin1Char('='), 0, 0);
        if (word == QLatin1Char('-') + name || word == QLatin1String("--") + name) return word;
    }
    return name;
}

// Works on the text alone: "../a.png" from /home/u/pics becomes /home/u/a.png, and an absolute
// path ignores the folder. The copy that opens the file may run in another working folder, so a
// relative path would not do.
QString absolute(const QString& path, const QString& workingFolder) {
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    QStringList own = arguments;
    // Index 0 is the program's name, so only a later match cuts. With the marker at index 2,
    // first(2) keeps the name and one option.
    if (const qsizetype chromium = own.indexOf(QLatin1String(kChromiumArgs)); chromium > 0) own = own.first(chromium);

    QCommandLineParser parser;
    // "-autostart", as the autostart entry has it, is one word like "--autostart".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption capture(QStringLiteral("capture"));
    // Declared without a value, so the files after it arrive as positional words and there may be
    // several.
    const QCommandLineOption open(QStringLiteral("open"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(), QStringLiteral("file"));
    const QCommandLineOption display(QStringLiteral("display"), QString(), QStringLiteral("n"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption autostart(QStringLiteral("autostart"));
    parser.addOptions({capture, open, screenshot, display, help, version, autostart});
    for (const PassedOn& p : kPassedOn)
        parser.addOption(p.hasValue ? QCommandLineOption(QString::fromLatin1(p.name), QString(), QStringLiteral("value"))
                                    : QCommandLineOption(QString::fromLatin1(p.name)));

    // parse() only returns false on a bad line, whereas process() would print the error and end
    // the program itself.
    if (!parser.parse(own)) {
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
            return invalid(QStringLiteral("неизвестный параметр «%1»").arg(asTyped(own, unknown.first())));
        // The only other failure: an option that takes a value came last, without one.
        return invalid(QStringLiteral("у параметра «%1» нет значения").arg(own.last()));
    }
    // "--screenshot --display 0": the file was left out and the next option taken for it.
    if (parser.isSet(screenshot) && parser.value(screenshot).startsWith(QLatin1String("--")))
        return invalid(QStringLiteral("у параметра «--screenshot» нет значения"));
    const QStringList words = parser.positionalArguments();
    if (!words.isEmpty() && !parser.isSet(open))
        return invalid(QStringLiteral("лишний аргумент «%1»").arg(words.first()));

    CommandLine c;
    c.autostart = parser.isSet(autostart);
    if (parser.isSet(help)) {
        c.kind = CommandLine::Kind::Help;
        c.message = QString::fromUtf8(kUsage);
        return c;
    }
    if (parser.isSet(version)) {
        c.kind = CommandLine::Kind::Version;
        c.message = QStringLiteral("%1 %2").arg(QLatin1String(kProductName), QLatin1String(kVersion));
        return c;
    }
    // value() gives the last of several, so a repeat would silently drop the earlier one.
    if (parser.values(screenshot).size() > 1 || parser.values(display).size() > 1)
        return invalid(QStringLiteral("параметр указан дважды"));
    if (int(parser.isSet(capture)) + int(parser.isSet(open)) + int(parser.isSet(screenshot)) > 1)
        return invalid(QStringLiteral("--capture, --open и --screenshot не сочетаются"));
    if (parser.isSet(capture)) c.kind = CommandLine::Kind::Capture;
    // The desktop entry starts "--open %F", which has no files when started from the menu:
    // then it is a plain start.
    if (parser.isSet(open) && !words.isEmpty()) {
        c.kind = CommandLine::Kind::Open;
        for (const QString& file : words) c.files << absolute(file, workingFolder);
    }
    if (parser.isSet(display) && !parser.isSet(screenshot))
        return invalid(QStringLiteral("--display действует только вместе с --screenshot"));
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        if (file.isEmpty()) return invalid(QStringLiteral("у параметра «--screenshot» нет значения"));
        c.kind = CommandLine::Kind::Screenshot;
        // "-" is kept out of absolute(), which would turn it into a file of that name in the
        // working folder; "./-" still names such a file.
        c.output = file == QLatin1String("-") ? file : absolute(file, workingFolder);
        if (parser.isSet(display)) {
            bool number = false;
            const QString text = parser.value(display);
            const int n = text.toInt(&number);
            // toInt accepts "-1" and "+1", hence the two extra tests; "1a" leaves number false.
            // Whether a display with that number exists is not checked here.
            if (!number || n < 0 || text.startsWith(QLatin1Char('+')))
                return invalid(QStringLiteral("--display: ожидается номер экрана (0, 1, …), получено «%1»").arg(text));
            c.display = n;
        }
    }
    return c;
}

platform::InstanceRequest instanceRequestOf(const CommandLine& command) {
    using Kind = platform::InstanceRequest::Kind;
    switch (command.kind) {
    case CommandLine::Kind::Capture: return {Kind::Capture, {}};
    case CommandLine::Kind::Open: return {Kind::Open, command.files};
    // Help, Screenshot and Invalid land here too, so a caller must deal with those before asking
    // for a request.
    default: return {Kind::Activate, {}};
    }
}

}  // namespace quorvane
