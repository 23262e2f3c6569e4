// What reaches the running copy from other processes: the socket link's request and answer
// lines, and the URIs of the bus link's Open. Whatever the bytes, a request read from them
// is one the program can act on (Open names absolute paths, nothing else names any), and it
// reads back the same after being written again; a refusal's text reaches the other side
// unchanged (and an error never reads as empty); a URI read as a path (one slash in front)
// names that same path when written as a URI again.
#include "fuzz_check.h"
#include "platform/instance_message.h"

using namespace quorvane;
using namespace quorvane::platform;

namespace {

QString describe(const InstanceRequest& request) {
    return QStringLiteral("kind %1, files [%2]").arg(int(request.kind)).arg(request.files.join(QStringLiteral(", ")));
}

void checkRequest(const QByteArray& bytes) {
    const Result<InstanceRequest> read = decodeInstanceRequest(bytes);
    if (!read) {
        FUZZ_CHECK(!read.error().text().isEmpty(), QString::fromUtf8(bytes.toHex()));
        return;
    }
    const InstanceRequest& request = *read;
    const QString detail = describe(request);
    FUZZ_CHECK(bytes.size() <= kMaxInstanceLineBytes, detail);
    FUZZ_CHECK((request.kind == InstanceRequest::Kind::Open) == !request.files.isEmpty(), detail);
    for (const QString& file : request.files) {
        FUZZ_CHECK(file.startsWith(QLatin1Char('/')), detail);
        FUZZ_CHECK(!file.contains(QChar(0)), detail);
    }
    const QByteArray again = encodeInstanceRequest(request);
    FUZZ_CHECK(again.endsWith('\n') && again.count('\n') == 1, detail);
    const Result<InstanceRequest> reread = decodeInstanceRequest(again);
    FUZZ_CHECK(reread.ok(), detail + QStringLiteral(": ") + (reread ? QString() : reread.error().text()));
    FUZZ_CHECK(*reread == request, detail + QStringLiteral(" came back as ") + describe(*reread));
}

void checkAnswer(const QByteArray& bytes, const QString& text) {
    const Status read = decodeInstanceAnswer(bytes);
    if (!read) FUZZ_CHECK(!read.error().text().isEmpty(), QString::fromUtf8(bytes.toHex()));
    // Any text as a refusal: one line, read back word for word.
    const QByteArray line = encodeInstanceAnswer(Error(text));
    FUZZ_CHECK(line.endsWith('\n') && line.count('\n') == 1, text);
    const Status refused = decodeInstanceAnswer(line);
    FUZZ_CHECK(!refused.ok() && !refused.error().text().isEmpty(), text);
    if (!text.isEmpty()) FUZZ_CHECK(refused.error().text() == text, text + QStringLiteral(" came back as ") + refused.error().text());
}

void checkUri(const QString& uri) {
    const Result<QStringList> paths = localPathsOfUris({uri});
    if (!paths) {
        FUZZ_CHECK(paths.error().text().startsWith(QLatin1String("not a local file")), uri);
        return;
    }
    FUZZ_CHECK(paths->size() == 1, uri);
    const QString& path = paths->first();
    FUZZ_CHECK(path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")) && !path.contains(QChar(0)),
               uri + QStringLiteral(" -> ") + path);
    const Result<QStringList> back = localPathsOfUris(urisOfLocalPaths(*paths));
    FUZZ_CHECK(back.ok() && *back == *paths, uri + QStringLiteral(" -> ") + path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkRequest(bytes);
    const QString text = fuzz::textOf(data, size);
    checkAnswer(bytes, text);
    checkUri(text);
    return 0;
}
