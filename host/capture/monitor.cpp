/*
 * Turns a display's rectangle into the record and label the page receives, keeping the index
 * counted from 0 while the label counts from 1.
 */
#include "capture/monitor.h"

namespace quorvane {

QString monitorLabel(qint64 index, qint64 width, qint64 height, qint64 x, qint64 y) {
    // Each arg fills the lowest marker left, so the calls must keep this order. A display left of
    // the main one shows a negative x, as in (-1920,0).
    return QStringLiteral("Экран %1 \u2014 %2\u00d7%3 @ (%4,%5)")
        .arg(index + 1)
        .arg(width)
        .arg(height)
        .arg(x)
        .arg(y);
}

Monitor Monitor::fromBounds(int index, const platform::ScreenRect& bounds) {
    Monitor m;
    m.index = index;
    m.x = bounds.left;
    m.y = bounds.top;
    m.width = bounds.width();
    m.height = bounds.height();
    m.label = monitorLabel(m.index, m.width, m.height, m.x, m.y);
    return m;
}

QJsonObject Monitor::toJson() const {
    return QJsonObject{{QStringLiteral("index"), index}, {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},         {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}, {QStringLiteral("label"), label}};
}

}  // namespace quorvane
