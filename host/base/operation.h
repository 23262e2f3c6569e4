#pragma once

// Typed binding of host operations to the page's JSON calls. An operation is declared once
// with its C++ signature; the arity and the JSON → argument conversion are derived from it at
// compile time, and so is the conversion of the result to JSON:
//
//   argument types   qint64 (whole number), double (number), QString (text), bool,
//                    QByteArray (binary data: a typed array or ArrayBuffer in the page, which
//                    only ever arrives out of band, see CallArg)
//   result types     void (→ null), bool, qint64 (and other integers), QString, QJsonValue,
//                    a record (a type with `QJsonObject toJson() const`),
//                    std::optional<record> (→ object or null), std::vector/QList<record>
//                    (→ array), and Result<any of those> for operations that can fail.
//
// Arguments that do not convert reject the call with a clear text before the operation runs.

#include "base/reply.h"
#include "base/result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane {

// One argument of a call as it reaches the operation: a JSON value from the channel, or bytes
// the page sent out of band (binary data, or a long text as UTF-8, turned into a QString
// only on the operation's own thread).
class CallArg {
public:
    enum class Kind { Json, Bytes, Utf8Text };

    CallArg(QJsonValue json = {}) : json_(std::move(json)) {}  // NOLINT: implicit by design
    static CallArg bytes(QByteArray b) { return CallArg(Kind::Bytes, std::move(b)); }
    static CallArg utf8Text(QByteArray b) { return CallArg(Kind::Utf8Text, std::move(b)); }

    Kind kind() const { return kind_; }
    const QJsonValue& json() const { return json_; }
    const QByteArray& data() const { return data_; }

private:
    CallArg(Kind kind, QByteArray data) : kind_(kind), data_(std::move(data)) {}
    Kind kind_ = Kind::Json;
    QJsonValue json_;
    QByteArray data_;
};

// A call's arguments. Built from the channel's JSON array as it is, or argument by argument.
class CallArgs {
public:
    CallArgs() = default;
    CallArgs(const QJsonArray& json) {  // NOLINT: implicit by design
        args_.reserve(json.size());
        for (const QJsonValue& v : json) args_.emplace_back(v);
    }
    CallArgs(std::initializer_list<CallArg> args) : args_(args) {}

    qsizetype size() const { return qsizetype(args_.size()); }
    // The argument at `i`; missing ones read as undefined JSON.
    const CallArg& at(qsizetype i) const {
        static const CallArg missing{QJsonValue(QJsonValue::Undefined)};
        return i >= 0 && i < size() ? args_[std::size_t(i)] : missing;
    }
    void append(CallArg arg) { args_.push_back(std::move(arg)); }

private:
    std::vector<CallArg> args_;
};

struct Operation {
    QString name;
    int arity = 0;
    // True when a call may wait on something outside the host's own work: a dialog, the
    // network, the GUI thread, another thread's answer, a sleep. Such calls run apart from
    // the quick ones, so however many of them wait, a quick call never queues behind them.
    bool mayWait = false;
    // Converts the arguments, runs the operation, converts its result. Thread-safe as far
    // as the operation itself is.
    std::function<Result<Reply>(const CallArgs& args)> invoke;
};

using OperationTable = std::vector<Operation>;

namespace op_detail {

QString describeJson(const QJsonValue& v);
QString describeArg(const CallArg& a);

template <typename T>
struct Arg;

template <>
struct Arg<qint64> {
    static constexpr const char* kind = "a whole number";
    static std::optional<qint64> from(const CallArg& a) {
        const QJsonValue& v = a.json();
        if (a.kind() != CallArg::Kind::Json || !v.isDouble()) return std::nullopt;
        const double d = v.toDouble();
        // Integral and inside the range a double holds exactly enough to round-trip.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
};

template <>
struct Arg<double> {
    static constexpr const char* kind = "a number";
    static std::optional<double> from(const CallArg& a) {
        if (a.kind() != CallArg::Kind::Json || !a.json().isDouble()) return std::nullopt;
        return a.json().toDouble();
    }
};

template <>
struct Arg<QString> {
    static constexpr const char* kind = "text";
    static std::optional<QString> from(const CallArg& a) {
        if (a.kind() == CallArg::Kind::Utf8Text) return QString::fromUtf8(a.data());
        if (a.kind() != CallArg::Kind::Json || !a.json().isString()) return std::nullopt;
        return a.json().toString();
    }
};

template <>
struct Arg<bool> {
    static constexpr const char* kind = "true or false";
    static std::optional<bool> from(const CallArg& a) {
        if (a.kind() != CallArg::Kind::Json || !a.json().isBool()) return std::nullopt;
        return a.json().toBool();
    }
};

template <>
struct Arg<QByteArray> {
    static constexpr const char* kind = "binary data";
    static std::optional<QByteArray> from(const CallArg& a) {
        if (a.kind() != CallArg::Kind::Bytes) return std::nullopt;
        return a.data();
    }
};

template <typename T>
concept Record = requires(const T& t) {
    { t.toJson() } -> std::convertible_to<QJsonObject>;
};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {
    using Value = T;
};

template <typename T>
QJsonValue toJson(const T& v);

template <typename T>
QJsonValue listToJson(const T& list) {
    QJsonArray out;
    for (const auto& item : list) out.append(toJson(item));
    return out;
}

template <typename T>
QJsonValue toJson(const T& v) {
    if constexpr (std::is_same_v<T, QJsonValue>) {
        return v;
    } else if constexpr (std::is_same_v<T, QJsonObject> || std::is_same_v<T, QJsonArray>) {
        return QJsonValue(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        return QJsonValue(v);
    } else if constexpr (std::is_integral_v<T>) {
        return QJsonValue(static_cast<qint64>(v));
    } else if constexpr (std::is_same_v<T, QString>) {
        return QJsonValue(v);
    } else if constexpr (Record<T>) {
        return QJsonValue(QJsonObject(v.toJson()));
    } else if constexpr (requires { typename T::value_type; v.has_value(); }) {
        return v.has_value() ? toJson(*v) : QJsonValue(QJsonValue::Null);
    } else if constexpr (requires { typename T::value_type; v.begin(); v.end(); }) {
        return listToJson(v);
    } else {
        static_assert(sizeof(T) == 0, "this result type does not cross the bridge");
    }
}

// Texts at the top level stay texts (see Reply); everything else becomes JSON.
template <typename T>
Reply toReply(T&& v) {
    if constexpr (std::is_same_v<std::decay_t<T>, QString>) {
        return Reply::text(std::forward<T>(v));
    } else {
        return toJson(v);
    }
}

template <typename R>
Result<Reply> resultToReply(R&& r) {
    using D = std::decay_t<R>;
    if constexpr (IsResult<D>::value) {
        if (!r.ok()) return r.error();
        if constexpr (std::is_void_v<typename IsResult<D>::Value>) {
            return Reply(QJsonValue(QJsonValue::Null));
        } else {
            return toReply(std::move(r).value());
        }
    } else {
        return toReply(std::forward<R>(r));
    }
}

inline Error badArguments(const QString& name, const QString& cause) {
    return Error::wrap(QStringLiteral("bad arguments for ") + name, cause);
}

template <typename R, typename... A, typename F, std::size_t... I>
Result<Reply> invokeWith(const QString& name, F& call, [[maybe_unused]] const CallArgs& args,
                              std::index_sequence<I...>) {
    std::tuple<std::optional<A>...> converted{Arg<A>::from(args.at(static_cast<qsizetype>(I)))...};
    QString problem;
    auto check = [&](bool ok, std::size_t index, const char* kind) {
        if (!ok && problem.isEmpty())
            problem = QStringLiteral("argument %1 must be %2, got %3")
                          .arg(index + 1)
                          .arg(QLatin1String(kind))
                          .arg(describeArg(args.at(static_cast<qsizetype>(index))));
    };
    (check(std::get<I>(converted).has_value(), I, Arg<A>::kind), ...);
    (void)check;
    if (!problem.isEmpty()) return badArguments(name, problem);

    if constexpr (std::is_void_v<R>) {
        call(std::move(*std::get<I>(converted))...);
        return Reply(QJsonValue(QJsonValue::Null));
    } else {
        return resultToReply(call(std::move(*std::get<I>(converted))...));
    }
}

template <typename R, typename... A, typename F>
Operation make(QString name, F call) {
    static_assert((... && (std::is_same_v<A, qint64> || std::is_same_v<A, double> || std::is_same_v<A, QString> ||
                           std::is_same_v<A, bool> || std::is_same_v<A, QByteArray>)),
                  "operation arguments are qint64, double, QString, bool or QByteArray");
    Operation op;
    op.name = name;
    op.arity = static_cast<int>(sizeof...(A));
    op.invoke = [name, call](const CallArgs& args) mutable -> Result<Reply> {
        if (args.size() != static_cast<qsizetype>(sizeof...(A)))
            return badArguments(name, QStringLiteral("expected %1 argument%2, got %3")
                                          .arg(sizeof...(A))
                                          .arg(sizeof...(A) == 1 ? "" : "s")
                                          .arg(args.size()));
        return invokeWith<R, A...>(name, call, args, std::index_sequence_for<A...>{});
    };
    return op;
}

template <typename F>
struct CallableSignature : CallableSignature<decltype(&F::operator())> {};
template <typename C, typename R, typename... A>
struct CallableSignature<R (C::*)(A...) const> {
    template <typename F>
    static Operation bind(QString name, F f) {
        return make<R, std::decay_t<A>...>(std::move(name), std::move(f));
    }
};
template <typename C, typename R, typename... A>
struct CallableSignature<R (C::*)(A...)> : CallableSignature<R (C::*)(A...) const> {};

}  // namespace op_detail

// An operation that calls `method` on `object`: operation("CaptureMonitor", app, &App::CaptureMonitor).
template <typename Obj, typename R, typename... A>
Operation operation(QString name, Obj& object, R (Obj::*method)(A...)) {
    return op_detail::make<R, std::decay_t<A>...>(
        std::move(name), [&object, method](std::decay_t<A>... a) -> R {
            return (object.*method)(std::move(a)...);
        });
}
template <typename Obj, typename R, typename... A>
Operation operation(QString name, Obj& object, R (Obj::*method)(A...) const) {
    return op_detail::make<R, std::decay_t<A>...>(
        std::move(name), [&object, method](std::decay_t<A>... a) -> R {
            return (object.*method)(std::move(a)...);
        });
}
// An operation from a lambda or function object (its parameter list gives the arguments).
template <typename F>
Operation operation(QString name, F f) {
    return op_detail::CallableSignature<std::decay_t<F>>::bind(std::move(name), std::move(f));
}

// The same operation marked as one that may wait: waiting(operation("ChooseSaveFile", ...)).
inline Operation waiting(Operation op) {
    op.mayWait = true;
    return op;
}

}  // namespace quorvane
