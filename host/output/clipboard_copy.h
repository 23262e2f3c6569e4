#pragma once
// Copying the picture to the clipboard twice over: as PNG data for programs that paste
// pictures, and as a PNG file in the user's private temporary folder for programs that
// paste files.
#include "base/result.h"
#include "platform/clipboard.h"
#include "platform/paths.h"

#include <QString>

namespace quorvane {

class ClipboardCopy {
public:
    /// The file every copy replaces; it stays after the program ends (the clipboard names it).
    static constexpr const char* kFileName = "Quorvane_clipboard.png";

    ClipboardCopy(platform::Clipboard& clipboard, platform::Paths& paths) : clipboard_(clipboard), paths_(paths) {}

    // ---- bound operations ----
    Status CopyClipboardPNGFileAndImage(QString pngBase64);

private:
    platform::Clipboard& clipboard_;
    platform::Paths& paths_;
};

}  // namespace quorvane
