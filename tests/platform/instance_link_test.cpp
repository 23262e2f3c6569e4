// One running copy per user and session, both ways in: the session bus (a private
// dbus-daemon of this test process) and the local socket (in a temporary runtime folder).
// The running copies of these tests live on this thread, so calls that wait for their
// answer run on another thread while this one's event loop delivers; other starts are
// processes of instance_link_helper.
#include "platform/instance_link.h"
#include "platform/instance_message.h"
#include "platform/instance_request_print.h"
#include "platform/qt/dbus_instance_link.h"
#include "platform/qt/socket_instance_link.h"
#include "support/desktop_isolation.h"
#include "support/session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace quorvane;
using namespace quorvane::platform;
using Kind = InstanceRequest::Kind;

namespace {

// Sanitized helpers start slowly on a busy machine; nothing here waits this long when it works.
constexpr int kHelperMs = 30000;

// Runs `work` on another thread while this thread's event loop runs, and returns its result.
template <typename Work>
auto served(Work work) -> decltype(work()) {
    // Filled by the worker and read here only after the join. The optional lets `work` return a
    // type that has no default constructor, such as a Result.
    std::optional<decltype(work())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(work());
        // Set after the result is in place, so a loop that sees `done` can count on `result`
        // holding a value.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return std::move(*result);
}

// Polls `condition` on this thread between batches of events, so it may read an Inbox filled on
// this thread without a lock. The condition is tested before the clock, so one that already holds
// succeeds whatever `ms` is. False means the time ran out, and it is up to the caller to turn that
// into a test failure.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets queued deliveries run, to show that nothing arrives.
void settle(int ms = 200) { waitUntil([] { return false; }, ms); }

// What reached a running copy, and whether any of it came on a thread other than this one.
struct Inbox {
    // Kept in order of arrival, so tests can compare the whole vector with the requests they sent.
    std::vector<InstanceRequest> requests;
    // Stays true once set: a single delivery on the wrong thread is enough to fail the check.
    bool offThread = false;
    // The function returned holds a pointer to this Inbox. The Inbox must therefore neither move
    // nor go away while a link that won its claim can still deliver to it.
    std::function<void(const InstanceRequest&)> taker() {
        return [this](const InstanceRequest& request) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
            requests.push_back(request);
        };
    }
};

std::string text(const Error& error) { return error.text().toStdString(); }

// One helper process: another start of the program.
class Helper {
public:
    // Does not wait for the process to come up; a helper that never started shows as an empty
    // line(). Its error output goes straight to the test's own, so it cannot mix with the outcome
    // lines read from standard output.
    explicit Helper(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(INSTANCE_LINK_HELPER), args);
    }
    // A test that stops early at a failed ASSERT still ends its helper here. One left running
    // would keep the bus name or the socket and upset the tests that follow.
    ~Helper() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kHelperMs);
        }
    }

    // The next line it prints, empty when none comes in time.
    QString line() {
        QElapsedTimer waited;
        waited.start();
        // Output may come in pieces or several lines at once, so readiness is judged by whole
        // lines. When a loser has printed "lost" and "forwarded" together, the second call returns
        // without waiting. These waits do not run this thread's event loop, so a running copy
        // living on this thread answers nothing in the meantime.
        while (!process_.canReadLine()) {
            // One budget for the whole call: if part of a line came after 10000 ms, the next wait
            // gets at most 30000 - 10000 = 20000 ms.
            const qint64 left = kHelperMs - waited.elapsed();
            if (left <= 0 || !process_.waitForReadyRead(int(left))) {
                // The wait can fail because the process has ended, with its last line already in
                // the buffer; that line still counts.
                if (!process_.canReadLine()) return {};
            }
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // The line end matters: a helper at its barrier reads up to '\n' and ignores the text before
    // it.
    void say(const QByteArray& line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten(kHelperMs);
    }
    // A helper that won takes the end of its input as the order to print its count and quit.
    void closeInput() { process_.closeWriteChannel(); }
    // SIGKILL cannot be caught, so no destructor of the helper runs and whatever it left on disk
    // stays. The wait makes sure the process is gone before the test goes on.
    void killHard() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(kHelperMs);
    }
    bool finished() { return process_.waitForFinished(kHelperMs); }

private:
    QProcess process_;
};

// Asks the bus daemon and not this process's own state, so a name held by a helper process counts
// as well.
bool busNameOwned() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(kInstanceBusName)); }

// ---- both ways in ----

class InstanceLinkTest : public ::testing::TestWithParam<const char*> {
protected:
    // The tests of the bus way share one private bus, so each needs the name to be free at its
    // start. The socket way gets a fresh temporary folder per test, and the folder inside it is
    // only named here, not made: the first claim has to create it.
    void SetUp() override {
        bus_ = std::string(GetParam()) == "bus";
        if (bus_) {
            ASSERT_FALSE(busNameOwned()) << "a test before this one left the name owned";
        } else {
            ASSERT_TRUE(runtime_.isValid());
            folder_ = QDir(runtime_.path()).filePath(QStringLiteral("quorvane"));
        }
    }

    // `waitMs` bounds how long forward() may take. For the socket it caps both stages: make(300)
    // gives 300 ms for the answer and at most 300 ms to connect, less if the default limit is
    // already shorter.
    std::unique_ptr<InstanceLink> make(int waitMs = 10000) {
        if (bus_) return makeDBusInstanceLink(waitMs);
        SocketLinkLimits limits;
        limits.connectMs = std::min(waitMs, limits.connectMs);
        limits.answerMs = waitMs;
        return makeSocketInstanceLink(folder_, limits);
    }
    // The first arguments of the helper's command line, so that a helper competes for the same
    // place as the links from make().
    QStringList helperArgs() const { return bus_ ? QStringList{QStringLiteral("bus")} : QStringList{QStringLiteral("socket"), folder_}; }

    bool bus_ = false;
    QTemporaryDir runtime_;
    QString folder_;
};

TEST_P(InstanceLinkTest, FirstClaimWinsAndEveryKindOfRequestReachesIt) {
    Inbox inbox;
    auto first = make();
    // A claim has three outcomes: true when the place is ours, false when another copy runs, and
    // an error when neither could be settled. That is why ok() is checked before the value.
    const Result<bool> firstClaim = first->claim(inbox.taker());
    ASSERT_TRUE(firstClaim.ok()) << text(firstClaim.error());
    EXPECT_TRUE(*firstClaim);

    auto second = make();
    Inbox unused;
    const Result<bool> secondClaim = second->claim(unused.taker());
    ASSERT_TRUE(secondClaim.ok()) << text(secondClaim.error());
    EXPECT_FALSE(*secondClaim);

    // The paths hold what an encoding could spoil: spaces, letters outside ASCII, and '%', '#' and
    // '?', which have a meaning of their own in a URI. Written into a file URI unescaped, the last
    // path would be cut at its '#'.
    const std::vector<InstanceRequest> requests = {
        {Kind::Activate, {}},
        {Kind::Capture, {}},
        {Kind::Open, {QStringLiteral("/tmp/picture with spaces.png"), QStringLiteral("/home/u/Снимки экрана/кадр 1.png")}},
        {Kind::Open, {QStringLiteral("/tmp/50% off #1?.png")}},
    };
    // Each forward ends before the next one starts, so the requests must arrive in the order of
    // the list.
    for (const InstanceRequest& request : requests) {
        const Status forwarded = served([&] { return second->forward(request); });
        EXPECT_TRUE(forwarded.ok()) << text(forwarded.error());
    }
    // The wait accepts more requests than were sent, so a duplicate already delivered shows up in
    // the comparison below and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return inbox.requests.size() >= requests.size(); }));
    EXPECT_EQ(inbox.requests, requests);
    EXPECT_FALSE(inbox.offThread) << "requests must arrive on the thread that claimed";
    settle();
    EXPECT_TRUE(unused.requests.empty());
}

// More than a socket's buffer holds: the request goes over in many writes and arrives whole.
TEST_P(InstanceLinkTest, ALongListOfFilesArrivesWhole) {
    Inbox inbox;
    auto first = make();
    ASSERT_TRUE(first->claim(inbox.taker()).value());
    auto second = make();
    ASSERT_FALSE(second->claim(inbox.taker()).value());
    InstanceRequest request{Kind::Open, {}};
    // Each path takes 202 bytes in UTF-8 plus the digits of `i`: 8 for "/home/u/", 12 for the
    // Cyrillic name, 2 slashes and 180 letters. Over 2000 paths that makes 404000 + 6890 = 410890
    // bytes, only just above the 409600 asked for below, so a shorter name or fewer files would
    // fail that check.
    for (int i = 0; i < 2000; ++i) request.files.append(QStringLiteral("/home/u/Снимки/%1/").arg(i) + QString(180, QLatin1Char('x')));
    ASSERT_GT(encodeInstanceRequest(request).size(), 400 * 1024);
    const Status forwarded = served([&] { return second->forward(request); });
    ASSERT_TRUE(forwarded.ok()) << text(forwarded.error());
    ASSERT_TRUE(waitUntil([&] { return !inbox.requests.empty(); }));
    // Compared inside EXPECT_TRUE, so a mismatch does not print two lists of 2000 long paths.
    EXPECT_TRUE(inbox.requests.front() == request);
}

TEST_P(InstanceLinkTest, DestroyingTheRunningCopyLetsTheNextClaimWin) {
    Inbox inbox;
    {
        // The scope ends the first copy before the second claims; its destructor alone has to free
        // the name or the socket.
        auto first = make();
        ASSERT_TRUE(first->claim(inbox.taker()).value());
    }
    auto second = make();
    const Result<bool> claimed = second->claim(inbox.taker());
    ASSERT_TRUE(claimed.ok()) << text(claimed.error());
    EXPECT_TRUE(*claimed);

    // Winning the claim is not enough: a third start must lose to the second copy and get a
    // request through to it. All three share one inbox, so the single entry expected below also
    // rules out a second delivery.
    auto third = make();
    ASSERT_FALSE(third->claim(inbox.taker()).value());
    EXPECT_TRUE(served([&] { return third->forward({Kind::Capture, {}}); }).ok());
    ASSERT_TRUE(waitUntil([&] { return !inbox.requests.empty(); }));
    EXPECT_EQ(inbox.requests, (std::vector<InstanceRequest>{{Kind::Capture, {}}}));
}

TEST_P(InstanceLinkTest, ForwardWithNoRunningCopyFailsSoon) {
    auto link = make(300);
    QElapsedTimer took;
    took.start();
    // Called on this thread without served(), since no copy lives here that would have to answer.
    // The bound of 3000 ms leaves a slow machine plenty of room over the 300 ms limit.
    const Status forwarded = link->forward({Kind::Activate, {}});
    ASSERT_FALSE(forwarded.ok());
    EXPECT_FALSE(forwarded.error().text().isEmpty());
    EXPECT_LT(took.elapsed(), 3000);
}

TEST_P(InstanceLinkTest, ACopyKilledMidRunLeavesNothingInTheWay) {
    // The copy has to be a process of its own, because a link inside this process could not die
    // without its destructor running. Waiting for "won" makes sure that the claim below comes
    // second.
    Helper copy(helperArgs());
    ASSERT_EQ(copy.line(), QStringLiteral("won"));
    Inbox inbox;
    auto link = make();
    ASSERT_FALSE(link->claim(inbox.taker()).value()) << "the helper runs";

    copy.killHard();
    if (bus_) {
        // The bus drops the name once it sees the connection gone, a moment after the death.
        EXPECT_TRUE(waitUntil([] { return !busNameOwned(); }));
    } else {
        // The killed copy could not remove its socket: the next claim finds it stale.
        struct stat st {};
        // lstat looks at the entry itself. Finding the socket still there proves that the claim
        // below really has to deal with a leftover.
        ASSERT_EQ(::lstat(QFile::encodeName(QDir(folder_).filePath(QLatin1String(kInstanceSocketName))).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
    // The same link that lost above claims again: a lost claim must leave the link fit for another
    // try.
    const Result<bool> claimed = link->claim(inbox.taker());
    ASSERT_TRUE(claimed.ok()) << text(claimed.error());
    EXPECT_TRUE(*claimed);

    // Shows that the new winner also listens, and did not merely take the place over from the dead
    // copy.
    auto later = make();
    ASSERT_FALSE(later->claim(inbox.taker()).value());
    EXPECT_TRUE(served([&] { return later->forward({Kind::Activate, {}}); }).ok());
    EXPECT_TRUE(waitUntil([&] { return inbox.requests.size() == 1; }));
}

TEST_P(InstanceLinkTest, TenStartsAtOnceEndWithOneRunningCopyThatHearsTheOthers) {
    constexpr int kStarts = 10;
    std::vector<std::unique_ptr<Helper>> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(std::make_unique<Helper>(helperArgs() + QStringList{QStringLiteral("--barrier"), QStringLiteral("--forward")}));
    // Every helper has started and built its link before the first one is told to go. Without this
    // the claims would be spread out by the start-up times and would hardly compete.
    for (auto& start : starts) ASSERT_EQ(start->line(), QStringLiteral("ready"));
    for (auto& start : starts) start->say("go");

    Helper* winner = nullptr;
    int lost = 0;
    for (auto& start : starts) {
        // The winner can be any of the ten and prints nothing more until its input closes. A loser
        // prints a second line once its request has been handed over, so it is read in the same
        // turn.
        const QString outcome = start->line();
        if (outcome == QLatin1String("won")) {
            EXPECT_EQ(winner, nullptr) << "two starts won";
            winner = start.get();
        } else {
            EXPECT_EQ(outcome, QStringLiteral("lost"));
            EXPECT_EQ(start->line(), QStringLiteral("forwarded"));
            ++lost;
        }
    }
    ASSERT_NE(winner, nullptr) << "no start won";
    EXPECT_EQ(lost, kStarts - 1);
    // Closed only after every loser has reported its hand-over, because the winner stops counting
    // at the end of its input. With ten starts and one winner it must print "received 9".
    winner->closeInput();
    EXPECT_EQ(winner->line(), QStringLiteral("received %1").arg(kStarts - 1));
    EXPECT_TRUE(winner->finished());
}

INSTANTIATE_TEST_SUITE_P(Ways, InstanceLinkTest, ::testing::Values("bus", "socket"),
                         [](const auto& info) { return std::string(info.param); });

// ---- the session bus ----

struct BusCall {
    // Becomes part of the test's name, so it has to be unique within the list and made of letters,
    // digits and underscores only.
    const char* name;
    QString member;
    QVariantList args;
    const char* errorName;  // nullptr: taken
    const char* reason;     // found in the error's text
};
// Without this, GoogleTest would print the raw bytes of the struct as the parameter's value.
void PrintTo(const BusCall& c, std::ostream* os) { *os << c.name; }

class BusCalls : public ::testing::TestWithParam<BusCall> {};

// Calls as any program on the bus may send them, not only forward()'s.
TEST_P(BusCalls, AreTakenOrRefusedByName) {
    Inbox inbox;
    auto link = makeDBusInstanceLink();
    ASSERT_TRUE(link->claim(inbox.taker()).value());

    // A connection of its own, so the call travels over the bus as another program's would. It
    // blocks until answered, while the object called lives on this thread; hence served() below.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bus-calls-caller"));
    ASSERT_TRUE(caller.isConnected());
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kInstanceBusName), QLatin1String(kInstanceObjectPath),
                                                       QLatin1String(kApplicationInterface), GetParam().member);
    call.setArguments(GetParam().args);
    const QDBusMessage reply = served([&] { return caller.call(call, QDBus::Block, 5000); });
    // Qt keeps a named connection until it is disconnected by name, and the next case asks for the
    // same name. Doing it before the reply is checked means that a failed ASSERT there cannot skip
    // it.
    QDBusConnection::disconnectFromBus(QStringLiteral("bus-calls-caller"));

    if (!GetParam().errorName) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(waitUntil([&] { return inbox.requests.size() == 1; }));
        return;
    }
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName().toStdString(), GetParam().errorName);
    EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(GetParam().reason))) << reply.errorMessage().toStdString();
    // The caller already has its refusal; this gives a request wrongly passed on as well the time
    // to show up.
    settle();
    EXPECT_TRUE(inbox.requests.empty());
}

// Qt sends a QVariantMap as a{sv}, a QVariantList as av and a QStringList as `as`. These helpers
// thus fix the D-Bus type of each argument, even when the container is empty.
const QVariant kNoData = QVariant::fromValue(QVariantMap());
const QVariant kNoParameter = QVariant::fromValue(QVariantList());
QVariant uris(const QStringList& list) { return QVariant::fromValue(list); }

// A refusal covers the whole call: in "fileAndRemoteFile" the first URI is a good local file, yet
// nothing may reach the inbox. "wrongArguments" sends a string where Activate takes a map, and the
// error has to name the expected type, a{sv}.
INSTANTIATE_TEST_SUITE_P(
    Calls, BusCalls,
    ::testing::Values(
        BusCall{"captureWithPlatformData", QStringLiteral("ActivateAction"),
                {QStringLiteral("capture"), kNoParameter,
                 QVariant::fromValue(QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("id_1")}})},
                nullptr, nullptr},
        BusCall{"unknownAction", QStringLiteral("ActivateAction"), {QStringLiteral("paint"), kNoParameter, kNoData},
                "org.freedesktop.DBus.Error.InvalidArgs", "\"paint\""},
        BusCall{"webUri", QStringLiteral("Open"), {uris({QStringLiteral("https://example.org/a.png")}), kNoData},
                "org.freedesktop.DBus.Error.InvalidArgs", "https://example.org/a.png"},
        BusCall{"fileAndRemoteFile", QStringLiteral("Open"),
                {uris({QStringLiteral("file:///tmp/a.png"), QStringLiteral("file://server/b.png")}), kNoData},
                "org.freedesktop.DBus.Error.InvalidArgs", "file://server/b.png"},
        BusCall{"noUris", QStringLiteral("Open"), {uris({}), kNoData}, "org.freedesktop.DBus.Error.InvalidArgs", "no file"},
        BusCall{"wrongArguments", QStringLiteral("Activate"), {QStringLiteral("now")}, "org.freedesktop.DBus.Error.InvalidArgs",
                "a{sv}"},
        BusCall{"unknownMethod", QStringLiteral("Quit"), {}, "org.freedesktop.DBus.Error.UnknownMethod", "Quit"}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are GVariant text as typed in a shell. A bare "{}" or "[]" has no type of its own,
// so gdbus needs the method's description to read it.
struct GdbusCall {
    const char* name;
    QStringList methodAndArgs;
    InstanceRequest request;
};
void PrintTo(const GdbusCall& c, std::ostream* os) { *os << c.name; }

class GdbusCalls : public ::testing::TestWithParam<GdbusCall> {};

// `gdbus call` reads the argument types from the object's introspection, so this also
// shows that the methods are described as the interface has them.
TEST_P(GdbusCalls, ReachTheRunningCopyAsForwardDoes) {
    Inbox inbox;
    auto link = makeDBusInstanceLink();
    ASSERT_TRUE(link->claim(inbox.taker()).value());
    QProcess gdbus;
    gdbus.setProcessChannelMode(QProcess::MergedChannels);
    gdbus.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                                     QLatin1String(kInstanceBusName), QStringLiteral("--object-path"),
                                                     QLatin1String(kInstanceObjectPath), QStringLiteral("--method")} +
                                             GetParam().methodAndArgs);
    ASSERT_TRUE(gdbus.waitForStarted()) << "gdbus (libglib2.0-bin) is missing";
    // Waits through the event loop and not with waitForFinished(): gdbus ends only when its call
    // is answered, and the link that answers lives on this thread.
    ASSERT_TRUE(waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, kHelperMs));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !inbox.requests.empty(); }));
    EXPECT_EQ(inbox.requests, std::vector<InstanceRequest>{GetParam().request});
}

// In "open" the URIs must come out as plain paths: "a%20b.png" becomes "a b.png", and the four
// pairs of escaped bytes are decoded as UTF-8 into four Cyrillic letters.
INSTANTIATE_TEST_SUITE_P(
    Calls, GdbusCalls,
    ::testing::Values(
        GdbusCall{"activate", {QStringLiteral("org.freedesktop.Application.Activate"), QStringLiteral("{}")}, {Kind::Activate, {}}},
        GdbusCall{"capture",
                  {QStringLiteral("org.freedesktop.Application.ActivateAction"), QStringLiteral("capture"), QStringLiteral("[]"),
                   QStringLiteral("{}")},
                  {Kind::Capture, {}}},
        GdbusCall{"open",
                  {QStringLiteral("org.freedesktop.Application.Open"),
                   QStringLiteral("['file:///tmp/a%20b.png', 'file:///tmp/%D0%BA%D0%B0%D0%B4%D1%80.png']"), QStringLiteral("{}")},
                  {Kind::Open, {QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/кадр.png")}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstanceLinkChoice, TheSessionBusWhenThereIsOneElseTheSocket) {
    // This process has a bus: the link owns the program's name there.
    {
        // The scope ends the link, and with it the hold on the name; otherwise the checks below
        // that nobody owns it would fail.
        auto link = makeInstanceLink();
        ASSERT_TRUE(link->claim([](const InstanceRequest&) {}).value());
        EXPECT_TRUE(busNameOwned());
    }
    EXPECT_FALSE(busNameOwned());

    // A process without one: the socket in its runtime folder.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set to an address that cannot be used and not simply removed: with the variable unset, a
    // D-Bus library may look for a session bus by other means.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    Helper copy({QStringLiteral("auto")}, env);
    ASSERT_EQ(copy.line(), QStringLiteral("won"));
    EXPECT_FALSE(busNameOwned());
    const QString folder = QDir(runtime.path()).filePath(QStringLiteral("quorvane"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky, so the mode must be exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(QDir(folder).filePath(QLatin1String(kInstanceSocketName))).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    auto link = makeSocketInstanceLink(folder);
    // A socket link on the same folder loses, which shows that the helper chose that folder's
    // socket. Asking for the place is not a request, so the helper still reports "received 0" at
    // the end.
    EXPECT_FALSE(link->claim([](const InstanceRequest&) {}).value()) << "the helper holds the place";
    copy.closeInput();
    EXPECT_EQ(copy.line(), QStringLiteral("received 0"));
}

// ---- the socket ----

TEST(InstanceSocketFolder, IsInTheRuntimeFolderElseTheUsersOwnInTemp) {
    // The temporary folder is shared by all users, so there the name carries the user's id; a
    // runtime folder already belongs to one user. A slash at the end of the runtime folder must
    // not be doubled.
    const QString temp = QStringLiteral("/tmp");
    EXPECT_EQ(instanceSocketFolder(QStringLiteral("/run/user/1000"), temp, 1000), QStringLiteral("/run/user/1000/quorvane"));
    EXPECT_EQ(instanceSocketFolder(QStringLiteral("/run/user/1000/"), temp, 1000), QStringLiteral("/run/user/1000/quorvane"));
    // The base-directory rules ignore a relative runtime folder.
    EXPECT_EQ(instanceSocketFolder(QStringLiteral("run/user/1000"), temp, 1000), QStringLiteral("/tmp/quorvane-1000"));
    EXPECT_EQ(instanceSocketFolder(QString(), temp, 1000), QStringLiteral("/tmp/quorvane-1000"));
}

struct FolderCase {
    const char* name;
    std::function<void(const QString& folder)> prepare;  // nullptr: nothing there yet
    const char* reason;            // nullptr: usable; else found in the error's text
    uid_t ownerOffset = 0;         // added to this user's id for the owner the folder must have
    const char* place = "quorvane";  // the folder, under a fresh temporary one
    mode_t umaskDuring = 022;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// mkdir's mode is cut by the umask, so chmod sets the exact one: under umask 022 a plain mkdir
// with 0720 would give 0700 and the case would test nothing. A failed ASSERT leaves only this
// function, not the test that called it.
void makeFolder(const QString& folder, mode_t mode) {
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
}

class PrivateFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PrivateFolders, AreUsedOnlyWhenOnlyThisUserCanEnter) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString folder = QDir(parent.path()).filePath(QLatin1String(GetParam().place));
    // Runs before the umask changes, so a case's umask bears only on the code under test.
    if (GetParam().prepare) GetParam().prepare(folder);
    // The umask belongs to the whole process. It is put back right after the call, before any
    // ASSERT can leave the test and pass it on to later ones.
    const mode_t umaskBefore = ::umask(GetParam().umaskDuring);
    // An offset of 1 asks for a folder owned by the next user id. A folder of our own then counts
    // as someone else's, with no need for the rights to change an owner.
    const Status used = usePrivateFolder(folder, ::getuid() + GetParam().ownerOffset);
    ::umask(umaskBefore);
    if (!GetParam().reason) {
        ASSERT_TRUE(used.ok()) << text(used.error());
        struct stat st {};
        // lstat does not follow links, so this shows that the path itself is a folder. Under the
        // umask of 0777 mkdir alone would leave mode 0, and the mode must still end up as 0700.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        return;
    }
    ASSERT_FALSE(used.ok());
    EXPECT_TRUE(used.error().text().contains(folder)) << text(used.error());
    EXPECT_TRUE(used.error().text().contains(QLatin1String(GetParam().reason))) << text(used.error());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateFolders,
    ::testing::Values(
        FolderCase{"missing", nullptr, nullptr},
        // A umask that leaves the owner nothing is no reason to refuse the folder just made.
        FolderCase{"missingUnderATightUmask", nullptr, nullptr, 0, "quorvane", 0777},
        FolderCase{"ownAndClosed", [](const QString& f) { makeFolder(f, 0700); }, nullptr},
        FolderCase{"groupMayRead", [](const QString& f) { makeFolder(f, 0750); }, "open to other users (mode 0750"},
        FolderCase{"groupMayWrite", [](const QString& f) { makeFolder(f, 0720); }, "open to other users"},
        FolderCase{"othersMayEnter", [](const QString& f) { makeFolder(f, 0701); }, "open to other users (mode 0701"},
        FolderCase{"someoneElses", [](const QString& f) { makeFolder(f, 0700); }, "belongs to user", 1},
        FolderCase{"linkToOwnFolder",
                   [](const QString& f) {
                       // The target would pass by itself, being our own and closed to others, so
                       // only the link can be the cause of the refusal.
                       makeFolder(f + QStringLiteral("-real"), 0700);
                       ASSERT_EQ(::symlink(QFile::encodeName(f + QStringLiteral("-real")).constData(), QFile::encodeName(f).constData()), 0);
                   },
                   "is a link"},
        FolderCase{"file",
                   [](const QString& f) {
                       QFile file(f);
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                   },
                   "is not a folder"},
        FolderCase{"missingParent", nullptr, "No such file", 0, "gone/quorvane"}),
    [](const auto& info) { return std::string(info.param.name); });

class SocketLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        folder_ = QDir(runtime_.path()).filePath(QStringLiteral("quorvane"));
    }
    QString socketPath() const { return QDir(folder_).filePath(QLatin1String(kInstanceSocketName)); }

    QTemporaryDir runtime_;
    QString folder_;
};

TEST_F(SocketLink, RefusesAFolderOthersCanEnterWithTheReason) {
    makeFolder(folder_, 0755);
    auto link = makeSocketInstanceLink(folder_);
    const Result<bool> claimed = link->claim([](const InstanceRequest&) {});
    ASSERT_FALSE(claimed.ok());
    EXPECT_TRUE(claimed.error().text().contains(folder_ + QStringLiteral(" is open to other users"))) << text(claimed.error());
    // forward() must refuse for the same reason as claim(), and not just report that no copy
    // answers. The check after it shows that the refused claim left no socket in the folder.
    const Status forwarded = link->forward({Kind::Activate, {}});
    ASSERT_FALSE(forwarded.ok());
    EXPECT_TRUE(forwarded.error().text().contains(QLatin1String("open to other users"))) << text(forwarded.error());
    EXPECT_FALSE(QFile::exists(socketPath()));
}

TEST_F(SocketLink, RefusesAFolderTooDeepForASocketPath) {
    // The name takes 100 bytes, and the temporary folder before it and the socket's name after it
    // push the path past the limit. Linux keeps 108 bytes for a socket's path, one of them for the
    // closing zero.
    const QString deep = QDir(runtime_.path()).filePath(QString(100, QLatin1Char('d')));
    auto link = makeSocketInstanceLink(deep);
    const Result<bool> claimed = link->claim([](const InstanceRequest&) {});
    ASSERT_FALSE(claimed.ok());
    EXPECT_TRUE(claimed.error().text().contains(QLatin1String("the system takes 107"))) << text(claimed.error());
}

// A connection of this thread's own to the running copy's socket, speaking raw bytes.
struct RawConnection {
    explicit RawConnection(const QString& path) {
        // The handlers hold a pointer to this object, so it must stay where it was built. They are
        // connected before the socket is, so that an early answer or close is not missed, and they
        // collect the answer piece by piece while the test's waits run the event loop.
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { answer += socket.readAll(); });
        QObject::connect(&socket, &QLocalSocket::disconnected, [this] {
            closed = true;
            closedAfterMs = open.elapsed();
        });
        socket.connectToServer(path);
        open.start();
    }
    QLocalSocket socket;
    QByteArray answer;
    bool closed = false;
    // Stays -1 until the other side closes; then it holds the time since the connection was asked
    // for.
    qint64 closedAfterMs = -1;
    QElapsedTimer open;
};

TEST_F(SocketLink, AnswersEachLineAndHandsOnlyGoodRequestsOn) {
    Inbox inbox;
    auto link = makeSocketInstanceLink(folder_);
    ASSERT_TRUE(link->claim(inbox.taker()).value());
    struct Exchange {
        QByteArray line;
        const char* refusal;  // nullptr: taken
    };
    for (const Exchange& exchange : {Exchange{"{\"request\":\"paint\"}\n", "unknown request \"paint\""},
                                     Exchange{"not json\n", "not JSON"},
                                     Exchange{"{\"request\":\"open\",\"files\":[\"relative.png\"]}\n", "not an absolute path"},
                                     // The line may come in pieces; what follows it is not read.
                                     Exchange{"{\"request\":\"cap", nullptr}}) {
        // A new connection for every line, since the running copy closes each one after its
        // answer.
        RawConnection raw(socketPath());
        raw.socket.write(exchange.line);
        if (!exchange.refusal) {
            // Gives the first half time to arrive by itself, so the copy has to keep it and join
            // it to the rest. The second write completes the capture request and adds an activate
            // line, which must not show up in the inbox at the end.
            settle(50);
            raw.socket.write("ture\"}\n{\"request\":\"activate\"}\n");
        }
        ASSERT_TRUE(waitUntil([&] { return raw.closed; })) << exchange.line.toStdString();
        const Status answer = decodeInstanceAnswer(raw.answer);
        if (exchange.refusal) {
            ASSERT_FALSE(answer.ok()) << raw.answer.toStdString();
            EXPECT_TRUE(answer.error().text().contains(QLatin1String(exchange.refusal))) << text(answer.error());
        } else {
            EXPECT_TRUE(answer.ok()) << raw.answer.toStdString();
        }
    }
    settle();
    EXPECT_EQ(inbox.requests, (std::vector<InstanceRequest>{{Kind::Capture, {}}}));
}

TEST_F(SocketLink, CutsOffWhoStaysTooLongOrSendsTooMuch) {
    SocketLinkLimits limits;
    limits.stayMs = 300;
    auto link = makeSocketInstanceLink(folder_, limits);
    ASSERT_TRUE(link->claim([](const InstanceRequest&) {}).value());

    RawConnection silent(socketPath());
    // One byte every 50 ms keeps the connection busy but does not extend its stay.
    RawConnection dripping(socketPath());
    QTimer drip;
    int dripped = 0;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        dripping.socket.write(" ");
        ++dripped;
    });
    drip.start(50);
    // If each byte restarted the clock, the dripping connection would still be open when these
    // 3000 ms are over.
    ASSERT_TRUE(waitUntil([&] { return silent.closed && dripping.closed; }, 3000));
    // A little under the 300 ms limit, because the two sides start their clocks at different
    // moments and timers are not exact.
    EXPECT_GE(silent.closedAfterMs, 250);
    EXPECT_LT(dripping.closedAfterMs, 1500);
    // In 300 ms about six drips fit; at least three prove that the connection was really in use
    // while its time ran out.
    EXPECT_GE(dripped, 3);
    // Whoever runs out of time is closed without a word, while the flooding connection below is
    // told the reason first.
    EXPECT_TRUE(silent.answer.isEmpty());
    drip.stop();

    RawConnection flooding(socketPath());
    // Exactly the bound and no line end yet: the line could only be longer.
    flooding.socket.write(QByteArray(kMaxInstanceLineBytes, 'x'));
    ASSERT_TRUE(waitUntil([&] { return flooding.closed; }, 3000));
    const Status answer = decodeInstanceAnswer(flooding.answer);
    ASSERT_FALSE(answer.ok());
    EXPECT_TRUE(answer.error().text().contains(QLatin1String("longer than"))) << text(answer.error());
}

TEST_F(SocketLink, LetsInOnlySoManyConnectionsAtOnce) {
    SocketLinkLimits limits;
    // Long enough that neither of the first two runs out of time during the checks. It is also
    // longer than the 1000 ms allowed for the third to be closed, so that close cannot come from
    // the stay limit.
    limits.stayMs = 3000;
    limits.maxConnections = 2;
    Inbox inbox;
    auto link = makeSocketInstanceLink(folder_, limits);
    ASSERT_TRUE(link->claim(inbox.taker()).value());
    RawConnection first(socketPath());
    RawConnection second(socketPath());
    // Connected on this side only means that the system has queued the connection. The settle that
    // follows lets the running copy accept both, so that the third really is one too many.
    ASSERT_TRUE(waitUntil([&] { return first.socket.state() == QLocalSocket::ConnectedState && second.socket.state() == QLocalSocket::ConnectedState; }));
    settle(100);  // both taken in
    RawConnection third(socketPath());
    ASSERT_TRUE(waitUntil([&] { return third.closed; }, 1000)) << "the third connection must be closed at once";
    EXPECT_FALSE(first.closed || second.closed);

    // Once one of the two is done, there is room again.
    first.socket.write(encodeInstanceRequest({Kind::Capture, {}}));
    ASSERT_TRUE(waitUntil([&] { return first.closed; }));
    // This side has seen the close; the wait also lets the running copy finish with the old
    // connection and free its place before the fourth arrives.
    settle(100);
    RawConnection fourth(socketPath());
    fourth.socket.write(encodeInstanceRequest({Kind::Activate, {}}));
    ASSERT_TRUE(waitUntil([&] { return fourth.closed; }));
    EXPECT_TRUE(decodeInstanceAnswer(fourth.answer).ok()) << fourth.answer.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::testing::isolateFromDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no bus.
    std::optional<quorvane::testing::PrivateSessionBus> bus;
    // Needs the command line already read by InitGoogleTest. The bus has to be up before a test
    // first asks for the session bus, because Qt connects at that moment and keeps the connection.
    if (!::testing::GTEST_FLAG(list_tests)) {
        bus.emplace();
        if (!bus->ok()) {
            std::fprintf(stderr, "no dbus-daemon could be started\n");
            return 1;
        }
    }
    // Declared after the bus, so it is destroyed first and the daemon outlives the application
    // object.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
