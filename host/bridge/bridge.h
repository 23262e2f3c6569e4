#pragma once

#include "bridge/dispatcher.h"
#include "bridge/result_store.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <utility>

namespace quorvane {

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
public:
    // Results whose JSON is larger than this travel through the page's scheme; below about
    // 110 KB the channel is the quicker way (bench/bridge).
    static constexpr qsizetype kDefaultParkThreshold = 128 * 1024;
    // The path under the page's origin where parked results are fetched.
    static constexpr const char* kParkedPath = "/__bridge/";

    Bridge(Dispatcher& dispatcher, ResultStore& store, WindowRequests* window, QObject* parent = nullptr);

    void setParkThreshold(qsizetype bytes) { parkThreshold_.store(bytes); }
    qsizetype parkThreshold() const { return parkThreshold_.load(); }

    // A new page is loading: results of calls the old page made are dropped, and so is
    // everything parked for it. GUI thread.
    void pageLoading();

    // Sends a host event to the page. Any thread.
    void sendEvent(const QString& name);

    // ---- called by the page ----
    Q_INVOKABLE void call(double id, const QString& name, const QJsonArray& args);
    Q_INVOKABLE void minimise();
    Q_INVOKABLE void toggleMaximise();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void startWindowDrag();
    Q_INVOKABLE void openURL(const QString& url);

signals:
    void settled(double id, int outcome, const QVariant& value);
    void hostEvent(const QString& name);

private:
    Dispatcher& dispatcher_;
    ResultStore& store_;
    WindowRequests* window_;
    std::atomic<qsizetype> parkThreshold_{kDefaultParkThreshold};
    std::atomic<quint64> generation_{0};
};

// Whether openURL may hand this address to the system.
bool isOpenableAddress(const QUrl& url);

}  // namespace quorvane
