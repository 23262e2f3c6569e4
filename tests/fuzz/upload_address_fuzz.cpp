// The address a WebSocket opening on the upload endpoint names, as Qt hands it over after
// reading the request line (the request target under the endpoint's host). Whatever the
// target, a token comes out only when the path is exactly the prefix and 32 lowercase hex
// digits, with nothing after it.
#include "fuzz_check.h"
#include "bridge/upload_server.h"

#include <QUrl>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray target = fuzz::bytesOf(data, size);
    const QByteArray prefix = UploadRules{}.pathPrefix;
    for (const QUrl& url : {QUrl::fromEncoded("ws://127.0.0.1:41234" + target), QUrl(QString::fromLatin1(target))}) {
        const QByteArray token = uploadTokenOf(url, prefix);
        if (token.isEmpty()) continue;
        const QString detail = QString::fromLatin1(url.toEncoded());
        FUZZ_CHECK(isTokenShaped(token), detail);
        FUZZ_CHECK(url.path(QUrl::FullyEncoded).toLatin1() == prefix + token, detail);
        FUZZ_CHECK(!url.hasQuery() && !url.hasFragment(), detail);
    }
    return 0;
}
