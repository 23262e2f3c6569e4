#pragma once

// Typed binding of host operations to the page's JSON calls. An operation is declared once
// with its C++ signature; the arity and the JSON → argument conversion are derived from it at
// compile time, and so is the conversion of the result to JSON:
//
//   argument types   qint64 (whole number), QString (text), bool
//   result types     void (→ null), bool, qint64 (and other integers), QString, QJsonValue,
//                    a record (a type with `QJsonObject toJson() const`),
//                    std::optional<record> (→ object or null), std::vector/QList<record>
//                    (→ array), and Result<any of those> for operations that can fail.
//
// Arguments that do not convert reject the call with a clear text before the operation runs.

#include "base/reply.h"
#include "base/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane {

struct Operation {
    QString name;
    int arity = 0;
    // Converts the arguments, runs the operation, converts its result. Thread-safe as far
    // as the operation itself is.
    std::function<Result<Reply>(const QJsonArray& args)> invoke;
};

using OperationTable = std::vector<Operation>;

namespace op_detail {

QString describeJson(const QJsonValue& v);

template <typename T>
struct Arg;

template <>
struct Arg<qint64> {
    static constexpr const char* kind = "a whole number";
    static std::optional<qint64> from(const QJsonValue& v) {
        if (!v.isDouble()) return std::nullopt;
        const double d = v.toDouble();
        // Integral and inside the range a double holds exactly enough to round-trip.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
};

template <>
struct Arg<QString> {
    static constexpr const char* kind = "text";
    static std::optional<QString> from(const QJsonValue& v) {
        if (!v.isString()) return std::nullopt;
        return v.toString();
    }
};

template <>
struct Arg<bool> {
    static constexpr const char* kind = "true or false";
    static std::optional<bool> from(const QJsonValue& v) {
        if (!v.isBool()) return std::nullopt;
        return v.toBool();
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
Result<Reply> invokeWith(const QString& name, F& call, [[maybe_unused]] const QJsonArray& args,
                              std::index_sequence<I...>) {
    std::tuple<std::optional<A>...> converted{Arg<A>::from(args.at(static_cast<qsizetype>(I)))...};
    QString problem;
    auto check = [&](bool ok, std::size_t index, const char* kind) {
        if (!ok && problem.isEmpty())
            problem = QStringLiteral("argument %1 must be %2, got %3")
                          .arg(index + 1)
                          .arg(QLatin1String(kind))
                          .arg(describeJson(args.at(static_cast<qsizetype>(index))));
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
    static_assert((... && (std::is_same_v<A, qint64> || std::is_same_v<A, QString> ||
                           std::is_same_v<A, bool>)),
                  "operation arguments are qint64, QString or bool");
    Operation op;
    op.name = name;
    op.arity = static_cast<int>(sizeof...(A));
    op.invoke = [name, call](const QJsonArray& args) mutable -> Result<Reply> {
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

}  // namespace quorvane
