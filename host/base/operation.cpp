/*
 * Words the "got ..." part of the error for an argument that did not convert, naming the kind
 * received and leaving out the contents of texts, lists and binary data.
 */
#include "base/operation.h"

namespace quorvane::op_detail {

QString describeJson(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true or false");
    // The value is shown because a number can still fail as a whole number: 1.5 gives "got the
    // number 1.5".
    case QJsonValue::Double: return QStringLiteral("the number %1").arg(v.toDouble());
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    // Undefined, which CallArgs::at returns for a missing index, ends as "nothing", distinct from
    // null.
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

QString describeArg(const CallArg& a) {
    switch (a.kind()) {
    case CallArg::Kind::Json: return describeJson(a.json());
    case CallArg::Kind::Bytes: return QStringLiteral("binary data");
    case CallArg::Kind::Utf8Text: return QStringLiteral("text");
    }
    return QStringLiteral("nothing");
}

}  // namespace quorvane::op_detail
