/*
 * Asks the user for a path to save to, running a modal Qt file dialog through the GuiPort and
 * copying the choice into a local of the caller. Cancelling gives an empty path, while a lambda
 * that could not run gives an error.
 */
#include "platform/gui_port.h"
#include "platform/save_dialog.h"

#include <QFileDialog>

namespace quorvane::platform {
namespace {

class QtSaveDialog final : public SaveDialog {
public:
    explicit QtSaveDialog(const GuiPort& gui) : gui_(gui) {}

    Result<QString> choosePath(const SaveDialogOptions& o) override {
        QString chosen;
        const bool ran = gui_.run([&] {
            // A hidden window (in the tray) would keep its dialog off the screen too.
            QWidget* owner = gui_.mainWindow();
            if (owner && !owner->isVisible()) owner = nullptr;
            // The third argument is a start directory, but Qt preselects a file name given in it.
            QFileDialog dialog(owner, o.title, o.fileName);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // For example "PNG image" and "*.png" become "PNG image (*.png)", the form Qt reads a
            // pattern from.
            if (!o.filterGlob.isEmpty())
                dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(o.filterName, o.filterGlob));
            dialog.setDefaultSuffix(o.defaultExtension);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().constFirst();
        });
        if (!ran) return Error(QStringLiteral("the program's window is not available"));
        return chosen;
    }

private:
    const GuiPort& gui_;
};

}  // namespace

std::unique_ptr<SaveDialog> makeSaveDialog(const GuiPort& gui) { return std::make_unique<QtSaveDialog>(gui); }

}  // namespace quorvane::platform
