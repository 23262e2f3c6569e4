#pragma once
// Receives the one Response signal of a desktop portal's request (org.freedesktop.portal.Request).
#include <QEventLoop>
#include <QObject>
#include <QVariantMap>

namespace quorvane::platform {

class PortalResponse : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint code = 2;  // 0 success, 1 cancelled by the user, 2 refused otherwise
    QVariantMap results;
    /// Runs until the answer comes (quit by it) or whoever waits quits it.
    QEventLoop loop;

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap& answer) {
        answered = true;
        code = response;
        results = answer;
        loop.quit();
    }
};

}  // namespace quorvane::platform
