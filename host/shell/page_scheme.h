#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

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

// What a request to the page scheme gets: refused, a parked result (by its token) or a file
// of the page bundle (by its path below the bundle's root, starting with "/").
struct PageRoute {
    enum class Kind { Refused, Parked, File };
    Kind kind = Kind::Refused;
    QString target;
};

// The answer to `method` on `url`, asked by `initiator`: GET on the page's host only, no path
// that climbs out of the bundle, and parked results for the page's own origin only.
PageRoute routePageRequest(const QUrl& url, const QByteArray& method, const QUrl& initiator);

// The page's document with the upload endpoint at `port` added to its content security
// policy's connect-src (a WebSocket to 127.0.0.1 at that port, nothing else); unchanged for port
// 0 or a document without a connect-src of its own origin.
QByteArray withUploadEndpoint(const QByteArray& document, quint16 port);

// Serves the embedded page bundle, and the parked call results to the page's own origin only.
// The document is served with the upload endpoint's port in its policy: `endpointPort` makes
// the endpoint listen and answers its port (0 when it cannot).
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    PageSchemeHandler(ResultStore& store, QString resourceRoot, std::function<quint16()> endpointPort,
                      QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    ResultStore& store_;
    QString root_;
    std::function<quint16()> endpointPort_;
};

}  // namespace quorvane
