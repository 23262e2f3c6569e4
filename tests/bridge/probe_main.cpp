// The program with a few extra operations that exercise every kind of call the bridge
// carries. The system tests and the bridge benchmark drive it through the page; it is never
// installed or shipped.
#include "app/app.h"
#include "app/operations.h"
#include "app/window_options.h"
#include "bridge/bridge.h"
#include "platform/desktop.h"
#include "platform/heap.h"
#include "shell/page_scheme.h"
#include "shell/shell.h"
#include "shell/web_shell.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace quorvane;

namespace {

struct ProbeRecord {
    QString name;
    qint64 size = 0;
    bool flag = false;
    QJsonObject toJson() const { return {{"name", name}, {"size", size}, {"flag", flag}}; }
};

// Deterministic base64-alphabet text of n characters; the page rebuilds it to compare. The
// last one made is kept, so repeated calls time the bridge rather than the making of the text.
QString probeText(qint64 n) {
    static std::mutex mutex;
    static QString last;
    std::lock_guard lock(mutex);
    if (last.size() == n) return last;
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) out[i] = alphabet[(i * 7 + i / 64) % 64];
    last = QString::fromLatin1(out);
    return last;
}

// A latch the page opens and closes: calls held at it stay in flight for as long as a test
// needs, however slowly the channel brings the rest.
class ProbeGate {
public:
    // Waits until the gate is open or `ms` passed; true when the gate let it through.
    bool hold(qint64 ms) {
        std::unique_lock lock(mutex_);
        ++held_;
        const bool opened = changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
        --held_;
        return opened;
    }
    void set(bool open) {
        {
            std::lock_guard lock(mutex_);
            open_ = open;
        }
        changed_.notify_all();
    }
    qint64 held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    qint64 held_ = 0;
};

OperationTable probeOperations(App& app, std::atomic<Bridge*>& bridge) {
    static ProbeGate gate;
    return {
        operation("ProbeText", [](qint64 n) { return probeText(n); }),
        // Length and a rolling hash of a text argument, to check it arrived intact.
        operation("ProbeMeasure", [](QString s) {
            qint64 hash = 0;
            for (QChar c : s) hash = (hash * 31 + c.unicode()) % 1000000007;
            return ProbeRecord{QStringLiteral("measure:%1").arg(hash), s.size(), true};
        }),
        // Only the length of an argument, so timings measure its way to the host.
        operation("ProbeLength", [](QString s) { return qint64(s.size()); }),
        operation("ProbeByteLength", [](QByteArray b) { return qint64(b.size()); }),
        operation("ProbeNumber", [](qint64 n) { return n; }),
        operation("ProbeNot", [](bool b) { return !b; }),
        operation("ProbeRecord", [] { return ProbeRecord{QStringLiteral("рекорд"), 42, true}; }),
        operation("ProbeOptional", [](bool present) {
            return present ? std::optional<ProbeRecord>(ProbeRecord{QStringLiteral("there"), 1, false})
                           : std::nullopt;
        }),
        operation("ProbeList", [](qint64 n) {
            std::vector<ProbeRecord> list;
            for (qint64 i = 0; i < n; ++i) list.push_back({QStringLiteral("item%1").arg(i), i, i % 2 == 0});
            return list;
        }),
        operation("ProbeNothing", [] {}),
        operation("ProbeFail", [](QString cause) -> Status {
            return Error::wrap(QStringLiteral("probe failed"), cause);
        }),
        waiting(operation("ProbeSleep", [](qint64 ms) {
            QThread::msleep(static_cast<unsigned long>(ms));
            return ms;
        })),
        waiting(operation("ProbeHold", [](qint64 ms) { return gate.hold(ms); })),
        operation("ProbeGate", [](bool open) { gate.set(open); }),
        // How many calls are held at the gate right now.
        operation("ProbeHeld", [] { return gate.held(); }),
        // Holds the GUI thread, so window work queued meanwhile waits behind it.
        waiting(operation("ProbeBlockGui", [&app](qint64 ms) {
            if (Shell* shell = app.shell())
                shell->runOnGui([ms] { QThread::msleep(static_cast<unsigned long>(ms)); });
        })),
        operation("ProbeEmit", [&app](QString name) { app.sendEvent(name); }),
        operation("ProbeSetParkThreshold", [&bridge](qint64 bytes) {
            if (Bridge* b = bridge.load()) b->setParkThreshold(bytes);
        }),
        operation("ProbeParkedCount", [&bridge] {
            Bridge* b = bridge.load();
            return b ? qint64(b->parkedCount()) : qint64(-1);
        }),
        // From this text length on, text arguments leave the page out of band. The channel
        // sends property changes on its own timer (every 50 ms at most); the answer waits
        // until the page has surely seen the change.
        waiting(operation("ProbeSetTextUploadMin", [&app, &bridge](qint64 chars) {
            Bridge* b = bridge.load();
            if (Shell* shell = app.shell(); b && shell) shell->runOnGui([b, chars] { b->setTextUploadMin(chars); });
            QThread::msleep(250);
        })),
    };
}

}  // namespace

int main(int argc, char** argv) {
    platform::heap::boundArenas();
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerPageScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);

    platform::Desktop desktop = platform::makeDesktop();
    App app(desktop);
    std::atomic<Bridge*> bridge{nullptr};
    const WindowOptions options = mainWindowOptions();

    OperationTable table = appOperations(app);
    for (Operation& op : probeOperations(app, bridge)) table.push_back(std::move(op));

    ShellHooks hooks;
    hooks.startup = [&app](Shell* shell) { app.startup(shell); };
    hooks.beforeClose = [&app] { return app.beforeClose(); };
    // Reports what the page's CanCloseWindow answers once the loop has stopped: the page
    // itself can no longer hear it, the test reads it from standard output.
    const Operation canClose = operation("CanCloseWindow", app, &App::CanCloseWindow);
    hooks.shutdown = [&app, canClose] {
        app.shutdown();
        const Result<Reply> r = canClose.invoke({});
        std::printf("after quit: CanCloseWindow -> %s\n", r.ok() && r.value().toJson().toBool() ? "true" : "false");
        std::fflush(stdout);
    };
    hooks.bridgeCreated = [&bridge](Bridge& b) { bridge.store(&b); };

    if (Status run = runShell(options, std::move(table), hooks); !run.ok())
        std::fprintf(stderr, "Error: %s\n", run.error().text().toLocal8Bit().constData());
    return 0;
}
