#include "shell/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace quorvane {

MainWindow::MainWindow(std::function<bool()> beforeClose, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), beforeClose_(std::move(beforeClose)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setView(QWebEngineView* view) {
    view_ = view;
    layout()->addWidget(view);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // True from the hook cancels the close; with no hook set, the close goes through.
    if (beforeClose_ && beforeClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeAccepted();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) minimised_ = true;
    QWidget::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    // Only a show of the program's own counts. Qt sends a spontaneous one when it drops the
    // minimised state, which on Wayland says nothing of the window: GNOME answers a minimise
    // with a configure that carries no such state, and Qt takes that for the window restored
    // while the shell still keeps it minimised. A window the user did restore meanwhile is
    // merely shown afresh by the next show.
    if (!event->spontaneous()) minimised_ = false;
    QWidget::showEvent(event);
}

}  // namespace quorvane
