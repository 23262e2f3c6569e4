#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quorvane {

// The desktop shell as the host operations see it: the main window and the page. The real
// one lives in shell/web_shell.*; unit tests use a fake.
//
// Every method may be called from any thread. Window work is carried out on the GUI thread;
// methods that need an answer wait for it, but give up (returning the "nothing happened"
// value) once the program is shutting down, so a call racing the quit never hangs.
class Shell {
public:
    virtual ~Shell() = default;

    virtual void hideWindow() = 0;
    // Visible, restored if minimised, raised and focused.
    virtual void showWindow() = 0;
    // The system restore command: a maximised or minimised window returns to normal size.
    virtual void unminimiseWindow() = 0;
    // A close request that passes the before-close hook, as the window manager's close does.
    virtual void quit() = 0;
    // Hands a named event without data to the page's subscribers; dropped with no page.
    virtual void sendEvent(const QString& name) = 0;

    // Runs `work` on the GUI thread and waits for it to finish. Runs it directly when
    // called on the GUI thread. Returns false without running it once the program is
    // shutting down. Use it for anything that touches widgets (the main window below).
    virtual bool runOnGui(const std::function<void()>& work) = 0;
    // The main window. Only touch it on the GUI thread (inside runOnGui).
    virtual QWidget* mainWindow() = 0;
};

}  // namespace quorvane
