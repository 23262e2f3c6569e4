#pragma once
// The web engine's sandbox on Linux: Chromium isolates the page's processes in new user, PID
// and network namespaces (Qt WebEngine has no setuid helper to fall back on). Where ordinary
// users may not create those, the engine aborts while starting the page, so the program
// checks first and says what is missing. As root Chromium refuses its sandbox altogether;
// only then does the program switch it off.
#include <QString>
#include <QStringList>

namespace quorvane::platform {

// What decides whether the sandbox can run, read once at start-up.
struct SandboxFacts {
    bool root = false;           // the effective user is root
    bool offByRequest = false;   // switched off by whoever started the program
    int namespaceError = 0;      // errno of making the namespaces in a child; 0 when it works
    // The kernel settings that allow or refuse the namespaces, as /proc/sys shows them; empty
    // when the kernel has no such setting.
    QString unprivilegedUsernsClone;  // kernel.unprivileged_userns_clone (Debian's own kernels)
    QString maxUserNamespaces;        // user.max_user_namespaces
    QString appArmorRestrict;         // kernel.apparmor_restrict_unprivileged_userns (Ubuntu)
};

enum class SandboxPlan {
    On,           // the engine starts its sandbox
    OffForRoot,   // the program switches it off (Chromium refuses it as root)
    OffByRequest, // already off: QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox
    Unavailable,  // the page cannot start: report and end
};

SandboxPlan sandboxPlan(const SandboxFacts& facts);

// For Unavailable: what is missing, which setting refuses it and how to allow it.
QString sandboxMissingText(const SandboxFacts& facts);

// True when the environment or the program's arguments already switch the sandbox off.
bool sandboxOffByRequest(const QByteArray& disableVariable, const QByteArray& chromiumFlags, const QStringList& arguments);

// Tries to make the namespaces the sandbox needs in a child that ends at once; 0 when that
// works, else the system's errno.
int namespaceProbe();

// The facts for this process; the namespaces are tried in a short-lived child only when the
// sandbox would be used.
SandboxFacts readSandboxFacts(int argc, char** argv);

}  // namespace quorvane::platform
