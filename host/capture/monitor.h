#pragma once
#include <QJsonObject>
#include <QString>

#include "platform/screen_source.h"

namespace quorvane {

/// One display as ListMonitors reports it.
struct Monitor {
    qint64 index = 0;
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
    QString label;

    static Monitor fromBounds(int index, const platform::ScreenRect& bounds);
    QJsonObject toJson() const;
};

/// "Экран 2 — 2560×1440 @ (1920,0)": counted from 1, em dash, multiplication sign.
QString monitorLabel(qint64 index, qint64 width, qint64 height, qint64 x, qint64 y);

}  // namespace quorvane
