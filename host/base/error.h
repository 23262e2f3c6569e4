#pragma once

#include <QString>

#include <cstring>
#include <memory>
#include <utility>

namespace quorvane {

// An operation's failure. The text names what failed, then ": " and the cause's text; the
// cause stays attached so callers can look past the outer wording (e.g. to tell a refused
// key grab from a bad key name) without parsing text.
class Error {
public:
    Error() = default;
    explicit Error(QString text) : text_(std::move(text)) {}

    // "what: <cause's text>", keeping the cause.
    static Error wrap(const QString& what, const Error& cause) {
        Error e(what + QStringLiteral(": ") + cause.text());
        e.cause_ = std::make_shared<const Error>(cause);
        return e;
    }
    // Same, for a cause that only exists as text (an OS message, a Qt error string).
    static Error wrap(const QString& what, const QString& causeText) {
        return wrap(what, Error(causeText));
    }

    const QString& text() const { return text_; }
    // The directly wrapped error, or nullptr for a leaf.
    const Error* cause() const { return cause_.get(); }
    // The innermost error of the chain (the error itself for a leaf).
    const Error& root() const { return cause_ ? cause_->root() : *this; }

private:
    QString text_;
    std::shared_ptr<const Error> cause_;
};

// The system's text for an errno value, as an error of its own (to be wrapped by the caller).
inline Error systemError(int code) { return Error(QString::fromLocal8Bit(std::strerror(code))); }

}  // namespace quorvane
