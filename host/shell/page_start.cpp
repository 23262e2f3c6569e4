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

PageStartWatch::Step PageStartWatch::loadFinished(bool ok) {
    if (ok) {
        up_ = true;
        return Step::None;
    }
    // Later failures are refused navigations, which change nothing.
    if (up_) return Step::None;
    return giveUp(QStringLiteral("the page did not load"));
}

PageStartWatch::Step PageStartWatch::processEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    if (!up_) return giveUp(QStringLiteral("the page process ") + ending(status, exitCode));
    up_ = false;
    return Step::Reload;
}

}  // namespace quorvane
