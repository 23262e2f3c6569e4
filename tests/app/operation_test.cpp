/*
 * Exercises the layer that turns C++ callables into operations taking a JSON array and returning
 * JSON or an error. A table drives the conversions: each case parses its argument text, invokes
 * the operation and compares the result, or the error text, as a string. Two further tests cover
 * member functions bound to an object, with arity taken from the signature, and errors that wrap a
 * cause.
 */
#include "base/operation.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quorvane;

namespace {

// Stands in for a record type; its toJson supplies the object expected in the results. Qt writes
// object keys in sorted order, which is why the expected texts put file before size.
struct Shot {
    QString file;
    qint64 size = 0;
    QJsonObject toJson() const { return {{"file", file}, {"size", size}}; }
};

QString json(const QJsonValue& v) {
    if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Wrap scalars so their JSON form can be compared as text.
    QString s = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    // Cuts off the wrapper's brackets: the text ab! becomes ["ab!"], seven characters, and the
    // five from index 1 keep its quotes.
    return s.mid(1, s.size() - 2);
}

// Text that does not parse gives an empty array rather than an error, so a typo in a case would
// look like a call without arguments.
QJsonArray args(const char* text) { return QJsonDocument::fromJson(text).array(); }

struct Case {
    const char* label;
    Operation op;
    const char* args;
    const char* want;  // JSON of the result, or the error text
    bool fails;
};

}  // namespace

// Every result shape the page relies on, and the arguments that must be refused before the
// operation runs.
TEST(OperationTable, ConvertsArgumentsAndResults) {
    // Grows only through counted, so the check that a refused call ran nothing has force just for
    // the cases built on it.
    int ran = 0;
    auto counted = [&ran](qint64 n) { ++ran; return n * 2; };
    const std::vector<Case> cases = {
        {"text", operation("T", [](QString s) { return s + "!"; }), R"(["ab"])", R"("ab!")", false},
        {"whole number", operation("N", counted), "[21]", "42", false},
        {"negative whole number", operation("N", counted), "[-3]", "-6", false},
        {"boolean", operation("B", [](bool b) { return !b; }), "[false]", "true", false},
        {"no result", operation("V", [] {}), "[]", "null", false},
        {"record", operation("R", [] { return Shot{"a.png", 7}; }), "[]", R"({"file":"a.png","size":7})", false},
        {"optional record, present", operation("O", [] { return std::optional<Shot>(Shot{"b", 1}); }), "[]", R"({"file":"b","size":1})", false},
        {"optional record, absent", operation("O", [] { return std::optional<Shot>(); }), "[]", "null", false},
        {"list of records", operation("L", [] { return std::vector<Shot>{{"a", 1}, {"b", 2}}; }), "[]", R"([{"file":"a","size":1},{"file":"b","size":2}])", false},
        {"empty list", operation("L", [] { return std::vector<Shot>{}; }), "[]", "[]", false},
        {"two arguments", operation("Two", [](QString a, qint64 b) { return a.repeated(int(b)); }), R"(["xy",3])", R"("xyxyxy")", false},
        {"success of a fallible op", operation("F", []() -> Result<QString> { return QString("ok"); }), "[]", R"("ok")", false},
        {"void success of a fallible op", operation("S", []() -> Status { return {}; }), "[]", "null", false},
        {"failure keeps the text", operation("F", []() -> Result<QString> { return Error::wrap("write file failed", "disk full"); }), "[]", "write file failed: disk full", true},
        {"void failure", operation("S", []() -> Status { return Error("nope"); }), "[]", "nope", true},
        {"missing argument", operation("N", counted), "[]", "bad arguments for N: expected 1 argument, got 0", true},
        {"extra argument", operation("V", [] {}), "[1]", "bad arguments for V: expected 0 arguments, got 1", true},
        {"text for a number", operation("N", counted), R"(["3"])", "bad arguments for N: argument 1 must be a whole number, got text", true},
        {"fraction for a number", operation("N", counted), "[1.5]", "bad arguments for N: argument 1 must be a whole number, got the number 1.5", true},
        {"number too large to be exact", operation("N", counted), "[1e300]", "bad arguments for N: argument 1 must be a whole number, got the number 1e+300", true},
        {"null for text", operation("T", [](QString s) { return s; }), "[null]", "bad arguments for T: argument 1 must be text, got null", true},
        {"number for a boolean", operation("B", [](bool b) { return b; }), "[1]", "bad arguments for B: argument 1 must be true or false, got the number 1", true},
        {"second argument wrong", operation("Two", [](QString a, qint64) { return a; }), R"(["a","b"])", "bad arguments for Two: argument 2 must be a whole number, got text", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The count carries over between cases: 21 and -3 leave it at 2, and the refused calls
        // after them must keep it there.
        const int before = ran;
        auto r = c.op.invoke(args(c.args));
        // Must stop here on a mismatch, because the branches below read the error or the value
        // without asking again which one exists.
        ASSERT_EQ(r.ok(), !c.fails) << (r.ok() ? json(r.value().toJson()) : r.error().text()).toStdString();
        if (c.fails) {
            EXPECT_EQ(r.error().text().toStdString(), c.want);
            EXPECT_EQ(ran, before) << "a refused call must not run the operation";
        } else {
            EXPECT_EQ(json(r.value().toJson()).toStdString(), c.want);
        }
    }
}

TEST(OperationTable, ArityComesFromTheSignature) {
    struct Obj {
        qint64 n = 0;
        qint64 add(qint64 a, qint64 b) { return n += a + b; }
        bool flag() const { return n > 0; }
    } obj;
    // The object is bound by reference, as the check on obj.n shows, so obj has to outlive both
    // operations.
    auto add = operation("Add", obj, &Obj::add);
    auto flag = operation("Flag", obj, &Obj::flag);
    EXPECT_EQ(add.arity, 2);
    EXPECT_EQ(flag.arity, 0);
    ASSERT_TRUE(add.invoke(args("[2,3]")).ok());
    EXPECT_EQ(obj.n, 5) << "member operations act on the bound object";
    // Depends on the add before it: n is 5 by now, so n > 0 gives true; on a fresh object it would
    // be false.
    EXPECT_EQ(flag.invoke(args("[]")).value().toJson(), QJsonValue(true));
}

TEST(ErrorChain, TextNamesWhatFailedAndKeepsTheCause) {
    Error leaf("permission denied");
    Error mid = Error::wrap("open file failed", leaf);
    Error top = Error::wrap("save image failed", mid);
    EXPECT_EQ(top.text(), "save image failed: open file failed: permission denied");
    ASSERT_NE(top.cause(), nullptr);
    EXPECT_EQ(top.cause()->text(), mid.text());
    // root follows the causes to the innermost error, two steps down here.
    EXPECT_EQ(top.root().text(), "permission denied");
    EXPECT_EQ(leaf.cause(), nullptr);
}
