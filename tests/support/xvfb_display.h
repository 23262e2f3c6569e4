#pragma once
// A private Xvfb for tests that need a real X server. Display numbers come from the range
// this test area owns, so parallel suites do not meet on one server.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

extern char** environ;

namespace quorvane::testing {

class XvfbDisplay {
public:
    /// Starts Xvfb on the first free display number in [first, last] and points DISPLAY at it;
    /// `screen` is its size and depth.
    XvfbDisplay(int first, int last, std::string screen = "1280x800x24") : screen_(std::move(screen)) {
        for (int number = first; number <= last && pid_ <= 0; ++number) tryStart(number);
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& name() const { return name_; }

private:
    void tryStart(int number) {
        const std::string display = ":" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) return;
        const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", screen_.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
        const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return;
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return;  // lost the race for the number
            xcb_connection_t* conn = xcb_connect(display.c_str(), nullptr);
            const bool up = !xcb_connection_has_error(conn);
            xcb_disconnect(conn);
            // Another test may have started a server on the same number at the same moment;
            // the lock file names the one that won it.
            if (up && !lockNames(lock, pid)) break;
            if (up) {
                pid_ = pid;
                name_ = display;
                setenv("DISPLAY", display.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    static bool lockNames(const std::string& lock, pid_t pid) {
        std::ifstream in(lock);
        long owner = 0;
        return (in >> owner) && owner == pid;
    }

    std::string screen_;
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace quorvane::testing
