#pragma once
// Starting the program when the user signs in: the user's XDG autostart entry
// (<autostart folder>/Quorvane.desktop) is the whole state. The folder and the way to learn the
// program file's path are handed in, so tests work in folders of their own.
#include "base/result.h"

#include <QString>

#include <functional>
#include <mutex>

namespace quorvane {

class Autostart {
public:
    /// The full path of the program file to start; an error or an empty path when unknown.
    using ExecutablePath = std::function<Result<QString>()>;

    /// `folder` is the user's autostart folder ($XDG_CONFIG_HOME/autostart); empty when the
    /// desktop has none.
    Autostart(QString folder, ExecutablePath executable);

    // ---- bound operations ----

    /// On: (re)writes the entry whole, starting the program file as it is now with
    /// "-autostart"; a missing folder is made first. Off: removes the entry, and nothing
    /// else; no entry counts as done.
    Status SetAutostart(bool enabled);
    /// The entry is there, reads as a desktop entry with an Exec key and is not switched off
    /// by the desktop. The program file it names is not compared with this one. Every failure
    /// reads as false.
    bool IsAutostartEnabled();

    /// Where the entry is; empty without a folder.
    QString entryPath() const;

private:
    Status makeFolder() const;
    Status writeEntry();
    Status removeEntry();

    const QString folder_;
    const ExecutablePath executable_;
    std::mutex mutex_;  // one switch at a time
};

/// The running program file (/proc/self/exe), read at each call so a moved file is found
/// where it is now.
Result<QString> runningExecutablePath();

}  // namespace quorvane
