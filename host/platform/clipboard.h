#pragma once
// The desktop's clipboard: one entry offered in several formats at once (a picture as PNG,
// the file it was saved to as a file list, ...), so each receiving program takes the one it
// understands.
#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <utility>
#include <vector>

namespace quorvane::platform {

class GuiPort;

/// Each format (a MIME type) with the bytes offered under it.
using ClipboardFormats = std::vector<std::pair<QString, QByteArray>>;

class Clipboard {
public:
    virtual ~Clipboard() = default;

    /// Replaces the clipboard's content with `formats`, byte for byte. Any thread.
    virtual Status put(const ClipboardFormats& formats) = 0;
    /// Whether the clipboard still holds the entry this program put last (another program
    /// may have taken it over, or refused it being taken). Any thread.
    virtual bool owns() = 0;
};

/// The running session's clipboard, written through `gui`, which must outlive it.
std::unique_ptr<Clipboard> makeClipboard(const GuiPort& gui);

}  // namespace quorvane::platform
