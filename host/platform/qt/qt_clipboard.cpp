/*
 * Puts data on Qt's clipboard and tells whether the program still owns it, with each access passed
 * through the GuiPort. The lambdas write to locals of the calling method, which reads them after
 * run(), so run() must not return while its lambda can still execute.
 */
#include "platform/qt/qt_clipboard.h"
#include "platform/gui_port.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvane::platform {
namespace {

class QtClipboard final : public Clipboard {
public:
    explicit QtClipboard(const GuiPort& gui) : gui_(gui) {}

    Status put(const ClipboardFormats& formats) override {
        bool placed = false;
        // Qt's clipboard belongs to the GUI thread; it takes ownership of the data.
        const bool ran = gui_.run([&] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard) return;
            auto* data = new QMimeData;
            for (const auto& [format, bytes] : formats) data->setData(format, bytes);
            clipboard->setMimeData(data, QClipboard::Clipboard);
            placed = true;
        });
        // A lambda that did not run and a missing clipboard end in the same error.
        if (!ran || !placed)
            return Error::wrap(QStringLiteral("clipboard failed"), QStringLiteral("the program's window is not available"));
        return {};
    }

    bool owns() override {
        bool owned = false;
        // If the lambda does not run, the answer stays false.
        gui_.run([&] {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) owned = clipboard->ownsClipboard();
        });
        return owned;
    }

private:
    // Not owned: the GuiPort must outlive this object.
    const GuiPort& gui_;
};

}  // namespace

std::unique_ptr<Clipboard> makeQtClipboard(const GuiPort& gui) { return std::make_unique<QtClipboard>(gui); }

}  // namespace quorvane::platform
