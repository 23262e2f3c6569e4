// The dispatcher's two lanes: waiting calls (dialogs, the network, sleeps) never hold up
// quick ones, and neither lane runs more threads than its bound, however many calls arrive.
#include "app/app.h"
#include "app/operations.h"
#include "bridge/dispatcher.h"
#include "platform/desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// Counts the calls of one kind running at this moment and the most ever seen at once.
struct InFlight {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    std::atomic<int> ended{0};

    void enter() {
        const int n = ++now;
        int seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    }
    void leave() {
        --now;
        ++ended;
    }
};

Operation sleeper(const char* name, InFlight& counts) {
    return operation(name, [&counts](qint64 ms) {
        counts.enter();
        QThread::msleep(static_cast<unsigned long>(ms));
        counts.leave();
        return ms;
    });
}

// The threads of this process, from the kernel's own count.
int processThreads() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// With the real bounds: the 200 two-second calls that once held up a trivial call for
// 13.6 s, well past the waiting lane's bound, and one quick call after them.
TEST(Dispatcher, AQuickCallNeverQueuesBehindWaitingOnesHoweverMany) {
    InFlight slow;
    Dispatcher dispatcher{{waiting(sleeper("Sleep", slow)), operation("Next", [](qint64 n) { return n + 1; })}};
    const Dispatcher::Lanes lanes = dispatcher.lanes();
    const int slowCalls = std::max(200, lanes.waiting + 40);
    const int threadsBefore = processThreads();
    ASSERT_GT(threadsBefore, 0);

    std::atomic<int> slowAnswered{0};
    for (int i = 0; i < slowCalls; ++i)
        dispatcher.call("Sleep", QJsonArray{2000}, [&](Result<Reply> r) {
            if (r.ok() && r.value().toJson().toInteger() == 2000) ++slowAnswered;
        });
    // The quick call comes once the waiting lane is as busy as it gets.
    waitFor([&] { return slow.now.load() >= lanes.waiting; }, 3s);

    std::promise<qint64> quick;
    QElapsedTimer waited;
    waited.start();
    dispatcher.call("Next", QJsonArray{41}, [&](Result<Reply> r) {
        quick.set_value(r.ok() ? r.value().toJson().toInteger() : -1);
    });
    std::future<qint64> answer = quick.get_future();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    const qint64 quickMs = waited.elapsed();
    EXPECT_EQ(answer.get(), 42);
    EXPECT_LT(quickMs, 500) << "the quick call waited behind " << slow.now.load() << " sleeping calls";
    EXPECT_LE(processThreads() - threadsBefore, lanes.waiting + lanes.quick);

    // Every waiting call ends, in rounds of at most the lane's bound.
    EXPECT_TRUE(waitFor([&] { return slow.ended.load() == slowCalls; }, 20s)) << slow.ended.load() << " of " << slowCalls;
    EXPECT_TRUE(waitFor([&] { return slowAnswered.load() == slowCalls; }, 2s)) << slowAnswered.load();
    EXPECT_EQ(slow.most.load(), lanes.waiting);
}

// Small bounds, both lanes full at once: each keeps to its own bound, queues the rest in its
// own lane and runs every call.
TEST(Dispatcher, EachLaneKeepsToItsBoundAndQueuesTheRest) {
    InFlight slow, quick;
    Dispatcher dispatcher{{waiting(sleeper("Wait", slow)), sleeper("Busy", quick)}, Dispatcher::Lanes{2, 3}};
    struct Case {
        const char* name;
        InFlight& counts;
        int calls;
        int bound;
    };
    const Case cases[] = {{"Wait", slow, 9, 3}, {"Busy", quick, 6, 2}};
    for (const Case& c : cases)
        for (int i = 0; i < c.calls; ++i) dispatcher.call(c.name, QJsonArray{300}, [](Result<Reply>) {});
    for (const Case& c : cases) {
        EXPECT_TRUE(waitFor([&] { return c.counts.ended.load() == c.calls; }, 10s)) << c.name;
        EXPECT_EQ(c.counts.most.load(), c.bound) << c.name;
    }
}

// Quitting waits for running and queued calls of both lanes within one time limit.
TEST(Dispatcher, ShutdownWaitsForBothLanesWithinOneLimit) {
    InFlight slow, quick;
    Dispatcher dispatcher{{waiting(sleeper("Wait", slow)), sleeper("Busy", quick)}, Dispatcher::Lanes{1, 1}};
    for (const char* name : {"Wait", "Busy"}) dispatcher.call(name, QJsonArray{1500}, [](Result<Reply>) {});
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dispatcher.shutdown(400)) << "both calls are still running";
    EXPECT_LT(t.elapsed(), 700) << "the limit covers both lanes together, not each in turn";
    EXPECT_TRUE(dispatcher.shutdown(5000));
    EXPECT_EQ(slow.ended.load() + quick.ended.load(), 2);

    std::promise<QString> refused;
    dispatcher.call("Busy", QJsonArray{1}, [&](Result<Reply> r) { refused.set_value(r.ok() ? QString() : r.error().text()); });
    EXPECT_EQ(refused.get_future().get(), QStringLiteral("Busy failed: the program is quitting"));
}

// Every operation of the program says whether it may wait; one that waits on a dialog, the
// network, the GUI thread or another thread and is not marked would hold a quick thread.
TEST(Dispatcher, TheProgramsOperationsThatMayWaitAreMarked) {
    const std::map<QString, bool> waits{
        {"AddHistoryShot", false},       {"CanCloseWindow", false},
        {"AskScreenshotPermissionAgain", true},  // the desktop's permission store
        {"CaptureActiveWindow", false},
        {"CaptureMonitor", true},        // the desktop's portal, and the user's answer to its question
        {"CaptureHotkeyWay", true},      // the folders of PATH, maybe on a network share
        {"CheckUpdate", true},           // the update service
        {"ChooseSaveFile", true},        // the save dialog
        {"ClearHistory", false},
        {"CopyClipboardPNGFileAndImage", true},  // the clipboard, on the GUI thread
        {"EncodePicture", false},
        {"EnterRegionMode", true},       {"ExitRegionMode", true},  // the window, on the GUI thread
        {"HasDesktopShortcut", true},    // the desktop's settings store (dconf)
        {"HideToTray", true},            // the GUI thread
        {"IsAutostartEnabled", false},   {"ListHistoryShots", false},
        {"ListMonitors", false},         {"LoadHistoryShot", false},
        {"LoadSettingsJSON", false},
        {"PrepareCapture", true},        // the window leaving the screen
        {"QuitApplication", false},      // only posts the close
        {"SaveImage", true},             // the save dialog
        {"SaveSettingsJSON", false},     {"SetAutostart", false},
        {"ScreenshotPermission", true},  // the desktop's permission store
        {"SetDesktopShortcut", true},    // the desktop's settings store (dconf), the folders of PATH
        {"SetCaptureHotkey", true},      // the hotkey listener's answer
        {"ShowMainWindow", true},        // the GUI thread
        {"TakeOpenedPictures", true},    // files the user named, maybe on a network share
        {"WriteSaveFile", true},         // a place the user chose, maybe a network share
    };
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    EXPECT_EQ(table.size(), waits.size()) << "a new operation needs its line above";
    for (const Operation& op : table) {
        const auto it = waits.find(op.name);
        ASSERT_NE(it, waits.end()) << op.name.toStdString() << " needs its line above";
        EXPECT_EQ(op.mayWait, it->second) << op.name.toStdString();
    }
}

}  // namespace
