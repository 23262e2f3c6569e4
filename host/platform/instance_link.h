#pragma once
// One running copy of the program per user and session. The first start becomes it; a later
// start (the desktop's launcher, a hotkey daemon running `quorvane --capture`, a file manager
// opening pictures with it) hands its request over and ends.
#include "base/result.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace quorvane::platform {

// What a later start asks of the running copy.
struct InstanceRequest {
    enum class Kind { Activate, Capture, Open };
    Kind kind = Kind::Activate;
    QStringList files;  // Open: absolute local paths
    bool operator==(const InstanceRequest&) const = default;
};

// The one running copy per user and session, and the way in to it.
class InstanceLink {
public:
    virtual ~InstanceLink() = default;
    // Tries to become the running copy. True: this process is it from now on, and
    // `onRequest` runs on the thread that called claim() (the GUI thread; its event loop delivers) for each request that reaches it.
    // False: another copy runs; hand the request over with forward(). An error: neither could be found out (say why).
    //
    // The running copy answers a request as soon as it has taken it; `onRequest` runs on the
    // next turn of the event loop, so a request that opens a dialog does not keep the later
    // start waiting. Destroying the link gives the place up: the next claim wins.
    virtual Result<bool> claim(std::function<void(const InstanceRequest&)> onRequest) = 0;
    // Hands `request` to the running copy and waits for its answer; an error says why it could not.
    // Blocks until the answer comes, ten seconds or so at most when none does; any thread.
    // It never starts a copy.
    virtual Status forward(const InstanceRequest& request) = 0;
};

// The session bus when there is one (QDBusConnection::sessionBus() connected), else a private local socket.
// Make the application object (QCoreApplication or a subclass) first: Qt's bus connections need it.
std::unique_ptr<InstanceLink> makeInstanceLink();

}  // namespace quorvane::platform
