#pragma once
// Saving the picture to a file the user picks: the page encodes it, this writes the bytes.
// The path can be chosen before the bytes exist: ChooseSaveFile shows the dialog and hands
// the page a one-time ticket for the chosen file (the page never sees or names a path), and
// WriteSaveFile writes the encoded picture for that ticket. The page asks for the dialog and
// encodes at the same time, so the dialog does not wait for the encoder.
#include "base/result.h"
#include "platform/save_dialog.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace quorvane {

class ShellLink;

class ImageSaver {
public:
    using Clock = std::chrono::steady_clock;
    /// How long a chosen file waits for its bytes.
    static constexpr std::chrono::minutes kTicketLife{2};

    ImageSaver(platform::SaveDialog& dialog, const ShellLink& shell,
               std::function<Clock::time_point()> now = &Clock::now)
        : dialog_(dialog), shell_(shell), now_(std::move(now)) {}

    // ---- bound operations ----
    // Asks for a path (proposing `suggestedName`) and writes the decoded bytes there as they
    // are. The chosen path, or empty when the user cancelled (nothing written).
    Result<QString> SaveImage(QString imageBase64, QString suggestedName);
    // Asks for a path like SaveImage and writes nothing: a ticket for WriteSaveFile, or empty
    // when the user cancelled.
    Result<QString> ChooseSaveFile(QString suggestedName);
    // Writes the decoded bytes to the file `ticket` stands for, once; the path written.
    Result<QString> WriteSaveFile(QString ticket, QString imageBase64);

    // ---- helpers ----
    /// What the dialog is asked to show for `suggestedName`.
    static platform::SaveDialogOptions dialogOptions(const QString& suggestedName);

private:
    // The dialog's answer: the chosen path, empty on cancel.
    Result<QString> choosePath(const QString& suggestedName);
    // Decodes `imageBase64` and writes it to `path` whole; the path on success.
    static Result<QString> writeFile(const QString& path, QString imageBase64);

    struct Chosen {
        QString path;
        Clock::time_point at;
    };

    platform::SaveDialog& dialog_;
    const ShellLink& shell_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::map<QString, Chosen> chosen_;  // ticket → file, until written or expired
};

}  // namespace quorvane
