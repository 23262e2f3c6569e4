#include "bridge/bridge.h"

#include "bridge/upload_server.h"

#include "base/echo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvane {

Bridge::Bridge(Dispatcher& dispatcher, ResultStore& store, WindowRequests* window, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), store_(store), window_(window) {}

// The endpoint's open connections give their slots up as they close, so it goes before the
// slots do.
Bridge::~Bridge() { delete uploadServer_; }

void Bridge::pageLoading() {
    generation_.fetch_add(1);
    listening_ = false;
    store_.clear();
    uploads_.clear();
    if (uploadServer_) uploadServer_->slotsChanged();
}

void Bridge::setTextUploadMin(qsizetype chars) {
    textUploadMin_ = chars;
    emit textUploadMinChanged();
}

QJsonObject Bridge::grantUpload(double size, bool text) {
    const auto fail = [](const QString& why) { return QJsonObject{{"error", why}}; };
    if (!std::isfinite(size) || size < 0 || std::trunc(size) != size)
        return fail(QStringLiteral("bridge: bad upload size"));
    if (size > double(kMaxUploadBytes))
        return fail(QStringLiteral("bridge: argument too large (%1 bytes, at most %2)").arg(size, 0, 'f', 0).arg(kMaxUploadBytes));
    if (uploadPort() == 0) return fail(QStringLiteral("bridge: the upload endpoint could not listen"));
    const std::optional<QString> token = uploads_.grant(qint64(size), text ? UploadKind::Text : UploadKind::Binary);
    if (!token) return fail(QStringLiteral("bridge: too many arguments on their way"));
    uploadServer_->slotsChanged();
    return {{"address", uploadServer_->baseAddress() + *token}, {"token", *token}};
}

quint16 Bridge::uploadPort() {
    if (!uploadServer_) {
        UploadRules rules;
        rules.origin = pageOrigin_;
        rules.maxBodyBytes = kMaxUploadBytes;
        uploadServer_ = new UploadServer(uploads_, std::move(rules), this);
    }
    const quint16 port = uploadServer_->listen();
    listeningPort_.store(port);
    return port;
}

Result<CallArgs> resolveUploads(const QJsonArray& args, UploadSlots& uploads) {
    CallArgs out;
    QString problem;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QJsonValue& v = args.at(i);
        const QJsonObject o = v.toObject();
        if (!v.isObject() || o.size() != 1 || !o.value(QLatin1String(Bridge::kUploadKey)).isString()) {
            out.append(v);
            continue;
        }
        std::optional<UploadSlots::Arrived> arrived = uploads.take(o.value(QLatin1String(Bridge::kUploadKey)).toString());
        if (!arrived) {
            if (problem.isEmpty())
                problem = QStringLiteral("argument %1 did not arrive (its upload is unknown, used or expired)").arg(i + 1);
            out.append(QJsonValue());
            continue;
        }
        out.append(arrived->kind == UploadKind::Text ? CallArg::utf8Text(std::move(arrived->bytes))
                                                     : CallArg::bytes(std::move(arrived->bytes)));
    }
    if (!problem.isEmpty()) return Error(problem);
    return out;
}

void Bridge::sendEvent(const QString& name) {
    QPointer<Bridge> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, name] {
            if (!self) return;
            const bool held = std::any_of(std::begin(kHeldEvents), std::end(kHeldEvents),
                                          [&name](const char* e) { return name == QLatin1String(e); });
            if (held && !self->listening_) {
                // Asked twice before the page came: done once.
                if (!self->held_.contains(name)) self->held_ << name;
                return;
            }
            emit self->hostEvent(name);
        },
        Qt::QueuedConnection);
}

void Bridge::listening() {
    listening_ = true;
    for (const QString& name : std::exchange(held_, {})) emit hostEvent(name);
}

namespace {

// Answers go to the GUI thread ahead of the events already waiting there (among them the web
// view's requests for its next frame), so an answer never queues behind painting asked for
// before it.
class AheadEvent final : public QEvent {
public:
    explicit AheadEvent(std::function<void()> work) : QEvent(kind()), work(std::move(work)) {}
    static QEvent::Type kind() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    std::function<void()> work;
};

class AheadPort final : public QObject {
public:
    using QObject::QObject;

protected:
    void customEvent(QEvent* event) override {
        if (event->type() == AheadEvent::kind()) static_cast<AheadEvent*>(event)->work();
    }
};

// One port for the application's life, made on the GUI thread by the first bridge.
QObject* aheadPort() {
    static QPointer<AheadPort> port;
    if (!port) port = new AheadPort(qApp);
    return port;
}

struct Settlement {
    Outcome outcome;
    QVariant value;
};

// The text as UTF-8 in reusable memory. Texts of plain ASCII (base64 pictures, most JSON,
// paths) are their own UTF-8 and are narrowed in one pass; others go through Qt's encoder.
platform::BigBuffer utf8Of(const QString& text) {
    platform::BigBuffer out(static_cast<std::size_t>(text.size()));
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t any = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        any |= src[i];
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(src[i]);
    }
    if (any < 0x80) return out;
    const QByteArray utf8 = text.toUtf8();
    return platform::BigBuffer(utf8.begin(), utf8.end());
}

// Decides how a result travels: small ones inside the channel message, large ones parked for
// the page to fetch through its scheme (far cheaper than the channel's JSON for megabytes).
Settlement settle(Result<Reply> result, ResultStore& store, qsizetype threshold) {
    if (!result.ok()) return {Outcome::Failure, result.error().text()};
    const Reply& reply = result.value();
    if (reply.isText()) {
        const QString& text = reply.text();
        if (text.size() > threshold) return {Outcome::ParkedText, store.park(utf8Of(text), "text/plain")};
        return {Outcome::Value, text};
    }
    const QJsonValue v = reply.toJson();
    if (v.isArray() || v.isObject()) {
        const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
        const QByteArray json = doc.toJson(QJsonDocument::Compact);
        if (json.size() > threshold) return {Outcome::ParkedJson, store.park(QByteArrayView(json), "application/json")};
    }
    return {Outcome::Value, v.toVariant()};
}

}  // namespace

void Bridge::call(double id, const QString& name, const QJsonArray& args) {
    const quint64 generation = generation_.load();
    const qsizetype threshold = parkThreshold_.load();
    ResultStore* store = &store_;  // outlives the bridge and every call (owned by the shell)
    QPointer<Bridge> self(this);
    QObject* port = aheadPort();
    auto done = [self, store, port, threshold, id, generation](Result<Reply> result) {
        // Runs on the pool thread (or at once for an unknown name): the parking and its
        // serialisation happen here, off the GUI thread.
        Settlement s = settle(std::move(result), *store, threshold);
        QCoreApplication::postEvent(
            port,
            new AheadEvent([self, store, id, generation, s = std::move(s)] {
                const bool parked = s.outcome == Outcome::ParkedText || s.outcome == Outcome::ParkedJson;
                if (!self || generation != self->generation_.load()) {
                    // The page that asked is gone; nothing may stay parked for it.
                    if (parked) store->take(s.value.toString());
                    return;
                }
                emit self->settled(id, int(s.outcome), s.value);
            }),
            Qt::HighEventPriority);
    };
    Result<CallArgs> resolved = resolveUploads(args, uploads_);
    if (!resolved.ok()) {
        // The operation does not run without all of its arguments.
        done(Error::wrap(QStringLiteral("bad arguments for ") + echoed(name), resolved.error()));
        return;
    }
    dispatcher_.call(name, std::move(resolved).value(), std::move(done));
}

void Bridge::minimise() { if (window_) window_->minimise(); }
void Bridge::toggleMaximise() { if (window_) window_->toggleMaximise(); }
void Bridge::quit() { if (window_) window_->requestQuit(); }
void Bridge::startWindowDrag() { if (window_) window_->startWindowDrag(); }

void Bridge::openURL(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (window_ && isOpenableAddress(parsed)) window_->openExternal(parsed);
}

bool isOpenableAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace quorvane
