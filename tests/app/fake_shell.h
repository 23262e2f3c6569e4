#pragma once

#include "shell/shell.h"
#include "support/call_log.h"

namespace quorvane::testing {

// Records what the host asked of the shell; optionally calls back into the close hook the
// way the real shell does for quit().
class FakeShell : public Shell {
public:
    std::function<void()> onQuit;

    void hideWindow() override { record("hide"); }
    void showWindow() override { record("show"); }
    void unminimiseWindow() override { record("unminimise"); }
    void quit() override {
        record("quit");
        if (onQuit) onQuit();
    }
    void sendEvent(const QString& name) override { record("event:" + name); }
    bool runOnGui(const std::function<void()>& work) override {
        work();
        return true;
    }
    QWidget* mainWindow() override { return nullptr; }

    QStringList calls() const { return log_.calls(); }

private:
    void record(const QString& call) { log_.record(call); }
    CallLog log_;
};

}  // namespace quorvane::testing
