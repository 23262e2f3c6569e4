#pragma once
// Error texts that repeat what they were given: the input is cut to a short prefix, so a
// huge input never comes back as a huge error (nor makes the error slow to build or send).
#include <QString>

namespace quorvane {

// How many UTF-16 units of the input an error text repeats at most.
inline constexpr qsizetype kEchoMaxChars = 40;

// `input` as an error text repeats it: unchanged when short, else its first kEchoMaxChars
// units (one fewer when that would split a surrogate pair) followed by "…".
inline QString echoed(const QString& input) {
    if (input.size() <= kEchoMaxChars) return input;
    qsizetype n = kEchoMaxChars;
    if (input.at(n - 1).isHighSurrogate()) --n;
    return input.left(n) + QChar(0x2026);
}

}  // namespace quorvane
