// The lines the socket link sends and the URIs of the bus link's Open, read as the running
// copy reads them: what comes back out, and what is refused and why.
#include "platform/instance_message.h"
#include "platform/instance_request_print.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvane;
using namespace quorvane::platform;
using Kind = InstanceRequest::Kind;

namespace {

const QString kCyrillic = QStringLiteral("/home/u/Снимки экрана/кадр 1.png");

// ---- requests ----

class RequestLines : public ::testing::TestWithParam<InstanceRequest> {};

TEST_P(RequestLines, ComeBackAsTheyWentAsOneLine) {
    // The encoder and the reader are checked against each other, so no member order or spacing of
    // the JSON is fixed here.
    const QByteArray line = encodeInstanceRequest(GetParam());
    EXPECT_TRUE(line.endsWith('\n'));
    // The line end separates messages, so one inside a file name has to be escaped. The name with
    // a line break in the list below would otherwise give a count of 2.
    EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
    const Result<InstanceRequest> read = decodeInstanceRequest(line);
    ASSERT_TRUE(read.ok()) << read.error().text().toStdString();
    EXPECT_EQ(*read, GetParam());
    // The reader also takes the line without its end.
    const Result<InstanceRequest> unended = decodeInstanceRequest(QByteArrayView(line).chopped(1));
    ASSERT_TRUE(unended.ok());
    EXPECT_EQ(*unended, GetParam());
}

// The emoji lies outside the 16-bit range, so a QString holds it as a surrogate pair. The pair
// must come back whole, unlike the lone half that is refused further down.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RequestLines,
    ::testing::Values(InstanceRequest{Kind::Activate, {}}, InstanceRequest{Kind::Capture, {}},
                      InstanceRequest{Kind::Open, {QStringLiteral("/tmp/a.png")}},
                      // A name may hold anything but '/' and NUL, a line end and quotes included.
                      InstanceRequest{Kind::Open,
                                      {kCyrillic, QStringLiteral("/tmp/two\nlines \"quoted\" back\\slash.png"),
                                       QStringLiteral("/tmp/tab\tand emoji \U0001F4F7.png")}}));

// One line the reader must refuse. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct Refusal {
    const char* name;
    QByteArray line;
    const char* reason;  // found in the error's text
};
// GoogleTest finds this by the argument's type; without it a failure would show the struct as raw
// bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedRequests : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRequests, SayWhy) {
    const Result<InstanceRequest> read = decodeInstanceRequest(GetParam().line);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().text().contains(QLatin1String(GetParam().reason))) << read.error().text().toStdString();
}

// The two-line case joins two requests that would each be accepted alone. In the last two the path
// does start with a slash, so its content is what is refused: the NUL and the half surrogate pair
// travel as JSON escapes, plain characters in the line, and appear only once it is decoded.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedRequests,
    ::testing::Values(
        Refusal{"empty", "", "not JSON"}, Refusal{"notJson", "activate\n", "not JSON"},
        Refusal{"array", "[\"activate\"]\n", "not a JSON object"},
        Refusal{"twoLines", "{\"request\":\"activate\"}\n{\"request\":\"capture\"}\n", "more than one line"},
        Refusal{"noRequest", "{}\n", "no request named"}, Refusal{"requestNotText", "{\"request\":1}\n", "no request named"},
        Refusal{"unknownRequest", "{\"request\":\"paint\"}\n", "unknown request \"paint\""},
        Refusal{"caseMatters", "{\"request\":\"Activate\"}\n", "unknown request"},
        Refusal{"unknownMember", "{\"request\":\"activate\",\"screen\":2}\n", "unknown member \"screen\""},
        Refusal{"filesForCapture", "{\"request\":\"capture\",\"files\":[\"/a\"]}\n", "files belong to open only"},
        Refusal{"openWithoutFiles", "{\"request\":\"open\"}\n", "open names no files"},
        Refusal{"openEmptyList", "{\"request\":\"open\",\"files\":[]}\n", "open names no files"},
        Refusal{"filesNotList", "{\"request\":\"open\",\"files\":\"/a\"}\n", "files is not a list"},
        Refusal{"fileNotText", "{\"request\":\"open\",\"files\":[\"/a\",7]}\n", "a file is not text"},
        Refusal{"relativePath", "{\"request\":\"open\",\"files\":[\"a.png\"]}\n", "not an absolute path: \"a.png\""},
        Refusal{"nulInPath", "{\"request\":\"open\",\"files\":[\"/a\\u0000.png\"]}\n", "not an absolute path"},
        Refusal{"loneSurrogate", "{\"request\":\"open\",\"files\":[\"/a\\ud800.png\"]}\n", "not an absolute path"}),
    [](const auto& info) { return std::string(info.param.name); });

// An Open line of exactly `size` bytes, its '\n' included.
QByteArray openLineOfSize(qsizetype size) {
    // The frame is everything but the filler: the JSON round the path, the path's slash and the
    // line end. Each 'x' is one byte and needs no escape, so size - frame of them fill the line
    // exactly: a frame of 33 bytes and a size of 100 take 67. The size must not be below the
    // frame.
    const qsizetype frame = encodeInstanceRequest({Kind::Open, {QStringLiteral("/")}}).size();
    return encodeInstanceRequest({Kind::Open, {QStringLiteral("/") + QString(size - frame, QLatin1Char('x'))}});
}

TEST(RequestLineBound, TakesTheLongestAllowedLineAndNotAByteMore) {
    const QByteArray longest = openLineOfSize(kMaxInstanceLineBytes);
    // Checks the helper first: with a line of another length, the answer below would say nothing
    // about the bound.
    ASSERT_EQ(longest.size(), kMaxInstanceLineBytes);
    EXPECT_TRUE(decodeInstanceRequest(longest).ok());

    const QByteArray tooLong = openLineOfSize(kMaxInstanceLineBytes + 1);
    // The encoder writes the overlong line in full; the refusal comes from the reader.
    ASSERT_EQ(tooLong.size(), kMaxInstanceLineBytes + 1);
    const Result<InstanceRequest> read = decodeInstanceRequest(tooLong);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().text().contains(QLatin1String("longer than"))) << read.error().text().toStdString();
}

// ---- answers ----

TEST(AnswerLines, TakenAndRefusedComeBackWithTheReason) {
    EXPECT_TRUE(decodeInstanceAnswer(encodeInstanceAnswer(Status())).ok());
    // Quotes, a line break and letters outside ASCII: the reason must survive the escaping, and
    // the message must still be one line.
    const QString why = QStringLiteral("unknown request \"paint\" — «нет»\n\"quoted\"");
    const QByteArray line = encodeInstanceAnswer(Error(why));
    EXPECT_EQ(line.count('\n'), 1);
    const Status read = decodeInstanceAnswer(line);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text(), why);

    // A refusal without a reason still reads as one.
    const Status bare = decodeInstanceAnswer("{\"refused\":\"\"}\n");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error().text(), QStringLiteral("refused, giving no reason"));
}

TEST(AnswerLines, AnythingElseIsUnreadable) {
    // Neither a yes nor a refusal may be read out of these. "taken" counts only as the JSON value
    // true, so false and the text "true" are unreadable, and so is an answer that holds both
    // members.
    for (const QByteArray& line : {QByteArray(""), QByteArray("ok\n"), QByteArray("{}\n"), QByteArray("{\"taken\":false}\n"),
                                  QByteArray("{\"taken\":\"true\"}\n"), QByteArray("{\"taken\":true,\"refused\":\"x\"}\n"),
                                  QByteArray("{\"refused\":3}\n"), QByteArray("[true]\n")}) {
        const Status read = decodeInstanceAnswer(line);
        ASSERT_FALSE(read.ok()) << line.toStdString();
        // The fixed beginning tells an answer that could not be read from a refusal, whose text is
        // the other side's own reason.
        EXPECT_TRUE(read.error().text().startsWith(QLatin1String("unreadable answer"))) << line.toStdString();
    }
}

// ---- Open's URIs ----

struct UriCase {
    const char* name;
    QString uri;
    QString path;  // empty: refused
};
void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }

class OpenUris : public ::testing::TestWithParam<UriCase> {};

TEST_P(OpenUris, AreLocalPathsOrRefusedByName) {
    // The good URI in front shows that one bad URI refuses the whole list, and that the error
    // names the bad one rather than the first.
    const Result<QStringList> paths = localPathsOfUris({QStringLiteral("file:///tmp/first.png"), GetParam().uri});
    if (GetParam().path.isEmpty()) {
        ASSERT_FALSE(paths.ok());
        // The message names the URI that is not a local file (the first one is).
        EXPECT_TRUE(paths.error().text().contains(GetParam().uri.left(40))) << paths.error().text().toStdString();
        EXPECT_FALSE(paths.error().text().contains(QLatin1String("first.png")));
        return;
    }
    ASSERT_TRUE(paths.ok()) << paths.error().text().toStdString();
    // The paths keep the order of the URIs. The extra parentheses stop the comma in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(*paths, (QStringList{QStringLiteral("/tmp/first.png"), GetParam().path}));
}

// Percent codes are decoded once: %20, %23 and %25 give a space, '#' and '%'. Unescaped, '?' and
// '#' start a query or a fragment, and such a URI is refused rather than cut short to /tmp/a.png.
// An empty host and localhost mean this machine; "server" is another one.
INSTANTIATE_TEST_SUITE_P(
    Uris, OpenUris,
    ::testing::Values(
        UriCase{"plain", QStringLiteral("file:///home/u/a.png"), QStringLiteral("/home/u/a.png")},
        UriCase{"encoded", QStringLiteral("file:///tmp/a%20b%23%25.png"), QStringLiteral("/tmp/a b#%.png")},
        UriCase{"cyrillic", QStringLiteral("file:///tmp/%D0%BA%D0%B0%D0%B4%D1%80.png"), QStringLiteral("/tmp/кадр.png")},
        UriCase{"localhost", QStringLiteral("file://localhost/tmp/a.png"), QStringLiteral("/tmp/a.png")},
        // An empty host, then a path the system reads as /tmp/a.png.
        UriCase{"slashesAfterHost", QStringLiteral("file:////tmp/a.png"), QStringLiteral("/tmp/a.png")},
        UriCase{"emptyPortThenSlashes", QStringLiteral("file://://tmp/a.png"), QStringLiteral("/tmp/a.png")},
        UriCase{"web", QStringLiteral("https://example.org/a.png"), {}},
        UriCase{"otherHost", QStringLiteral("file://server/share/a.png"), {}},
        UriCase{"relative", QStringLiteral("a.png"), {}}, UriCase{"fileRelative", QStringLiteral("file:a.png"), {}},
        UriCase{"empty", QString(), {}}, UriCase{"query", QStringLiteral("file:///tmp/a.png?size=2"), {}},
        UriCase{"fragment", QStringLiteral("file:///tmp/a.png#page"), {}},
        UriCase{"nul", QStringLiteral("file:///tmp/a%00.png"), {}},
        UriCase{"userAndPort", QStringLiteral("file://me@localhost:21/tmp/a.png"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenUris, PathsMakeTheWayThereAndBack) {
    // Each path holds something a URI cannot carry as it is. In the last one the '%' must go out
    // as %25, giving %2541, or reading it back would turn %41 into 'A'.
    const QStringList paths = {kCyrillic, QStringLiteral("/tmp/50% off #1?.png"), QStringLiteral("/tmp/new\nline.png"),
                               QStringLiteral("/tmp/%41 is not A.png")};
    const QStringList uris = urisOfLocalPaths(paths);
    for (const QString& uri : uris) {
        EXPECT_TRUE(uri.startsWith(QLatin1String("file:///"))) << uri.toStdString();
        // Sent as file managers send them: nothing but ASCII, nothing that ends the URI early.
        for (const QChar c : uri) EXPECT_TRUE(c.unicode() > 0x20 && c.unicode() < 0x7f) << uri.toStdString();
        EXPECT_FALSE(uri.contains(QLatin1Char('#')) || uri.contains(QLatin1Char('?'))) << uri.toStdString();
    }
    const Result<QStringList> back = localPathsOfUris(uris);
    ASSERT_TRUE(back.ok()) << back.error().text().toStdString();
    EXPECT_EQ(*back, paths);

    // Leading slashes count as one, as the system reads them; as "file://tmp/..." the first
    // folder would become a host.
    EXPECT_EQ(urisOfLocalPaths({QStringLiteral("//tmp/twice.png")}), QStringList{QStringLiteral("file:///tmp/twice.png")});
}

}  // namespace
