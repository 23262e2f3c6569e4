// The sandbox decision and what the program says when the system refuses the sandbox.
#include "platform/sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quorvane::platform;

namespace {

// The three setting strings stay at their defaults here. Only the test of the missing-sandbox text
// reads them, and it fills them in itself after this call.
SandboxFacts facts(bool root, bool offByRequest, int namespaceError) {
    SandboxFacts f;
    f.root = root;
    f.offByRequest = offByRequest;
    f.namespaceError = namespaceError;
    return f;
}

TEST(SandboxPlan, OffOnlyForRootOrOnRequestAndUnavailableWithoutNamespaces) {
    struct Case {
        const char* what;
        SandboxFacts facts;
        SandboxPlan want;
    };
    // The rows fix which fact wins when several hold at once. Root comes before a request: root
    // with the request set still gives OffForRoot. A request comes before the namespace error: a
    // request with EPERM gives OffByRequest, not Unavailable. The error counts only when neither
    // of the two is set, and then EPERM and ENOSPC lead to the same plan.
    for (const Case& c : {
             Case{"an ordinary user with namespaces", facts(false, false, 0), SandboxPlan::On},
             Case{"root, namespaces or not", facts(true, false, EPERM), SandboxPlan::OffForRoot},
             Case{"root who asked for it off too", facts(true, true, 0), SandboxPlan::OffForRoot},
             Case{"switched off by whoever started it", facts(false, true, EPERM), SandboxPlan::OffByRequest},
             Case{"refused namespaces", facts(false, false, EPERM), SandboxPlan::Unavailable},
             Case{"no namespaces left", facts(false, false, ENOSPC), SandboxPlan::Unavailable},
         }) {
        EXPECT_EQ(sandboxPlan(c.facts), c.want) << c.what;
    }
}

// The text names the system's reason and every setting that refuses the namespaces, with how
// to allow it; with no such setting it says the refusal comes from around the program.
TEST(SandboxMissingText, NamesTheReasonAndTheSettingsThatRefuse) {
    // `clone`, `max` and `appArmor` are the settings' values as text, with an empty string for a
    // setting that is not there. `says` lists parts the text must hold and `saysNot` parts it must
    // lack, so a setting that allows namespaces is checked not to be blamed.
    struct Case {
        const char* what;
        const char* clone;
        const char* max;
        const char* appArmor;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    // Fragments of the expected text, one for each cause. The row with two causes joins the first
    // two with "; ", which also fixes their order: the clone switch first, then the limit.
    const std::string clone = "kernel.unprivileged_userns_clone is 0: allow them with \"sysctl -w kernel.unprivileged_userns_clone=1\"";
    const std::string max = "user.max_user_namespaces is 0";
    const std::string appArmor = "AppArmor restricts them (kernel.apparmor_restrict_unprivileged_userns is 1)";
    const std::string around = "something around the program does";
    for (const Case& c : {
             Case{"Debian's switch off", "0", "15000", "", {clone}, {max, appArmor, around}},
             Case{"no namespaces allowed", "", "0", "", {max}, {clone, appArmor, around}},
             Case{"Ubuntu's AppArmor", "", "15000", "1", {appArmor}, {clone, max, around}},
             Case{"two at once", "0", "0", "0", {clone + "; " + max}, {appArmor, around}},
             Case{"settings allow them", "1", "15000", "0", {around}, {clone, max, appArmor}},
             Case{"no settings at all", "", "", "", {around}, {clone, max, appArmor}},
         }) {
        // EPERM is what puts "Operation not permitted" into the expected opening below, so another
        // error here would need another text there.
        SandboxFacts f = facts(false, false, EPERM);
        f.unprivilegedUsernsClone = QString::fromLatin1(c.clone);
        f.maxUserNamespaces = QString::fromLatin1(c.max);
        f.appArmorRestrict = QString::fromLatin1(c.appArmor);
        const std::string text = sandboxMissingText(f).toStdString();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the sentence. What follows it depends on the row and is
        // checked separately.
        EXPECT_EQ(text.rfind("the page cannot start: the web engine's sandbox needs user namespaces, and this system "
                             "does not let ordinary users create them (Operation not permitted). ", 0), 0u)
            << c.what << ": " << text;
        for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << text;
        for (const std::string& part : c.saysNot) EXPECT_EQ(text.find(part), std::string::npos) << c.what << ": " << text;
        // Wanted in every row: whichever setting refuses, the reader also learns the variable that
        // turns the sandbox off.
        EXPECT_NE(text.find("QTWEBENGINE_DISABLE_SANDBOX=1"), std::string::npos) << c.what;
    }
}

// A null byte array stands for a variable that is not set, while QByteArray("") is set but empty,
// and the two give opposite answers. The switch has to match as a whole word:
// "--no-sandbox-please" begins with it and still does not count.
TEST(SandboxOffByRequest, TheVariableOrANoSandboxSwitchInTheFlagsOrArguments) {
    struct Case {
        const char* what;
        QByteArray variable;
        QByteArray flags;
        QStringList arguments;
        bool want;
    };
    for (const Case& c : {
             Case{"nothing set", QByteArray(), QByteArray(), {}, false},
             Case{"the variable, even empty", QByteArray(""), QByteArray(), {}, true},
             Case{"the variable", QByteArray("1"), QByteArray(), {}, true},
             Case{"among the flags", QByteArray(), QByteArray("--enable-logging --no-sandbox"), {}, true},
             Case{"a look-alike flag", QByteArray(), QByteArray("--no-sandbox-please --disable-gpu"), {}, false},
             Case{"an argument", QByteArray(), QByteArray(), {QStringLiteral("--no-sandbox")}, true},
             Case{"other arguments", QByteArray(), QByteArray(), {QStringLiteral("-autostart")}, false},
         }) {
        EXPECT_EQ(sandboxOffByRequest(c.variable, c.flags, c.arguments), c.want) << c.what;
    }
}

// The probe on this machine, which runs the page with the sandbox, must find the namespaces;
// in a user namespace of the test's own where no further ones are allowed, it must not.
TEST(NamespaceProbe, FindsTheNamespacesAndSeesThemRefused) {
    EXPECT_EQ(namespaceProbe(), 0) << std::strerror(namespaceProbe());

    // Taken before the namespace is made: inside a new one with no mapping yet, these calls would
    // return the overflow id instead of the user's own.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // The new namespace and its lowered limit belong to a child, so the test process and the tests
    // after this one keep their own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root of a namespace of its own (mapped to this user), which may lower the limit
        // for everything below it.
        const auto write = [](const char* path, const std::string& text) {
            // The kernel takes an id map in one write and refuses a second, so a short write
            // counts as failure and is not continued.
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        // Each setup step has its own exit code: 100 for the namespace, 101 for the id maps, 102
        // for the limit. The child leaves through _exit so that it never returns into the test
        // runner it was copied from.
        if (::unshare(CLONE_NEWUSER) != 0) _exit(100);
        // "deny" has to be written first, because the kernel lets an unprivileged process write
        // gid_map only after that. For user 1000 the map reads "0 1000 1": id 0 inside is id 1000
        // outside, for a range of one id.
        if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            _exit(101);
        if (!write("/proc/sys/user/max_user_namespaces", "0")) _exit(102);
        // The probe's error number travels as the exit status, which keeps only the low eight
        // bits; ENOSPC, 28 on Linux, fits.
        _exit(namespaceProbe());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // ENOSPC is the kernel's answer when the limit is reached, so it shows that the limit of 0 did
    // the refusing and not a missing permission.
    EXPECT_EQ(WEXITSTATUS(status), ENOSPC) << "100-102: the refusing namespace could not be set up";
}

TEST(SandboxFacts, OfThisProcessProbeOnlyWhenTheSandboxWouldRun) {
    // A value inherited from whoever runs the tests would count as a request, so it is cleared
    // first. The flags are then set to one unrelated switch, which must not count.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    char name[] = "quorvane";
    char noSandbox[] = "--no-sandbox";
    // Laid out as main receives them: a null pointer ends the array and the count leaves it out,
    // hence 1 and 2 below.
    char* plain[] = {name, nullptr};
    char* asked[] = {name, noSandbox, nullptr};
    const SandboxFacts f = readSandboxFacts(1, plain);
    EXPECT_EQ(f.root, ::geteuid() == 0);
    EXPECT_FALSE(f.offByRequest);
    EXPECT_EQ(f.namespaceError, 0);
    EXPECT_TRUE(readSandboxFacts(2, asked).offByRequest);
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

}  // namespace
