// Bodies the update service answers with. A body decodes the same whether or not the read was
// cut, and no bytes after its first value change it; what decodes writes back (toJson) to a
// body that decodes to the same answer. Error answers always give a failure text.
#include "fuzz_check.h"
#include "updatecheck/update_info.h"

#include <QJsonDocument>

using namespace quorvane;

namespace {

bool same(const UpdateInfo& a, const UpdateInfo& b) {
    return a.newer == b.newer && a.latestVersion == b.latestVersion && a.changelog == b.changelog && a.downloadUrl == b.downloadUrl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    const Result<UpdateInfo> info = updatecheck::decodeUpdateInfo(body, false);
    const Result<UpdateInfo> cutInfo = updatecheck::decodeUpdateInfo(body, true);
    FUZZ_CHECK(info.ok() == cutInfo.ok(), QString::fromUtf8(body));
    if (info.ok()) {
        FUZZ_CHECK(same(*info, *cutInfo), QString::fromUtf8(body));
        const Result<UpdateInfo> longer = updatecheck::decodeUpdateInfo(body + "}]\"x", false);
        FUZZ_CHECK(longer.ok() && same(*longer, *info), QString::fromUtf8(body));
        const QByteArray written = QJsonDocument(info->toJson()).toJson(QJsonDocument::Compact);
        const Result<UpdateInfo> back = updatecheck::decodeUpdateInfo(written, false);
        FUZZ_CHECK(back.ok() && same(*back, *info), QString::fromUtf8(written));
    } else {
        FUZZ_CHECK(!info.error().text().isEmpty(), QString::fromUtf8(body));
    }

    const Error failure = updatecheck::serviceFailure(503, "Service Unavailable", body);
    FUZZ_CHECK(failure.text().startsWith(QLatin1String("the update service ")), failure.text());
    return 0;
}
