#pragma once
// What a start of the program asks for, read from its command line. Pure: the table of
// options and their messages is tested without a display.
#include "platform/instance_link.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

struct CommandLine {
    enum class Kind {
        Start,       // start, or show the running copy's window
        Capture,     // --capture: the capture flow, as the hotkey starts it
        Open,        // --open FILE…: the first of the pictures that decodes, into the editor
        Screenshot,  // --screenshot FILE [--display N]: a PNG file, no window
        Help,        // --help: the usage text on standard output
        Version,     // --version: "Quorvane 1.0.1"
        Invalid,     // a bad command line: `message` on standard error, status 2
    };
    Kind kind = Kind::Start;
    // --open: absolute paths, resolved against the caller's working folder.
    QStringList files;
    // --screenshot: the file to write ("-": standard output; a relative path is resolved
    // against the caller's working folder) and the display (counted from 0; none: every
    // display as one picture of the virtual screen).
    QString output;
    std::optional<int> display;
    // -autostart: started with the session (behaves like any other start).
    bool autostart = false;
    // Invalid: the one-line message; Help: the usage text.
    QString message;
};

// Reads `arguments` (the program's name first, as QCoreApplication has them), resolving
// relative paths against `workingFolder`.
CommandLine parseCommandLine(const QStringList& arguments, const QString& workingFolder);

// What a start asks of the running copy (the first start asks it of itself): a plain start
// shows the window.
platform::InstanceRequest instanceRequestOf(const CommandLine& command);

}  // namespace quorvane
