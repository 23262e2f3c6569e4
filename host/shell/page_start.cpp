#include "shell/page_start.h"

namespace quorvane {
namespace {

QString ending(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("ended (exit status %1)").arg(exitCode);
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("failed (exit status %1)").arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("crashed (signal or status %1)").arg(exitCode);
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("was killed (signal or status %1)").arg(exitCode);
    }
    return QStringLiteral("ended (status %1)").arg(exitCode);
}

}  // namespace

PageStartWatch::Step PageStartWatch::giveUp(QString why) {
    failure_ = QStringLiteral("the page cannot start: ") + why;
    return Step::GiveUp;
}

PageStartWatch::Step PageStartWatch::loadFinished(bool ok, Clock::time_point now) {
    if (ok) {
        up_ = true;
        upSince_ = now;
        return Step::None;
    }
    // Later failures are refused navigations, which change nothing.
    if (up_) return Step::None;
    return giveUp(QStringLiteral("the page did not load"));
}

PageStartWatch::Step PageStartWatch::processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode,
                                                  Clock::time_point now) {
    if (!up_) return giveUp(QStringLiteral("the page process ") + ending(status, exitCode));
    up_ = false;
    // A page that stayed up a while ended by mishap; one that ends again soon after each
    // reload will not come back, and reloading it forever would only burn the processor.
    if (now - upSince_ >= kSteady) reloads_ = 0;
    if (reloads_ >= kReloadsInARow)
        return giveUp(QStringLiteral("the page process %1 again after %2 reloads in a row")
                          .arg(ending(status, exitCode))
                          .arg(reloads_));
    ++reloads_;
    return Step::Reload;
}

}  // namespace quorvane
