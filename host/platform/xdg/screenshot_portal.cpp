/*
 * Sends one non-interactive Screenshot request over its own bus connection and turns the outcome
 * into a PortalAnswer. The reply is sorted twice, first by whether an answer came at all, then by
 * its response code. Only code 0 goes on to the picture's file, whose bytes are handed on
 * undecoded.
 */
#include "platform/xdg/screenshot_portal.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <unistd.h>

#include "platform/xdg/portal_file.h"
#include "platform/xdg/portal_request.h"

namespace quorvane::platform {
namespace {

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");

PortalAnswer ended(PortalAnswer::Kind kind, const QString& detail = {}) {
    PortalAnswer answer;
    answer.kind = kind;
    answer.detail = detail;
    return answer;
}

}  // namespace

bool screenshotPortalAvailable(int timeoutMs) { return portalInterfaceAvailable(kScreenshot, timeoutMs); }

PortalAnswer portalScreenshot(const QString& parentWindow, const PortalWait& wait) {
    // A connection of this call's own: its answer is delivered to this thread's loop.
    PortalBus own;
    if (!own.connected()) return ended(PortalAnswer::Kind::Failed, QStringLiteral("no session bus"));

    // The portal builds the request's object path from this token, so the call's options and
    // portalRequest must get the same one.
    const QString token = portalToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshot, QStringLiteral("Screenshot"));
    call << parentWindow
         << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const PortalReply reply = portalRequest(own.bus(), call, token, wait);
    switch (reply.outcome) {
        case PortalReply::Outcome::CallFailed:
            return ended(PortalAnswer::Kind::Failed, reply.callError.isEmpty() ? QStringLiteral("no answer") : reply.callError);
        case PortalReply::Outcome::NoAnswer: {
            PortalAnswer silent = ended(PortalAnswer::Kind::Unanswered);
            // Only this ending carries the asked flag and the waiting time; the others leave both
            // fields untouched.
            silent.asked = reply.asked;
            silent.waitedMs = reply.waitedMs;
            return silent;
        }
        case PortalReply::Outcome::Answered: break;
    }
    switch (reply.code) {
        case 0: break;
        case 1: return ended(PortalAnswer::Kind::Cancelled);
        // Code 2 lands here, and so does any other value, such as 3.
        default: return ended(PortalAnswer::Kind::Refused);
    }
    // An answered request can still end as Failed: code 0 with a file that can't be taken returns
    // that error's text as the detail.
    Result<QByteArray> png = takePortalFile(reply.results.value(QStringLiteral("uri")).toString(), ::getuid());
    if (!png.ok()) return ended(PortalAnswer::Kind::Failed, png.error().text());
    PortalAnswer answer = ended(PortalAnswer::Kind::Picture);
    answer.png = std::move(png).value();
    return answer;
}

}  // namespace quorvane::platform
