#pragma once
// Where the program's files go on this desktop.
#include "base/result.h"

#include <QString>

#include <memory>

namespace quorvane::platform {

class Paths {
public:
    virtual ~Paths() = default;

    /// The folder of the running executable.
    virtual QString executableFolder() const = 0;
    /// The user's settings folder for the program ($XDG_CONFIG_HOME/Quorvane); empty when
    /// neither that variable nor $HOME names a folder.
    virtual QString configFolder() const = 0;
    /// The user's autostart folder ($XDG_CONFIG_HOME/autostart), where desktops look for
    /// programs to start at sign-in; empty when neither that variable nor $HOME names a folder.
    virtual QString autostartFolder() const = 0;
    /// The user's data folder for the program ($XDG_DATA_HOME/Quorvane); empty when neither
    /// that variable nor $HOME names a folder.
    virtual QString dataFolder() const = 0;
    /// A folder no other user can read or enter ($XDG_RUNTIME_DIR, else one of the user's own
    /// under the system temporary folder, made on first use). Any thread.
    virtual Result<QString> privateTempFolder() = 0;
};

/// The folders of this process and user (XDG base directories).
std::unique_ptr<Paths> makePaths();

}  // namespace quorvane::platform
