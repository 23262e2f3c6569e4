/*
 * Finds out whether the web engine's sandbox can run for this process and words the message for
 * when it cannot. readSandboxFacts gathers the facts, sandboxPlan turns them into a decision
 * without asking the system again, and sandboxMissingText explains a failed probe. The namespaces
 * are really tried in a child process, and the kernel settings serve only to explain a refusal.
 */
#include "platform/sandbox.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

// Chromium's zygote asks for exactly these.
constexpr int kSandboxNamespaces = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// A /proc/sys value without its line break; empty when the setting does not exist.
QString kernelSetting(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The file holds "0" and a line break; without trimming, the comparisons in sandboxMissingText
    // would not match.
    return QString::fromLatin1(file.readAll()).trimmed();
}

}  // namespace

int namespaceProbe() {
    // In a child, so this process keeps its own namespaces.
    const pid_t child = ::fork();
    if (child < 0) return errno;
    // The child has a single thread, which unshare demands for a new user namespace, even if the
    // caller has several. _exit skips the exit handlers and buffered output copied from the
    // parent. The errno travels as the exit status, which has 8 bits: a refusal with EPERM (1)
    // comes back as 1.
    if (child == 0) _exit(::unshare(kSandboxNamespaces) == 0 ? 0 : (errno & 0xff));
    int status = 0;
    // A signal can interrupt the wait; trying again keeps the child from being left unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    // A child ended by a signal has no exit status, so ECHILD stands in: it is not 0 and therefore
    // counts as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
}

SandboxPlan sandboxPlan(const SandboxFacts& facts) {
    // Root and the request come first because readSandboxFacts skips the probe for them, leaving
    // namespaceError at 0, which would otherwise read as On.
    if (facts.root) return SandboxPlan::OffForRoot;
    if (facts.offByRequest) return SandboxPlan::OffByRequest;
    return facts.namespaceError == 0 ? SandboxPlan::On : SandboxPlan::Unavailable;
}

QString sandboxMissingText(const SandboxFacts& facts) {
    QString text = QStringLiteral(
                       "the page cannot start: the web engine's sandbox needs user namespaces, and this system "
                       "does not let ordinary users create them (%1).")
                       .arg(QString::fromLocal8Bit(std::strerror(facts.namespaceError)));
    // Several settings can refuse at once, so each one that does is listed. An empty value, from a
    // setting this kernel lacks, matches none of them.
    QStringList causes;
    if (facts.unprivilegedUsernsClone == QLatin1String("0"))
        causes << QStringLiteral("kernel.unprivileged_userns_clone is 0: allow them with "
                                 "\"sysctl -w kernel.unprivileged_userns_clone=1\"");
    if (facts.maxUserNamespaces == QLatin1String("0"))
        causes << QStringLiteral("user.max_user_namespaces is 0: allow them with "
                                 "\"sysctl -w user.max_user_namespaces=10000\"");
    if (facts.appArmorRestrict == QLatin1String("1"))
        causes << QStringLiteral("AppArmor restricts them (kernel.apparmor_restrict_unprivileged_userns is 1): "
                                 "give the program an AppArmor profile that allows userns, or set the value to 0");
    if (causes.isEmpty())
        causes << QStringLiteral("no kernel setting refuses them here, so something around the program does "
                                 "(a container's seccomp policy, for one)");
    text += QLatin1Char(' ') + causes.join(QStringLiteral("; ")) +
            QStringLiteral(". An administrator makes a sysctl change lasting in /etc/sysctl.d/. To run without the "
                           "sandbox anyway, at the cost of the page's isolation, start the program with "
                           "QTWEBENGINE_DISABLE_SANDBOX=1.");
    return text;
}

bool sandboxOffByRequest(const QByteArray& disableVariable, const QByteArray& chromiumFlags, const QStringList& arguments) {
    // Qt WebEngine takes Chromium switches from both the variable and the program's arguments.
    if (!disableVariable.isNull()) return true;
    const auto noSandbox = [](const QString& word) { return word == QLatin1String("--no-sandbox"); };
    // Whole words are compared, so a longer switch that merely starts with --no-sandbox does not
    // match.
    for (const QString& flag : QString::fromLocal8Bit(chromiumFlags).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (noSandbox(flag)) return true;
    return std::any_of(arguments.begin(), arguments.end(), noSandbox);
}

SandboxFacts readSandboxFacts(int argc, char** argv) {
    SandboxFacts facts;
    facts.root = ::geteuid() == 0;
    QStringList arguments;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    facts.offByRequest = sandboxOffByRequest(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                             qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), arguments);
    if (facts.root || facts.offByRequest) return facts;
    facts.namespaceError = namespaceProbe();
    if (facts.namespaceError != 0) {
        facts.unprivilegedUsernsClone = kernelSetting("/proc/sys/kernel/unprivileged_userns_clone");
        facts.maxUserNamespaces = kernelSetting("/proc/sys/user/max_user_namespaces");
        facts.appArmorRestrict = kernelSetting("/proc/sys/kernel/apparmor_restrict_unprivileged_userns");
    }
    return facts;
}

}  // namespace quorvane::platform
