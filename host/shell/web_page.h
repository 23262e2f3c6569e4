#pragma once

#include <QWebEnginePage>

namespace quorvane {

// The page of the main window: only its own origin may load in it, it opens no windows and
// keeps its console to itself (diagnostics belong in the developer console, not our stderr).
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    static bool isOwnAddress(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

}  // namespace quorvane
