#pragma once
// Follows the page through its start. Until it has loaded once, a page process that ends or
// a load that fails means the page cannot start here (a window left empty helps nobody): the
// program reports why and ends. Once the page is up, a page process that ends is replaced by
// loading the page again; if that load never comes up either, or the page keeps ending soon
// after each reload, the program gives up.
#include <QString>
#include <QWebEnginePage>

#include <chrono>

namespace quorvane {

class PageStartWatch {
public:
    using Clock = std::chrono::steady_clock;

    enum class Step {
        None,    // nothing to do
        Reload,  // load the page again
        GiveUp,  // report failure() and end
    };

    // How many reloads in a row are tried; ends count as in a row while the page has not
    // stayed up for `kSteady` since its last load.
    static constexpr int kReloadsInARow = 3;
    static constexpr std::chrono::seconds kSteady{60};

    Step loadFinished(bool ok, Clock::time_point now = Clock::now());
    Step processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode,
                      Clock::time_point now = Clock::now());

    bool up() const { return up_; }
    // Why the page cannot start; empty until GiveUp.
    const QString& failure() const { return failure_; }

private:
    Step giveUp(QString why);

    bool up_ = false;
    int reloads_ = 0;  // reloads since the page last stayed up for kSteady
    Clock::time_point upSince_;
    QString failure_;
};

}  // namespace quorvane
