#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace quorvane {

class ResultStore;

// The page's own origin: quorvane://app/. Served from the Qt resources under ":/page".
inline constexpr const char* kPageScheme = "quorvane";
inline constexpr const char* kPageHost = "app";
inline constexpr const char* kPageUrl = "quorvane://app/index.html";

// Registers the scheme (secure, CORS-enabled, without local access). Must run before QApplication.
void registerPageScheme();

// The MIME type served for a file name (by extension).
QByteArray mimeTypeFor(const QString& fileName);

// Serves the embedded page bundle, and the parked call results to the page's own origin only.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    PageSchemeHandler(ResultStore& store, QString resourceRoot, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    ResultStore& store_;
    QString root_;
};

}  // namespace quorvane
