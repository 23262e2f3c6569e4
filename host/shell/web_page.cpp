#include "shell/web_page.h"

#include "shell/page_guard.h"
#include "shell/page_scheme.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineView>

namespace quorvane {

ConfirmBoxSpec confirmBoxSpec(const QString& programName, const QString& question) {
    return {programName, question, QStringLiteral("Да"), QStringLiteral("Нет")};
}

QMessageBox* makeConfirmBox(QWidget* owner, const ConfirmBoxSpec& spec) {
    auto* box = new QMessageBox(owner);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(spec.title);
    box->setText(spec.question);
    // The page's text is shown as it stands, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->addButton(spec.yes, QMessageBox::YesRole);
    QPushButton* no = box->addButton(spec.no, QMessageBox::NoRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    return box;
}

bool confirmAnswered(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    return clicked && box.buttonRole(clicked) == QMessageBox::YesRole;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // Only the embedded bundle may ever hold the channel to the host, and the view never
    // leaves its one document.
    if (!isMainFrame) return isPageAddress(url);
    if (!isPageDocument(url)) return false;
    // The engine reports a load as started before it asks here, so only now is it known that
    // the document (and with it every call it made) will be replaced.
    emit pageReplacing();
    return true;
}

void WebPage::returnIfLeft(const QUrl& url) {
    // Some addresses (about:blank) reach the view without being offered for refusal; the
    // view goes straight back to its page.
    if (url.isEmpty() || isPageDocument(url)) return;
    load(QUrl(QString::fromLatin1(kPageUrl)));
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return nullptr; }

bool WebPage::javaScriptConfirm(const QUrl&, const QString& msg) {
    // The engine's own box would be titled with the page's address and answer in English.
    QPointer<QMessageBox> box = makeConfirmBox(ownerWindow(), confirmBoxSpec(QGuiApplication::applicationDisplayName(), msg));
    box->exec();
    // The owner may have gone while the box was open (the program quitting), taking the box.
    if (!box) return false;
    const bool yes = confirmAnswered(*box);
    delete box;
    return yes;
}

QWidget* WebPage::ownerWindow() const {
    if (QWebEngineView* view = QWebEngineView::forPage(this)) return view->window();
    return qobject_cast<QWidget*>(parent());
}

}  // namespace quorvane
