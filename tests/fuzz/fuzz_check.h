#pragma once
// What the fuzz targets share: the input as bytes or text, and a property check that stops
// the run with the input kept when a property fails (libFuzzer saves it as a crash).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quorvane::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input read as UTF-8 (malformed sequences become U+FFFD, as Qt reads them).
inline QString textOf(const std::uint8_t* data, std::size_t size) { return QString::fromUtf8(bytesOf(data, size)); }

[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line, const QString& detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, what, qUtf8Printable(detail));
    std::abort();
}

}  // namespace quorvane::fuzz

// FUZZ_CHECK(condition, detail): `detail` (a QString) says which values broke the property.
#define FUZZ_CHECK(cond, detail) \
    do { \
        if (!(cond)) ::quorvane::fuzz::propertyFailed(#cond, __FILE__, __LINE__, (detail)); \
    } while (0)
