#pragma once

#include <QString>
#include <QWebEnginePage>

class QMessageBox;
class QWidget;

namespace quorvane {

// How the page's confirmation box (the page's `confirm()`) reads: the program's name as its
// title, not the page's address, and answers in Russian. "Нет" is the default, so a stray
// Enter never confirms something that cannot be undone.
struct ConfirmBoxSpec {
    QString title;
    QString question;
    QString yes;
    QString no;
};

ConfirmBoxSpec confirmBoxSpec(const QString& programName, const QString& question);

// The box for `spec`, modal over `owner` and owned by it; not shown yet.
QMessageBox* makeConfirmBox(QWidget* owner, const ConfirmBoxSpec& spec);

// Whether the box, once closed, was answered with its "yes" button (Escape and the window's
// close button answer "no").
bool confirmAnswered(const QMessageBox& box);

// The page of the main window: only its own origin may load in it, it opens no windows and
// keeps its console to itself (diagnostics belong in the developer console, not our stderr).
// Its confirmation box is the program's own.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

    // Loads the page again when the main document is anything else (`url` is the view's new
    // address). Connected to urlChanged by the shell.
    void returnIfLeft(const QUrl& url);

signals:
    // A main-frame load of the page was accepted: the current document is about to be
    // replaced. Refused navigations never emit it.
    void pageReplacing();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;

private:
    QWidget* ownerWindow() const;
};

}  // namespace quorvane
