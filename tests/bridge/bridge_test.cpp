/*
 * Exercises the path a page's call takes: `Bridge::call` hands a name and JSON arguments to the
 * dispatcher, the operation runs, and the answer comes back as a `settled` signal holding the
 * value itself, a token for the result store, or an error text. Answers and events arrive through
 * the Qt event loop, so the tests pump it themselves while they wait. The tests of the fixture
 * share one small operation table and a counter that shows whether a refused call ran. The rest
 * cover the store's expiry, the address and MIME rules, the generated page script, and the runner
 * that moves work to the GUI thread.
 */
#include "bridge/bridge.h"
#include "bridge/dispatcher.h"
#include "bridge/page_script.h"
#include "bridge/result_store.h"
#include "shell/gui_runner.h"
#include "shell/page_scheme.h"
#include "support/desktop_isolation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// One `settled` signal as received. `outcome` is an `Outcome` cast to int and decides how to read
// `value`: the result, a token to take from the store, or the error text.
struct Settled {
    double id;
    int outcome;
    QVariant value;
};

// Runs the event loop until `n` results arrived or `ms` passed.
std::vector<Settled> collect(Bridge& bridge, int n, int ms = 5000) {
    std::vector<Settled> out;
    // Calls made before this connection still count, because their answers are delivered by the
    // event loop, which first turns in the loop below.
    auto c = QObject::connect(&bridge, &Bridge::settled, [&](double id, int outcome, const QVariant& v) {
        out.push_back({id, outcome, v});
    });
    QElapsedTimer t;
    t.start();
    while (int(out.size()) < n && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The lambda writes to the local `out`, so a result arriving after the return would otherwise
    // touch a dead vector.
    QObject::disconnect(c);
    return out;
}

// Only "Count" changes `ran`, so a counter still at 0 proves that a refused "Count" call did not
// reach its body. The table keeps a reference to the counter, which must outlive it.
OperationTable testTable(std::atomic<int>& ran) {
    return {
        operation("Text", [](qint64 n) { return QString(int(n), QLatin1Char('x')); }),
        operation("Echo", [](QString s) { return s; }),
        operation("List", [](qint64 n) {
            QJsonArray a;
            for (int i = 0; i < n; ++i) a.append(QJsonObject{{"i", i}});
            return QJsonValue(a);
        }),
        operation("Fail", []() -> Status { return Error::wrap("write file failed", "disk full"); }),
        operation("Count", [&ran](qint64 n) { ran += int(n); }),
        waiting(operation("Sleep", [](qint64 ms) { QThread::msleep(ms); return ms; })),
        operation("Throw", []() -> bool { throw std::runtime_error("boom"); }),
    };
}

class BridgeTest : public ::testing::Test {
protected:
    // The order of these members matters: each is built from those above it, and destruction runs
    // in reverse, so the bridge goes before the store and dispatcher it uses, and the counter goes
    // last.
    std::atomic<int> ran{0};
    Dispatcher dispatcher{testTable(ran)};
    ResultStore store;
    Bridge bridge{dispatcher, store, nullptr};
};

}  // namespace

TEST_F(BridgeTest, SmallResultsTravelInTheMessageAndLargeOnesAreParkedOnce) {
    // With a limit of 1000, ten characters travel inline and 5000 are parked. The list of 200 is
    // parked as well: its compact JSON has 1690 characters of objects, 199 commas and 2 brackets,
    // 1891 in all.
    bridge.setParkThreshold(1000);
    bridge.call(1, "Text", QJsonArray{10});
    bridge.call(2, "Text", QJsonArray{5000});
    bridge.call(3, "List", QJsonArray{200});
    auto got = collect(bridge, 3);
    ASSERT_EQ(got.size(), 3u);
    // Calls may finish in any order, so results are looked up by id and not by position.
    std::map<double, Settled> byId;
    for (auto& s : got) byId[s.id] = s;

    EXPECT_EQ(byId[1].outcome, int(Outcome::Value));
    EXPECT_EQ(byId[1].value.toString(), QString(10, 'x'));

    ASSERT_EQ(byId[2].outcome, int(Outcome::ParkedText));
    const QString token = byId[2].value.toString();
    EXPECT_EQ(token.size(), 32);
    // Taking removes the entry, which is why the second `take` with the same token below must come
    // back empty.
    auto parked = store.take(token);
    ASSERT_TRUE(parked.has_value());
    EXPECT_EQ(parked->bytes(), QByteArray(5000, 'x'));
    EXPECT_FALSE(store.take(token).has_value()) << "a parked result is read once";

    ASSERT_EQ(byId[3].outcome, int(Outcome::ParkedJson));
    auto list = store.take(byId[3].value.toString());
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->mimeType, "application/json");
    EXPECT_TRUE(list->bytes().startsWith(R"([{"i":0},{"i":1})"));
}

TEST_F(BridgeTest, ParkedTextsAreExactUtf8) {
    // ASCII takes a byte-for-byte copy; everything else must still come out as UTF-8, including
    // the Latin-1 range (one byte in Latin-1, two in UTF-8) and characters outside the BMP.
    const QString cases[] = {
        QString(3000, QLatin1Char('A')),
        QString(3000, QLatin1Char('A')) + QChar(0xE9),
        QString(1000, QChar(0x0436)) + QStringLiteral("снимок"),
        QString(3000, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x93\xB7"),
    };
    bridge.setParkThreshold(100);
    // The loop index serves as the call's id, so each answer leads back to the text it came from,
    // whatever order they arrive in.
    for (int i = 0; i < int(std::size(cases)); ++i) bridge.call(i, "Echo", QJsonArray{cases[i]});
    auto got = collect(bridge, int(std::size(cases)));
    ASSERT_EQ(got.size(), std::size(cases));
    for (const Settled& s : got) {
        const QString& text = cases[int(s.id)];
        ASSERT_EQ(s.outcome, int(Outcome::ParkedText)) << s.id;
        auto parked = store.take(s.value.toString());
        ASSERT_TRUE(parked.has_value()) << s.id;
        // Byte and character counts differ here: the second case has 3001 UTF-16 units but 3002
        // bytes, the last one 3002 units and 3004 bytes.
        EXPECT_EQ(parked->bytes(), text.toUtf8()) << s.id;
    }
}

TEST_F(BridgeTest, FailuresRejectWithTheirTextAndBadCallsDoNotRun) {
    bridge.call(1, "Fail", {});
    // The digit is sent as text. It must be refused and not converted to 7.
    bridge.call(2, "Count", QJsonArray{"7"});
    bridge.call(3, "Nope", {});
    bridge.call(4, "Throw", {});
    bridge.call(5, "Count", QJsonArray{1, 2});
    auto got = collect(bridge, 5);
    ASSERT_EQ(got.size(), 5u);
    std::map<double, QString> text;
    for (auto& s : got) {
        EXPECT_EQ(s.outcome, int(Outcome::Failure)) << s.id;
        text[s.id] = s.value.toString();
    }
    EXPECT_EQ(text[1], "write file failed: disk full");
    EXPECT_EQ(text[2], "bad arguments for Count: argument 1 must be a whole number, got text");
    EXPECT_EQ(text[3], "call failed: unknown operation Nope");
    EXPECT_EQ(text[4], "Throw failed: boom");
    EXPECT_EQ(text[5], "bad arguments for Count: expected 1 argument, got 2");
    // Both "Count" calls had an argument problem, one a wrong type and one a wrong number of
    // arguments, so neither may have added to the counter.
    EXPECT_EQ(ran.load(), 0);
}

// A call names its operation; a name that is no operation comes back in the error only as a
// short prefix, however long it was.
TEST_F(BridgeTest, ErrorsRepeatOnlyAShortPrefixOfAnUnknownName) {
    // Forty characters is the longest name repeated whole: 40 come back unchanged, while 41 come
    // back as the first 40 and an ellipsis.
    const QString forty(40, QLatin1Char('N'));
    const std::pair<QString, QString> rows[] = {
        {forty, "call failed: unknown operation " + forty},
        {forty + "N", "call failed: unknown operation " + forty + QChar(0x2026)},
        {QString(10 * 1024 * 1024, QLatin1Char('N')), "call failed: unknown operation " + forty + QChar(0x2026)},
    };
    double id = 0;
    // One call at a time, so the single result collected belongs to this row.
    for (const auto& [name, want] : rows) {
        bridge.call(++id, name, {});
        auto got = collect(bridge, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].outcome, int(Outcome::Failure));
        EXPECT_EQ(got[0].value.toString(), want) << "name of " << name.size() << " characters";
    }
    // An argument that did not arrive fails the call before its name is looked up.
    bridge.call(++id, QString(100, QLatin1Char('N')), QJsonArray{QJsonObject{{Bridge::kUploadKey, "gone"}}});
    // Nothing was uploaded under the key "gone", so the argument cannot be resolved. The error
    // still shortens the 100-character name to 40 and an ellipsis.
    auto got = collect(bridge, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value.toString(), "bad arguments for " + forty + QChar(0x2026) +
                                           ": argument 1 did not arrive (its upload is unknown, used or expired)");
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(BridgeTest, ASlowCallDoesNotHoldUpFastOnes) {
    // More slow calls than the pool starts with, so a fixed-size pool would make the fast
    // call wait for one of them.
    const int slow = 70;
    for (int i = 0; i < slow; ++i) bridge.call(i, "Sleep", QJsonArray{1500});
    QElapsedTimer t;
    t.start();
    // The same operation as the slow calls, so it competes with them for the same threads and gets
    // no help from being of a quicker kind.
    bridge.call(1000, "Sleep", QJsonArray{0});
    std::vector<Settled> got;
    auto c = QObject::connect(&bridge, &Bridge::settled,
                              [&](double id, int o, const QVariant& v) { got.push_back({id, o, v}); });
    while (got.empty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(c);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().id, 1000) << "the fast call must finish first";
    // The slow calls sleep 1500 ms, so an answer within 1000 ms cannot have waited for one of them
    // to end.
    EXPECT_LT(t.elapsed(), 1000);
    // With one result in hand this asks for 70 - 1 + 1 = 70 more, which is each of the slow calls.
    collect(bridge, slow - int(got.size()) + 1, 5000);  // let the slow ones end
}

TEST_F(BridgeTest, AnAnswerGoesAheadOfWorkAlreadyWaitingOnTheGuiThread) {
    // The web view's frame requests wait on the GUI thread like these; an answer that arrives
    // behind them must not wait for them to be drawn.
    std::vector<QString> order;
    // Answers and frames write to the same list, so its order is the order in which the GUI thread
    // handled them.
    auto c = QObject::connect(&bridge, &Bridge::settled, [&](double, int, const QVariant&) { order.push_back("answer"); });
    bridge.call(1, "Sleep", QJsonArray{0});
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(qApp, [&] { order.push_back("frame"); }, Qt::QueuedConnection);
    // Sleeping without processing events keeps the five frames queued while the answer arrives
    // behind them. Plain first-in, first-out delivery would then put the answer sixth.
    std::this_thread::sleep_for(300ms);  // the answer is posted meanwhile, after the frames
    QElapsedTimer t;
    t.start();
    while (order.size() < 6 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(c);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.front(), "answer");
}

TEST_F(BridgeTest, ResultsForAPageThatWentAwayAreDropped) {
    bridge.setParkThreshold(100);
    bridge.call(1, "Text", QJsonArray{1000});
    bridge.call(2, "Sleep", QJsonArray{200});
    // Both calls belong to the page before this point. One is quick and big enough to be parked,
    // the other is still due to sleep, so results from either side of the page change are covered.
    bridge.pageLoading();
    // No result is expected, so this runs for the full second, well past the end of the 200 ms
    // sleep.
    auto got = collect(bridge, 1, 1000);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(store.size(), 0u) << "nothing stays parked for a page that is gone";
}

TEST_F(BridgeTest, EventsReachSubscribersByName) {
    QStringList seen;
    QObject::connect(&bridge, &Bridge::hostEvent, [&](const QString& n) { seen << n; });
    // Sent from a second thread to show that events may come from outside the GUI thread. Joining
    // before the next send fixes the order the final check relies on.
    std::thread sender([&] { bridge.sendEvent("tray-capture"); });
    sender.join();
    bridge.sendEvent("tray-about");
    QElapsedTimer t;
    t.start();
    while (seen.size() < 2 && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(seen, (QStringList{"tray-capture", "tray-about"}));
}

// A capture asked for from outside waits for a page that listens, once however often it was
// asked; the tray's events do not wait. A new page listens anew.
TEST_F(BridgeTest, HeldEventsWaitUntilThePageListens) {
    QStringList seen;
    QObject::connect(&bridge, &Bridge::hostEvent, [&](const QString& n) { seen << n; });
    // Pumps events for a fixed 200 ms instead of stopping at a count, because some checks below
    // are that nothing more arrives.
    const auto spin = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::thread sender([&] { bridge.sendEvent("capture-requested"); });
    sender.join();
    // The second request before the page listens must merge with the first: only one is delivered
    // later.
    bridge.sendEvent("capture-requested");
    bridge.sendEvent("tray-about");
    spin();
    EXPECT_EQ(seen, QStringList{"tray-about"});
    bridge.listening();
    // No events are processed between `listening()` and this check, so the held event has to be
    // delivered within that call.
    EXPECT_EQ(seen, (QStringList{"tray-about", "capture-requested"}));
    bridge.sendEvent("capture-requested");
    spin();
    EXPECT_EQ(seen, (QStringList{"tray-about", "capture-requested", "capture-requested"})) << "heard at once now";

    // A page load ends the listening state, so the next request is held again until `listening()`
    // is called anew.
    bridge.pageLoading();
    bridge.sendEvent("capture-requested");
    spin();
    EXPECT_EQ(seen.size(), 3) << "the new page does not listen yet";
    bridge.listening();
    EXPECT_EQ(seen.size(), 4);
}

TEST(ResultStore, ParkedResultsExpire) {
    ResultStore store(60s);
    auto now = ResultStore::Clock::now();
    // The store reads this variable through the reference, so moving `now` forward ages its
    // entries without any real waiting.
    store.setClock([&] { return now; });
    const QString early = store.park("a", "text/plain");
    now += 40s;
    const QString late = store.park("b", "text/plain");
    now += 30s;  // early is 70 s old, late 30 s
    // At 70 s the first entry is past the 60 s lifetime, while the second, at 30 s, can still be
    // taken.
    EXPECT_FALSE(store.take(early).has_value());
    EXPECT_TRUE(store.take(late).has_value());
    EXPECT_NE(early, late);
    store.park("c", "text/plain");
    store.clear();
    EXPECT_EQ(store.size(), 0u);
}

TEST(OpenURL, OnlyWebAddressesGoToTheSystem) {
    const std::pair<const char*, bool> rows[] = {
        {"https://example.com/download", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"quorvane://app/index.html", false},
        {"mailto:a@b.c", false},
        {"https://", false},
        {"not a url", false},
    };
    for (auto [url, ok] : rows) EXPECT_EQ(isOpenableAddress(QUrl(url, QUrl::StrictMode)), ok) << url;
}

// The suffix decides the type, in either case, and a name without one falls back to plain binary
// data.
TEST(PageScheme, MimeTypes) {
    const std::pair<const char*, const char*> rows[] = {
        {"index.html", "text/html"},   {"assets/index.js", "text/javascript"},
        {"assets/style.css", "text/css"}, {"icon.svg", "image/svg+xml"},
        {"a.PNG", "image/png"},        {"font.woff2", "font/woff2"},
        {"noext", "application/octet-stream"},
    };
    for (auto [file, type] : rows) EXPECT_EQ(mimeTypeFor(file), QByteArray(type)) << file;
}

TEST(PageScript, InstallsEveryOperationOfTheTable) {
    std::atomic<int> ran{0};
    const QString script = pageScript(testTable(ran), "quorvane", "app");
    // The names must appear in the order of the table, so adding or moving an operation in
    // `testTable` means changing this line too.
    EXPECT_TRUE(script.contains(R"(const OPERATIONS = ["Text","Echo","List","Fail","Count","Sleep","Throw"];)"));
    EXPECT_TRUE(script.contains("QWebChannel = function")) << "the channel client is included";
    EXPECT_TRUE(script.contains(R"("quorvaneBridge")"));
}

// The script tells outcomes apart by the host's names; every outcome the bridge can report
// must be in its table with the number the bridge sends, and no case may use a bare number.
TEST(PageScript, KnowsEveryOutcomeByName) {
    // The names in the expected text are in alphabetical order, not in order of their numbers, so
    // a new outcome has to be slotted in by name.
    std::atomic<int> ran{0};
    const QString script = pageScript(testTable(ran), "quorvane", "app");
    EXPECT_TRUE(script.contains(
        R"(const OUTCOME = Object.freeze({"Failure":1,"ParkedJson":3,"ParkedText":2,"Value":0});)"))
        << "the table must follow the Outcome enum";
    for (const auto& [outcome, name] : kOutcomeNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(script.contains(QStringLiteral("case OUTCOME.%1:").arg(QLatin1String(name))));
    }
    // Only the part from the operation list on is searched, so numbered cases in script text
    // placed before it do not fail the test.
    const QString bootstrap = script.mid(script.indexOf("const OPERATIONS"));
    EXPECT_FALSE(bootstrap.contains(QRegularExpression(QStringLiteral(R"(case \d+:)"))));
}

// Pool threads hand window work to the GUI thread and wait; at quit the GUI thread stops
// answering, and a waiter must neither hang nor have its work run after it gave up.
TEST(GuiRunner, RunsOnTheGuiThreadAndReleasesWaitersAtStop) {
    // Created on the test's thread, which runs the event loop and so plays the GUI thread here.
    QObject context;
    GuiRunner runner(&context);

    // Atomic because this thread polls it while the caller runs. `answered` and `ranOn` are plain,
    // as they are read only after the join.
    std::atomic<bool> done{false};
    bool answered = false;
    std::thread::id ranOn;
    std::thread caller([&] {
        answered = runner.run([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    caller.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "the work runs on the GUI thread";

    bool ranLate = false;
    std::thread waiter([&] { answered = runner.run([&] { ranLate = true; }); });
    std::this_thread::sleep_for(200ms);  // the GUI thread is "busy": no events processed
    // Called from the very thread the waiter depends on, so the waiter has to be released without
    // another event being processed.
    runner.stop();
    waiter.join();  // must not hang
    EXPECT_FALSE(answered);
    // Gives work still in the queue its chance to run. Without this the next check would pass even
    // if the abandoned work had stayed there.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranLate) << "abandoned work must not run after its caller gave up";
    EXPECT_FALSE(runner.run([&] { ranLate = true; })) << "nothing runs once stopped";
    EXPECT_FALSE(ranLate);
}

int main(int argc, char** argv) {
    // Comes before the application object and the tests, so both start out already isolated.
    quorvane::testing::isolateFromDesktop();
    // Must exist for the whole run: the tests pump its event loop and post to `qApp`, and the
    // thread that creates it acts as their GUI thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
