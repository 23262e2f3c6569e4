#pragma once

#include <QJsonValue>
#include <QString>

#include <utility>

namespace quorvane {

// What an operation hands back: a JSON value, or a text kept as the QString the operation made.
// Texts stay out of JSON until something needs them as JSON, so that a long one (a picture as
// base64, say) can leave the host without being copied into and out of a JSON value.
class Reply {
public:
    Reply() = default;
    Reply(QJsonValue json) : json_(std::move(json)) {}  // NOLINT: implicit by design

    static Reply text(QString text) {
        Reply r;
        r.text_ = std::move(text);
        r.isText_ = true;
        return r;
    }

    bool isText() const { return isText_; }
    /// The text of a text reply.
    const QString& text() const { return text_; }
    /// The reply as JSON; a text becomes a JSON string.
    QJsonValue toJson() const { return isText_ ? QJsonValue(text_) : json_; }

private:
    QJsonValue json_;
    QString text_;
    bool isText_ = false;
};

}  // namespace quorvane
