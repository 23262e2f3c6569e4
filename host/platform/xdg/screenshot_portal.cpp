#include "platform/xdg/screenshot_portal.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <unistd.h>

#include "platform/xdg/portal_file.h"
#include "platform/xdg/portal_request.h"

namespace quorvane::platform {
namespace {

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");

QString refusalText(uint code) {
    return code == 1 ? QStringLiteral("the user cancelled the screenshot")
                     : QStringLiteral("the desktop refused the screenshot");
}

}  // namespace

bool screenshotPortalAvailable(int timeoutMs) { return portalInterfaceAvailable(kScreenshot, timeoutMs); }

Result<QByteArray> portalScreenshot(const QString& parentWindow, int timeoutMs) {
    // A connection of this call's own: its answer is delivered to this thread's loop.
    PortalBus own;
    if (!own.connected()) return Error::wrap(QStringLiteral("screenshot portal"), QStringLiteral("no session bus"));

    const QString token = portalToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshot, QStringLiteral("Screenshot"));
    call << parentWindow
         << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const PortalReply reply = portalRequest(own.bus(), call, token, timeoutMs);
    switch (reply.outcome) {
        case PortalReply::Outcome::CallFailed:
            return Error::wrap(QStringLiteral("screenshot portal"),
                               reply.callError.isEmpty() ? QStringLiteral("no answer") : reply.callError);
        case PortalReply::Outcome::NoAnswer:
            return Error::wrap(QStringLiteral("screenshot portal"),
                               QStringLiteral("the desktop did not answer within %1 s").arg(timeoutMs / 1000.0, 0, 'g', 3));
        case PortalReply::Outcome::Answered: break;
    }
    if (reply.code != 0) return Error::wrap(QStringLiteral("screenshot portal"), refusalText(reply.code));
    const QString uri = reply.results.value(QStringLiteral("uri")).toString();
    return takePortalFile(uri, ::getuid());
}

}  // namespace quorvane::platform
