#pragma once

#include <QWidget>

#include <functional>

class QWebEngineView;

namespace quorvane {

// The frameless top-level window holding the web view. Every close (window manager, Alt+F4,
// the page's close button, QuitApplication) comes through closeEvent and asks the
// before-close hook; a cancelled close leaves the hiding to the hook.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(std::function<bool()> beforeClose, QWidget* parent = nullptr);

    void setView(QWebEngineView* view);
    QWebEngineView* view() const { return view_; }

    /// Minimised since the program last showed it. Kept here because on Wayland the state is
    /// not: the compositor never tells a client it minimised it, and Qt drops the state at once.
    bool minimisedSinceShown() const { return minimised_; }

signals:
    // The close went through: the program ends.
    void closeAccepted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<bool()> beforeClose_;
    QWebEngineView* view_ = nullptr;
    bool minimised_ = false;
};

}  // namespace quorvane
