#pragma once
// Whether the desktop has a tray (notification area) to show the program's icon in. A tray
// host can come and go (a panel restarts, an extension is switched on), and an icon is only
// shown by a host that was told about it, so the tray unit needs to hear of both.
#include <functional>
#include <memory>

namespace quorvane::platform {

class TrayHostWatch {
public:
    /// `available`: a host exists now. `newHost`: it is one the icon was not shown to yet (it
    /// just appeared, or another process took over), so the icon must register again.
    using Listener = std::function<void(bool available, bool newHost)>;

    virtual ~TrayHostWatch() = default;

    /// Starts watching and returns whether a host exists now; from then on every change goes
    /// to `listener` on the GUI thread, until stop(). GUI thread; one listener at a time.
    virtual bool start(Listener listener) = 0;
    /// Ends the watch; `listener` is not called again. GUI thread.
    virtual void stop() = 0;
};

/// The desktop's watch (D-Bus and Qt's tray probe here). Needs the GUI application.
std::unique_ptr<TrayHostWatch> makeTrayHostWatch();

}  // namespace quorvane::platform
