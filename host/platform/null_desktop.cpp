// The desktop with nothing in it, for tests and for anything that must not reach the real one.
#include "platform/desktop.h"

namespace quorvane::platform {
namespace {

class NullScreen final : public ScreenSource {
public:
    std::vector<ScreenRect> displays() override { return {}; }
    CaptureResult captureRect(const ScreenRect&) override { return {{}, "no screen to capture"}; }
};

// Queries answer with empty values and actions do nothing. As placement() never holds a value,
// there is nothing from here to hand to restorePlacement().
class NullWindows final : public WindowSystem {
public:
    std::vector<WindowHandle> processWindows() override { return {}; }
    bool windowOnScreen(WindowHandle) override { return false; }
    void showWithoutActivating(WindowHandle) override {}
    std::optional<WindowPlacement> placement(WindowHandle) override { return std::nullopt; }
    void coverAsTopmost(WindowHandle, const ScreenRect&) override {}
    void restorePlacement(WindowHandle, const WindowPlacement&) override {}
    ActiveWindowFrame activeWindowFrame() override { return {}; }
};

class NullHotkeys final : public GlobalHotkeys {
public:
    HotkeyRegistrationResult registerHotkey(unsigned, int, std::function<void()>) override {
        // The callback is dropped unused; the text beside the null pointer gives the reason.
        return {nullptr, "no global hotkeys on this desktop"};
    }
};

// Asking whether the entry is present succeeds with the answer no, and removing it succeeds
// because there is nothing to remove. Only put() fails, since it would have to leave something
// behind.
class NullDesktopShortcut final : public DesktopShortcut {
public:
    bool offered() override { return false; }
    Result<bool> present() override { return false; }
    Status put(const QString&, unsigned, int) override {
        return Error(QStringLiteral("no keyboard settings on this desktop"));
    }
    Status remove() override { return {}; }
};

class NullTrayHost final : public TrayHostWatch {
public:
    // The listener is discarded without being called, so stop() has nothing to undo.
    bool start(Listener) override { return false; }
    void stop() override {}
};

// An empty string is how the folder getters say there is no folder. privateTempFolder() returns a
// Result, so it can give a reason instead.
class NullPaths final : public Paths {
public:
    QString executableFolder() const override { return {}; }
    QString configFolder() const override { return {}; }
    QString autostartFolder() const override { return {}; }
    QString dataFolder() const override { return {}; }
    Result<QString> privateTempFolder() override {
        return Error(QStringLiteral("no private folder on this desktop"));
    }
};

class NullSaveDialog final : public SaveDialog {
public:
    // A successful result holding an empty path, not an error: callers have to look at the path as
    // well as the status.
    Result<QString> choosePath(const SaveDialogOptions&) override { return QString(); }
};

class NullClipboard final : public Clipboard {
public:
    // Since put() always fails, owns() can truthfully stay false.
    Status put(const ClipboardFormats&) override { return Error(QStringLiteral("no clipboard on this desktop")); }
    bool owns() override { return false; }
};

}  // namespace

// Builds a fresh set of objects on each call, so two desktops share nothing. The GuiPort is the
// real class, left unbound: its run() returns false without running the work, and its mainWindow()
// returns null, until something calls bind().
Desktop nullDesktop() {
    Desktop d;
    d.gui = std::make_unique<GuiPort>();
    d.screen = std::make_unique<NullScreen>();
    d.windows = std::make_unique<NullWindows>();
    d.hotkeys = std::make_unique<NullHotkeys>();
    d.shortcut = std::make_unique<NullDesktopShortcut>();
    d.trayHost = std::make_unique<NullTrayHost>();
    d.paths = std::make_unique<NullPaths>();
    d.saveDialog = std::make_unique<NullSaveDialog>();
    d.clipboard = std::make_unique<NullClipboard>();
    return d;
}

}  // namespace quorvane::platform
