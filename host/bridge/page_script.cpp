#include "bridge/page_script.h"

#include "bridge/bridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvane {

namespace {

QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString jsonText(const QJsonValue& v) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

QString pageScript(const OperationTable& table, const QString& scheme, const QString& host) {
    QJsonArray names;
    for (const Operation& op : table) names.append(op.name);

    QString bootstrap = readResource(QStringLiteral(":/quorvane/bridge/page_bootstrap.js"));
    bootstrap.replace(QStringLiteral("__OPERATIONS__"), jsonText(names));
    bootstrap.replace(QStringLiteral("__BRIDGE__"), jsonText(QString::fromLatin1(kBridgeObjectName)));
    QJsonObject outcomes;
    for (const auto& [outcome, name] : kOutcomeNames) outcomes.insert(QLatin1String(name), int(outcome));
    bootstrap.replace(QStringLiteral("__OUTCOMES__"), jsonText(outcomes));
    bootstrap.replace(QStringLiteral("__PARKED_PATH__"), jsonText(QString::fromLatin1(Bridge::kParkedPath)));
    bootstrap.replace(QStringLiteral("__UPLOAD_KEY__"), jsonText(QString::fromLatin1(Bridge::kUploadKey)));

    // Wrapped in a function so the channel client stays private; only App and hostShell
    // become globals. Skipped where the host's transport is missing (a frame without it) and
    // in any document but the page's own; not by origin, which about:blank inherits from
    // the page that opened it.
    const QString ownDocument = QStringLiteral("if (location.protocol !== %1 || location.host !== %2) return;\n")
                                    .arg(jsonText(scheme + QLatin1Char(':')), jsonText(host));
    return QStringLiteral("(function () {\n'use strict';\n") + ownDocument +
           QStringLiteral("if (typeof qt === 'undefined' || !qt.webChannelTransport || window.App) return;\n") +
           readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n") +
           bootstrap + QStringLiteral("\n})();\n");
}

}  // namespace quorvane
