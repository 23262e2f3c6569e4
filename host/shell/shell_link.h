#pragma once
// The shell as the host units reach it: absent until the App's start-up stores it, then the
// same for the rest of the run (never cleared: calls racing the end of the program still find
// a shell that refuses work instead of a dangling pointer).
#include "shell/shell.h"

#include <atomic>
#include <exception>

namespace quorvane {

class ShellLink {
public:
    /// Null until start-up. Any thread.
    Shell* get() const { return shell_.load(std::memory_order_acquire); }

    /// Stores the shell once; false (and nothing changes) when one is already stored.
    bool set(Shell* shell) {
        Shell* expected = nullptr;
        return shell_.compare_exchange_strong(expected, shell, std::memory_order_acq_rel);
    }

    /// Sends a host event to the page; nothing before start-up, failures dropped.
    void sendEvent(const QString& name) const {
        Shell* shell = get();
        if (!shell) return;
        try {
            shell->sendEvent(name);
        } catch (const std::exception&) {
            // Events are best effort: the sender carries on.
        }
    }

private:
    std::atomic<Shell*> shell_{nullptr};
};

}  // namespace quorvane
