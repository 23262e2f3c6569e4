#pragma once
// The desktop's "save as" dialog.
#include "base/result.h"

#include <QString>

#include <memory>

namespace quorvane::platform {

class GuiPort;

/// What the save dialog is asked to show.
struct SaveDialogOptions {
    QString title;
    QString fileName;          // suggested name, may include a folder
    QString filterName;        // e.g. "PNG image"
    QString filterGlob;        // e.g. "*.png"
    QString defaultExtension;  // without the dot, appended when the user typed none
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;

    /// Shows the dialog over the main window (when that is visible) and waits for the user:
    /// the chosen path, empty on cancel; an error when no dialog could be shown. Any thread.
    virtual Result<QString> choosePath(const SaveDialogOptions& options) = 0;
};

/// The desktop's dialog (Qt here), shown through `gui`, which must outlive it.
std::unique_ptr<SaveDialog> makeSaveDialog(const GuiPort& gui);

}  // namespace quorvane::platform
