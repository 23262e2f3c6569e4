#pragma once
// Follows the page through its start. Until it has loaded once, a page process that ends or
// a load that fails means the page cannot start here (a window left empty helps nobody): the
// program reports why and ends. Once the page is up, a page process that ends is replaced by
// loading the page again; if that load never comes up either, the program gives up.
#include <QString>
#include <QWebEnginePage>

namespace quorvane {

class PageStartWatch {
public:
    enum class Step {
        None,    // nothing to do
        Reload,  // load the page again
        GiveUp,  // report failure() and end
    };

    Step loadFinished(bool ok);
    Step processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    bool up() const { return up_; }
    // Why the page cannot start; empty until GiveUp.
    const QString& failure() const { return failure_; }

private:
    Step giveUp(QString why);

    bool up_ = false;
    QString failure_;
};

}  // namespace quorvane
