#pragma once
// Saving the picture to a file the user picks: the page encodes it, this writes the bytes.
#include "base/result.h"
#include "platform/save_dialog.h"

#include <QString>

namespace quorvane {

class ShellLink;

class ImageSaver {
public:
    ImageSaver(platform::SaveDialog& dialog, const ShellLink& shell) : dialog_(dialog), shell_(shell) {}

    // ---- bound operations ----
    // Asks for a path (proposing `suggestedName`) and writes the decoded bytes there as they
    // are. The chosen path, or empty when the user cancelled (nothing written).
    Result<QString> SaveImage(QString imageBase64, QString suggestedName);

    // ---- helpers ----
    /// What the dialog is asked to show for `suggestedName`.
    static platform::SaveDialogOptions dialogOptions(const QString& suggestedName);

private:
    platform::SaveDialog& dialog_;
    const ShellLink& shell_;
};

}  // namespace quorvane
