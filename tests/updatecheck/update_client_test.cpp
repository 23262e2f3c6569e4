// The update client against a local service: every outcome the page can show, the limits on
// what a service can make it read or wait for, and the operation the page calls.
#include "app/app.h"
#include "app/operations.h"
#include "platform/desktop.h"
#include "test_service.h"
#include "updatecheck/update_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace quorvane;
using namespace quorvane::testing;
using namespace std::chrono_literals;

const QByteArray kCheckTarget = "/api/v1/update/check?product=quorvane&version=1.0.1";

// Runs the check on a thread of its own while this thread waits without running any event
// loop: the check must never need the thread that asked (the GUI thread in the program).
Result<UpdateInfo> checkOnOwnThread(const UpdateClient& client) {
    std::optional<Result<UpdateInfo>> result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(client.CheckUpdate()); }));
    thread->start();
    thread->wait();
    return *result;
}

std::string outcomeText(const Result<UpdateInfo>& r) {
    if (!r.ok()) return "error: " + r.error().text().toStdString();
    return QJsonDocument(r->toJson()).toJson(QJsonDocument::Compact).toStdString();
}

TestService::Answer reply(QByteArray statusLine, QByteArray body, QByteArray extraHeaders = {}) {
    return [=](const ServiceRequest&, QTcpSocket& socket) {
        socket.write(response(statusLine, body, extraHeaders));
        socket.disconnectFromHost();
    };
}

// A JSON object whose change notes make it exactly `size` bytes long.
const QByteArray kSizedHead = R"({"newer":true,"latest_version":"9","changelog":")";
const QByteArray kSizedTail = R"("})";
qint64 notesFor(qint64 size) { return size - kSizedHead.size() - kSizedTail.size(); }
QByteArray objectOfSize(qint64 size) { return kSizedHead + QByteArray(notesFor(size), 'x') + kSizedTail; }

// Redirects the check through `hops` addresses of the service before it answers.
TestService::Answer redirects(int hops) {
    return [hops](const ServiceRequest& request, QTcpSocket& socket) {
        const int hop = request.target.startsWith("/hop/") ? request.target.mid(5).toInt() : 0;
        // Redirects keep the connection, as web servers do; the answer closes it.
        if (hop < hops) {
            socket.write(response("302 Found", {}, "Location: /hop/" + QByteArray::number(hop + 1) + "\r\n", false));
            return;
        }
        socket.write(response("200 OK", R"({"newer":false,"latest_version":"1.0.1"})"));
        socket.disconnectFromHost();
    };
}

// Answers with headers, then body bytes without end (one block each time the last is sent).
void endlessBody(const ServiceRequest&, QTcpSocket& socket) {
    socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"changelog\":\"");
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, [&socket] {
        if (socket.bytesToWrite() == 0) socket.write(QByteArray(64 * 1024, 'x'));
    });
}

// Answers at once, then sends its body one byte at a time, never finishing inside the deadline.
void tricklingBody(const ServiceRequest&, QTcpSocket& socket) {
    socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n{");
    auto* timer = new QTimer(&socket);
    QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
    timer->start(50);
}

struct OutcomeCase {
    const char* name;
    TestService::Answer answer;
    std::string want;  // the record as JSON, or "error: " and the whole text
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class CheckOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CheckOutcome, MatchesWhatTheServiceSent) {
    TestService service(GetParam().answer);
    const UpdateClient client(QStringLiteral("quorvane"), QStringLiteral("1.0.1"), service.origin());
    QElapsedTimer timer;
    timer.start();
    const Result<UpdateInfo> result = checkOnOwnThread(client);
    EXPECT_LT(timer.elapsed(), 5000) << "no outcome here should wait for the deadline";
    std::string want = GetParam().want;
    const std::string origin = service.origin().toStdString();
    for (std::size_t at; (at = want.find("$ORIGIN")) != std::string::npos;) want.replace(at, 7, origin);
    EXPECT_EQ(outcomeText(result), want);

    // One GET of the check's address, without a body.
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method.toStdString(), "GET");
    EXPECT_EQ(requests[0].target.toStdString(), kCheckTarget.toStdString());
    EXPECT_TRUE(requests[0].body.isEmpty());
    // Only the headers Qt's client sends with every request: nothing of the program's own.
    const QList<QByteArray> qtHeaders = {"host", "connection", "accept-encoding", "accept-language", "user-agent"};
    for (const auto& [name, value] : requests[0].headers)
        EXPECT_TRUE(qtHeaders.contains(name.toLower())) << name.toStdString() << ": " << value.toStdString();
}

const std::string kCut = "error: decode the update answer: unexpected end of input (the answer was cut at 1 MiB)";

INSTANTIATE_TEST_SUITE_P(
    Service, CheckOutcome,
    ::testing::Values(
        OutcomeCase{"upToDate", reply("200 OK", R"({"newer":false,"latest_version":"1.0.1","changelog":"","download_url":""})"),
                    R"({"changelog":"","download_url":"","latest_version":"1.0.1","newer":false})"},
        OutcomeCase{"newerWithoutNotes",
                    reply("200 OK", R"({"newer":true,"latest_version":"1.2.0","download_url":"https://quorvane.app/get","extra":[1,2]})"),
                    R"({"changelog":"","download_url":"https://quorvane.app/get","latest_version":"1.2.0","newer":true})"},
        OutcomeCase{"notesWithMarkupCharacters",
                    reply("200 OK", R"({"newer":true,"latest_version":"2<b>","changelog":"<script>a & b</script>\n  > done"})"),
                    R"({"changelog":"<script>a & b</script>\n  > done","download_url":"","latest_version":"2<b>","newer":true})"},
        OutcomeCase{"emptyObject", reply("200 OK", "{}"),
                    R"({"changelog":"","download_url":"","latest_version":"","newer":false})"},
        OutcomeCase{"objectThenGarbage", reply("200 OK", R"( {"newer":true,"latest_version":"3"} trailing <html> {"newer":false)"),
                    R"({"changelog":"","download_url":"","latest_version":"3","newer":true})"},
        OutcomeCase{"emptyBody", reply("200 OK", ""), "error: decode the update answer: unexpected end of input"},
        OutcomeCase{"cutShortBody", reply("200 OK", R"({"newer":tr)"), "error: decode the update answer: unexpected end of input"},
        OutcomeCase{"notAnObject", reply("200 OK", R"(["newer"])"), "error: decode the update answer: the answer is not a JSON object"},
        OutcomeCase{"wrongType", reply("200 OK", R"({"newer":"yes"})"),
                    "error: decode the update answer: \"newer\" is not true or false"},
        OutcomeCase{"notFoundWithoutCode", reply("404 Not Found", R"({"error":"no such product"})"),
                    "error: the update service answered 404 Not Found"},
        OutcomeCase{"serverErrorInHtml", reply("503 Service Unavailable", "<html>busy</html>"),
                    "error: the update service answered 503 Service Unavailable"},
        OutcomeCase{"forbiddenWithCodeAndMessage",
                    reply("403 Forbidden", R"({"error":"this build may not update","code":"product_blocked","server_time":"2026-12-15T10:00:00Z"})"),
                    "error: the update service refused: product_blocked (this build may not update)"},
        OutcomeCase{"codeWithoutMessage", reply("429 Too Many Requests", R"({"code":"slow_down"})"),
                    "error: the update service refused: slow_down"},
        OutcomeCase{"bodyOfExactlyTheLimit", reply("200 OK", objectOfSize(UpdateClient::kBodyLimit)),
                    R"({"changelog":")" + std::string(notesFor(UpdateClient::kBodyLimit), 'x') +
                        R"(","download_url":"","latest_version":"9","newer":true})"},
        OutcomeCase{"bodyOneByteOverTheLimit", reply("200 OK", objectOfSize(UpdateClient::kBodyLimit + 1)), kCut},
        OutcomeCase{"twoMebibyteBody", reply("200 OK", objectOfSize(2 * UpdateClient::kBodyLimit)), kCut},
        OutcomeCase{"endlessBody", endlessBody, kCut},
        OutcomeCase{"tenRedirects", redirects(10), R"({"changelog":"","download_url":"","latest_version":"1.0.1","newer":false})"},
        OutcomeCase{"elevenRedirects", redirects(11),
                    "error: GET \"$ORIGIN/api/v1/update/check?product=quorvane&version=1.0.1\": stopped after 10 redirects"},
        OutcomeCase{"redirectOffThisMachine",
                    reply("301 Moved Permanently", {}, "Location: http://192.0.2.7/api/v1/update/check\r\n"),
                    "error: GET \"$ORIGIN/api/v1/update/check?product=quorvane&version=1.0.1\": refused to follow the "
                    "redirect to \"http://192.0.2.7/api/v1/update/check\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A service that takes the request and never answers, or answers too slowly to ever finish:
// both end at the deadline (shortened here; the program's is 15 s) with an error saying so.
TEST(CheckDeadline, EndsTheWholeExchange) {
    const struct {
        const char* name;
        TestService::Answer answer;
    } cases[] = {
        {"silent", [](const ServiceRequest&, QTcpSocket&) {}},
        {"trickling", tricklingBody},
    };
    for (const auto& c : cases) {
        TestService service(c.answer);
        const UpdateClient client(QStringLiteral("quorvane"), QStringLiteral("1.0.1"), service.origin(), 600ms);
        QElapsedTimer timer;
        timer.start();
        const Result<UpdateInfo> result = checkOnOwnThread(client);
        const qint64 elapsed = timer.elapsed();
        EXPECT_EQ(outcomeText(result), "error: GET \"" + service.origin().toStdString() +
                                           "/api/v1/update/check?product=quorvane&version=1.0.1\": timed out after 600 ms")
            << c.name;
        EXPECT_GE(elapsed, 550) << c.name;
        EXPECT_LT(elapsed, 3000) << c.name;
    }
}

// A redirect to plain http off this machine is refused before anything is sent there: the
// target (this machine under one of its other addresses) never hears of the check.
TEST(CheckRedirect, OffThisMachineNothingIsSentThere) {
    QHostAddress outside;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) outside = a;
    if (outside.isNull()) GTEST_SKIP() << "this machine has no address but its loopback";
    TestService target(reply("200 OK", R"({"newer":true,"latest_version":"6.6.6"})"), QHostAddress(QHostAddress::AnyIPv4));
    const QByteArray location = "http://" + outside.toString().toLatin1() + ":" + QByteArray::number(target.port()) + "/x";
    TestService service(reply("302 Found", {}, "Location: " + location + "\r\n"));
    const UpdateClient client(QStringLiteral("quorvane"), QStringLiteral("1.0.1"), service.origin(), 5s);
    const Result<UpdateInfo> result = checkOnOwnThread(client);
    EXPECT_EQ(outcomeText(result), "error: GET \"" + service.origin().toStdString() +
                                       "/api/v1/update/check?product=quorvane&version=1.0.1\": refused to follow the redirect to \"" +
                                       location.toStdString() + "\"");
    QThread::msleep(300);
    EXPECT_TRUE(target.requests().empty());
}

TEST(CheckTransport, ARefusedConnectionIsReportedAsTheClientSaysIt) {
    QString origin;
    {
        TestService closed([](const ServiceRequest&, QTcpSocket&) {});
        origin = closed.origin();
    }  // the port is free again: nothing listens there
    const UpdateClient client(QStringLiteral("quorvane"), QStringLiteral("1.0.1"), origin, 5s);
    const Result<UpdateInfo> result = checkOnOwnThread(client);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text().toStdString(),
              "GET \"" + origin.toStdString() + "/api/v1/update/check?product=quorvane&version=1.0.1\": Connection refused");
}

TEST(CheckAddress, AnHttpServiceOffThisMachineIsNeverAsked) {
    for (const char* origin : {"http://192.0.2.7", "http://example.com:8080", "ftp://127.0.0.1"}) {
        const UpdateClient client(QStringLiteral("quorvane"), QStringLiteral("1.0.1"), QString::fromLatin1(origin));
        QElapsedTimer timer;
        timer.start();
        const Result<UpdateInfo> result = client.CheckUpdate();
        EXPECT_LT(timer.elapsed(), 100) << origin;
        ASSERT_FALSE(result.ok()) << origin;
        EXPECT_TRUE(result.error().text().startsWith(QStringLiteral("update service address \"%1\" refused: ").arg(QLatin1String(origin))))
            << result.error().text().toStdString();
    }
}

// The program's client: made with the units, asking the address QUORVANE_UPDATE_URL names
// (else the build's), within 15 s; the page's CheckUpdate reaches it and gets all four keys.
TEST(CheckOperation, IsTheProgramsClient) {
    TestService service(reply("200 OK", R"({"newer":true,"latest_version":"1.1.0"})"));
    platform::Desktop desktop = platform::nullDesktop();
    qputenv("QUORVANE_UPDATE_URL", service.origin().toUtf8());
    App app(desktop);
    qunsetenv("QUORVANE_UPDATE_URL");
    EXPECT_EQ(app.units().updateClient.deadline(), 15000ms);
    const OperationTable table = appOperations(app);
    auto it = std::find_if(table.begin(), table.end(), [](const Operation& op) { return op.name == "CheckUpdate"; });
    ASSERT_NE(it, table.end());
    EXPECT_EQ(it->arity, 0);
    std::optional<Result<Reply>> answer;
    std::unique_ptr<QThread> thread(QThread::create([&] { answer.emplace(it->invoke(QJsonArray{})); }));
    thread->start();
    thread->wait();
    ASSERT_TRUE(answer->ok()) << answer->error().text().toStdString();
    EXPECT_EQ(QJsonDocument(answer->value().toJson().toObject()).toJson(QJsonDocument::Compact).toStdString(),
              R"({"changelog":"","download_url":"","latest_version":"1.1.0","newer":true})");
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].target.toStdString(), kCheckTarget.toStdString());

    platform::Desktop other = platform::nullDesktop();
    App built(other);
    ASSERT_TRUE(built.units().updateClient.address().ok());
    EXPECT_EQ(built.units().updateClient.address()->toString().toStdString(),
              std::string(BUILD_UPDATE_SERVICE) + kCheckTarget.toStdString());
}

}  // namespace
