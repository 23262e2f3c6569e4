#pragma once

#include "bridge/dispatcher.h"
#include "bridge/result_store.h"
#include "bridge/upload_slots.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <utility>

namespace quorvane {

class UploadServer;

// The page's window requests (hostShell), carried out by the shell on the GUI thread.
class WindowRequests {
public:
    virtual ~WindowRequests() = default;
    virtual void minimise() = 0;
    virtual void toggleMaximise() = 0;
    // A close request through the before-close hook.
    virtual void requestQuit() = 0;
    // A primary-button press in a drag area: move the window with the pointer.
    virtual void startWindowDrag() = 0;
    // Opens an http/https address in the default browser.
    virtual void openExternal(const QUrl& url) = 0;
};

// How a call ended, as the page script reads it.
enum class Outcome : int {
    Value = 0,         // resolved with the value itself
    Failure = 1,       // rejected with the value's text
    ParkedText = 2,    // resolved with the text parked under the token in the value
    ParkedJson = 3,    // resolved with the JSON parked under the token in the value
};

// Every outcome with the name the page script knows it by (its OUTCOME table is made from
// this list, so the script never compares bare numbers).
inline constexpr std::pair<Outcome, const char*> kOutcomeNames[] = {
    {Outcome::Value, "Value"},
    {Outcome::Failure, "Failure"},
    {Outcome::ParkedText, "ParkedText"},
    {Outcome::ParkedJson, "ParkedJson"},
};

// The one object published on the web channel. The page script (page_script.cpp) wraps it
// into window.App and window.hostShell; nothing else in the page talks to it.
class Bridge : public QObject {
    Q_OBJECT
    // Texts of this length (in UTF-16 units) and longer leave the page out of band, as binary
    // data always does. The page script reads it from here.
    Q_PROPERTY(double textUploadMin READ textUploadMin NOTIFY textUploadMinChanged)
public:
    // Results whose JSON is larger than this travel through the page's scheme; below about
    // 110 KB the channel is the quicker way (bench/bridge).
    static constexpr qsizetype kDefaultParkThreshold = 128 * 1024;
    // The path under the page's origin where parked results are fetched.
    static constexpr const char* kParkedPath = "/__bridge/";
    // Texts are sent out of band from this length on. Measured here (bench/bridge), the page
    // turning a long text into bytes costs more than the channel's JSON for the whole text
    // (15 MB: ~0.6-1.7 s out of band as a Blob, ~0.4 s as a WebSocket message, against
    // ~0.3-0.9 s through the channel; 64 KB to 15 MB all slower), so by default texts stay on
    // the channel; binary data always goes out of band.
    static constexpr qsizetype kTextUploadNever = qsizetype(1) << 53;
    static constexpr qsizetype kDefaultTextUploadMin = kTextUploadNever;
    // The largest argument the page may send out of band (an 8K picture's pixels).
    static constexpr qint64 kMaxUploadBytes = 256LL << 20;
    // The placeholder a call carries for an argument sent out of band: {"<key>": "<token>"}.
    static constexpr const char* kUploadKey = "quorvaneUpload";

    Bridge(Dispatcher& dispatcher, ResultStore& store, WindowRequests* window, QObject* parent = nullptr);
    ~Bridge() override;

    void setParkThreshold(qsizetype bytes) { parkThreshold_.store(bytes); }
    qsizetype parkThreshold() const { return parkThreshold_.load(); }
    void setTextUploadMin(qsizetype chars);
    // The page's origin ("scheme://host"), the only one the upload endpoint accepts requests
    // from. Set before the page loads.
    void setPageOrigin(QByteArray origin) { pageOrigin_ = std::move(origin); }
    double textUploadMin() const { return double(textUploadMin_); }

    // The slots of arguments on their way (for tests).
    UploadSlots& uploadSlots() { return uploads_; }
    // How many results wait to be fetched (for tests).
    std::size_t parkedCount() const { return store_.size(); }

    // A new page is loading: results of calls the old page made are dropped, and so is
    // everything parked for it. GUI thread.
    void pageLoading();

    // Sends a host event to the page. Any thread. The events a later start of the program
    // sends through it (kHeldEvents) wait until the page listens, so a capture asked for at
    // start happens once the page is there; the others reach a page that listens or none.
    void sendEvent(const QString& name);
    static constexpr const char* kHeldEvents[] = {"capture-requested", "open-requested"};

    // ---- called by the page ----
    Q_INVOKABLE void call(double id, const QString& name, const QJsonArray& args);
    // A slot for one argument of `size` bytes the page is about to send out of band:
    // {"address": "ws://127.0.0.1:<port>/<path>/<token>", "token": "<token>"}, or
    // {"error": "<text>"}. `text`: the bytes are a text's UTF-8.
    Q_INVOKABLE QJsonObject grantUpload(double size, bool text);

    // The upload endpoint's port, listening from now on; 0 when it cannot listen. GUI thread.
    quint16 uploadPort();
    // The port it listens on, 0 while it does not. Any thread.
    quint16 listeningUploadPort() const { return listeningPort_.load(); }
    Q_INVOKABLE void minimise();
    Q_INVOKABLE void toggleMaximise();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void startWindowDrag();
    Q_INVOKABLE void openURL(const QString& url);
    // The page has subscribed to its events: the held ones go out now.
    Q_INVOKABLE void listening();

signals:
    void settled(double id, int outcome, const QVariant& value);
    void hostEvent(const QString& name);
    void textUploadMinChanged();

private:
    Dispatcher& dispatcher_;
    ResultStore& store_;
    WindowRequests* window_;
    std::atomic<qsizetype> parkThreshold_{kDefaultParkThreshold};
    std::atomic<quint64> generation_{0};
    qsizetype textUploadMin_ = kDefaultTextUploadMin;
    QByteArray pageOrigin_;
    // GUI thread: whether the current page listens, and the held events waiting for it.
    bool listening_ = false;
    QStringList held_;
    UploadSlots uploads_;
    UploadServer* uploadServer_ = nullptr;  // made on the first use
    std::atomic<quint16> listeningPort_{0};

};

// The call's arguments with every out-of-band placeholder replaced by what arrived for it.
// Every slot named is used up, even when another one fails.
Result<CallArgs> resolveUploads(const QJsonArray& args, UploadSlots& uploads);

// Whether openURL may hand this address to the system.
bool isOpenableAddress(const QUrl& url);

}  // namespace quorvane
