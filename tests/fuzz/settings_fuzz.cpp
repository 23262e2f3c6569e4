// Settings text as the page sends it or the file holds it. What parses as an object is
// written in the canonical form, which reads back as the same object and writes the same bytes
// again, holds no "<", ">" or "&", is UTF-8 and has no line break at its end.
#include "fuzz_check.h"
#include "settings/settings_json.h"

#include <QStringDecoder>

using namespace quorvane::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = quorvane::fuzz::bytesOf(data, size);
    const auto parsed = parseSettingsObject(input);
    if (!parsed.ok()) {
        FUZZ_CHECK(!parsed.error().text().isEmpty(), QString::fromUtf8(input));
        return 0;
    }
    if (!parsed->has_value()) return 0;  // null: nothing to write

    const auto encoded = encodeSettings(**parsed);
    if (!encoded.ok()) return 0;  // a number JSON cannot write back (1e400): refused, not written
    const QByteArray& text = *encoded;
    FUZZ_CHECK(!text.contains('<') && !text.contains('>') && !text.contains('&'), QString::fromUtf8(text));
    FUZZ_CHECK(!text.endsWith('\n'), QString::fromUtf8(text));
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(text);
    FUZZ_CHECK(!utf8.hasError(), QString::fromUtf8(text));

    const auto reread = parseSettingsObject(text);
    FUZZ_CHECK(reread.ok() && reread->has_value(), QString::fromUtf8(text));
    // Compared as variant maps: QJsonObject's own comparison misses equal keys when some
    // hold a lone surrogate (its key order then depends on how each key was spelled).
    FUZZ_CHECK((*reread)->toVariantMap() == (*parsed)->toVariantMap(), QString::fromUtf8(text));
    const auto rewritten = encodeSettings(**reread);
    FUZZ_CHECK(rewritten.ok() && *rewritten == text,
               QString::fromUtf8(text) + QStringLiteral("\n  became\n") + QString::fromUtf8(rewritten.ok() ? *rewritten : QByteArray()));
    return 0;
}
