// Base64 text the page sends (pictures to save or copy). Strict decoding accepts exactly what
// the encoder writes: a decoded text encodes back to the same text, a refusal names an offset
// inside the text (or its end), and any bytes encode to text that decodes to those bytes.
#include "fuzz_check.h"
#include "image/base64.h"

#include <string>

using namespace quorvane::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Base64Decoded decoded = base64DecodeStrict(text);
    if (decoded.ok()) {
        FUZZ_CHECK(base64Encode(decoded.bytes) == text, QString::fromLatin1(text.data(), qsizetype(size)));
    } else {
        const std::string prefix = "illegal base64 data at input byte ";
        FUZZ_CHECK(decoded.error.starts_with(prefix) && decoded.bytes.empty(), QString::fromStdString(decoded.error));
        const std::size_t offset = std::stoul(decoded.error.substr(prefix.size()));
        FUZZ_CHECK(offset <= size, QString::fromStdString(decoded.error));
    }

    const std::string encoded = base64Encode({data, size});
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4, QString::fromStdString(encoded));
    const Base64Decoded back = base64DecodeStrict(encoded);
    FUZZ_CHECK(back.ok() && back.bytes == std::vector<std::uint8_t>(data, data + size), QString::fromStdString(encoded));
    return 0;
}
