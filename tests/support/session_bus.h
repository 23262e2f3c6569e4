#pragma once
// A private session bus for tests that need one: a dbus-daemon of the test's own, with
// DBUS_SESSION_BUS_ADDRESS pointed at it (do this before QCoreApplication exists; Qt reads
// the address once). Nothing reaches the developer's session bus, and each test process has
// a bus nobody else uses, so bus names left by one test never meet another.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace quorvane::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        int out[2];
        if (::pipe(out) != 0) return;
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            return;
        }
        pid_ = pid;
        // The daemon prints its address once it listens.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.empty() || line.back() != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{out[0], POLLIN, 0};
            char c = 0;
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0 || ::read(out[0], &c, 1) != 1) break;
            line += c;
        }
        ::close(out[0]);
        if (line.size() < 2 || line.back() != '\n') return;
        address_ = line.substr(0, line.size() - 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateSessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ok() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace quorvane::testing
