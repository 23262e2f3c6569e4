#include "bridge/bridge.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

namespace quorvane {

Bridge::Bridge(Dispatcher& dispatcher, ResultStore& store, WindowRequests* window, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), store_(store), window_(window) {}

void Bridge::pageLoading() {
    generation_.fetch_add(1);
    store_.clear();
}

void Bridge::sendEvent(const QString& name) {
    QPointer<Bridge> self(this);
    QMetaObject::invokeMethod(
        this, [self, name] { if (self) emit self->hostEvent(name); }, Qt::QueuedConnection);
}

namespace {

struct Settlement {
    Outcome outcome;
    QJsonValue value;
};

// Decides how a result travels: small ones inside the channel message, large ones parked for
// the page to fetch through its scheme (far cheaper than the channel's JSON for megabytes).
// The text as UTF-8. The general conversion reserves three bytes per character, and for a
// 15 MB text touching that memory was the slowest host-side step of a parked result; ASCII text
// (base64 pictures, JSON, paths) is its own UTF-8 and is copied byte for byte instead.
QByteArray utf8Of(const QString& text) {
    const ushort* p = text.utf16();
    const ushort* const end = p + text.size();
    ushort any = 0;
    for (; p != end; ++p) any |= *p;
    return any < 0x80 ? text.toLatin1() : text.toUtf8();
}

Settlement settle(Result<QJsonValue> result, ResultStore& store, qsizetype threshold) {
    if (!result.ok()) return {Outcome::Failure, QJsonValue(result.error().text())};
    const QJsonValue& v = result.value();
    if (v.isString()) {
        const QString text = v.toString();
        if (text.size() > threshold)
            return {Outcome::ParkedText, QJsonValue(store.park(utf8Of(text), "text/plain"))};
    } else if (v.isArray() || v.isObject()) {
        const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
        QByteArray json = doc.toJson(QJsonDocument::Compact);
        if (json.size() > threshold)
            return {Outcome::ParkedJson, QJsonValue(store.park(std::move(json), "application/json"))};
    }
    return {Outcome::Value, v};
}

}  // namespace

void Bridge::call(double id, const QString& name, const QJsonArray& args) {
    const quint64 generation = generation_.load();
    const qsizetype threshold = parkThreshold_.load();
    ResultStore* store = &store_;  // outlives the bridge and every call (owned by the shell)
    QPointer<Bridge> self(this);
    dispatcher_.call(name, args, [self, store, threshold, id, generation](Result<QJsonValue> result) {
        // Runs on the pool thread (or at once for an unknown name): the parking and its
        // serialisation happen here, off the GUI thread.
        Settlement s = settle(std::move(result), *store, threshold);
        QMetaObject::invokeMethod(
            qApp,
            [self, store, id, generation, s = std::move(s)] {
                const bool parked = s.outcome == Outcome::ParkedText || s.outcome == Outcome::ParkedJson;
                if (!self || generation != self->generation_.load()) {
                    // The page that asked is gone; nothing may stay parked for it.
                    if (parked) store->take(s.value.toString());
                    return;
                }
                emit self->settled(id, int(s.outcome), s.value.toVariant());
            },
            Qt::QueuedConnection);
    });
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
