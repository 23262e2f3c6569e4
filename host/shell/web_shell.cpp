#include "shell/web_shell.h"

#include "bridge/bridge.h"
#include "bridge/dispatcher.h"
#include "bridge/page_script.h"
#include "bridge/result_store.h"
#include "shell/gui_runner.h"
#include "shell/main_window.h"
#include "shell/page_guard.h"
#include "shell/page_scheme.h"
#include "shell/page_start.h"
#include "shell/web_page.h"
#include "shell/web_profile.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace quorvane {

namespace {

// How long the quit waits for bound calls still running before it goes ahead.
constexpr int kCallDrainMs = 3000;

class WebShell final : public Shell, public WindowRequests {
public:
    WebShell(const WindowOptions& options, OperationTable operations, const ShellHooks& hooks)
        : options_(options),
          hooks_(hooks),
          context_(std::make_unique<QObject>()),
          runner_(context_.get()),
          dispatcher_(std::move(operations)) {}

    ~WebShell() override {
        // Window first (it owns the view, page and channel), then the GUI context, so no
        // queued work can reach a destroyed member.
        window_.reset();
        bridge_ = nullptr;  // went with the window; the profile's guard may still ask for it
        context_.reset();
    }

    Status open();
    // False when some call is still running after the drain time.
    bool stopCalls() {
        runner_.stop();
        return dispatcher_.shutdown(kCallDrainMs);
    }

    // ---- Shell ----
    void hideWindow() override {
        runner_.run([this] { window_->hide(); });
    }
    void showWindow() override {
        runner_.run([this] {
            // A hidden window comes back at its normal size (the un-minimise that follows the
            // show says so too). Set while it is still unmapped, the state is simply the one it
            // maps with; asked for right after mapping, the request can reach the window
            // manager before it manages the window and be lost, leaving it maximised.
            if (!window_->isVisible() && window_->isMaximized() && !window_->isFullScreen())
                window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
            // A Wayland client cannot undo a minimise (the compositor keeps that to itself): a
            // minimised window is shown afresh instead, which every compositor maps in front.
            if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window_->isVisible() &&
                window_->minimisedSinceShown())
                window_->hide();
            if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
            window_->show();
            window_->raise();
            window_->activateWindow();
            if (QWindow* w = window_->windowHandle()) w->requestActivate();
        });
    }
    void unminimiseWindow() override {
        runner_.run([this] {
            if (!window_->isFullScreen()) window_->showNormal();
        });
    }
    void quit() override {
        // Not waited for: the close may end the event loop this thread would wait on.
        runner_.post([this] { window_->close(); });
    }
    void sendEvent(const QString& name) override {
        if (!runner_.stopped()) bridge_->sendEvent(name);
    }
    bool runOnGui(const std::function<void()>& work) override { return runner_.run(work); }
    QWidget* mainWindow() override { return window_.get(); }

    // ---- WindowRequests (GUI thread, from the page) ----
    void minimise() override { window_->showMinimized(); }
    void toggleMaximise() override {
        if (window_->isMaximized()) window_->showNormal();
        else window_->showMaximized();
    }
    void requestQuit() override { window_->close(); }
    void startWindowDrag() override {
        // The page reports the press after the fact; if the button is already up the move
        // would follow the pointer until the next click, so only a press still held counts.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
        if (QWindow* w = window_->windowHandle()) w->startSystemMove();
    }
    void openExternal(const QUrl& url) override { QDesktopServices::openUrl(url); }

    // Why the page could not start; empty when it did.
    const QString& startFailure() const { return start_.failure(); }

private:
    void applyZoom() { view_->setZoomFactor(options_.zoom); }
    void follow(PageStartWatch::Step step) {
        if (step == PageStartWatch::Step::Reload) {
            // Not from inside the engine's report of the ended process: a load started there
            // is lost.
            QTimer::singleShot(0, view_, [this] { view_->page()->load(QUrl(QString::fromLatin1(kPageUrl))); });
        } else if (step == PageStartWatch::Step::GiveUp) {
            runner_.stop();
            // exit(), not quit(): a GUI application's quit() first asks every window to close,
            // and the main window refuses (it hides to the tray) unless the user quit.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

    WindowOptions options_;
    ShellHooks hooks_;
    std::unique_ptr<QObject> context_;
    GuiRunner runner_;
    Dispatcher dispatcher_;
    ResultStore store_;
    std::unique_ptr<MainWindow> window_;
    QWebEngineView* view_ = nullptr;
    Bridge* bridge_ = nullptr;
    PageStartWatch start_;
};

Status WebShell::open() {
    if (!QFile::exists(options_.pageRoot + QStringLiteral("/index.html")))
        return Error::wrap(QStringLiteral("open window failed"),
                           QStringLiteral("the page bundle is missing from the program"));

    window_ = std::make_unique<MainWindow>(hooks_.beforeClose);
    window_->setWindowTitle(options_.title);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor(options_.background.rgb()));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    window_->setMinimumSize(options_.minWidth, options_.minHeight);
    window_->resize(options_.width, options_.height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.x() + (area.width() - options_.width) / 2,
                      area.y() + (area.height() - options_.height) / 2);
    }

    // The profile must outlive the page (a profile released under a live page crashes at
    // exit), so it hangs on the GUI context, which is destroyed after the window and
    // everything in it.
    QWebEngineProfile* profile = makePageProfile(options_.storageFolder, context_.get());
    // The upload endpoint listens from the moment the page's document is served, whose policy
    // names its port; the guard lets the page reach that port and no other.
    profile->setUrlRequestInterceptor(
        new PageRequestGuard([this] { return bridge_ ? bridge_->listeningUploadPort() : quint16(0); }, profile));
    profile->installUrlSchemeHandler(
        kPageScheme,
        new PageSchemeHandler(store_, options_.pageRoot, [this] { return bridge_ ? bridge_->uploadPort() : quint16(0); },
                              profile));

    auto* page = new WebPage(profile, window_.get());
    page->setBackgroundColor(options_.background);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    // The browser's own commands stay off: no reload, view source, inspector or saving.
    for (auto action : {QWebEnginePage::Reload, QWebEnginePage::ReloadAndBypassCache,
                        QWebEnginePage::ViewSource, QWebEnginePage::InspectElement,
                        QWebEnginePage::SavePage, QWebEnginePage::OpenLinkInNewWindow,
                        QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInThisWindow})
        page->action(action)->setEnabled(false);

    bridge_ = new Bridge(dispatcher_, store_, this, window_.get());
    bridge_->setPageOrigin(QByteArray(kPageScheme) + "://" + kPageHost);
    if (hooks_.bridgeCreated) hooks_.bridgeCreated(*bridge_);
    auto* channel = new QWebChannel(window_.get());
    channel->registerObject(QString::fromLatin1(kBridgeObjectName), bridge_);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("quorvane-bridge"));
    script.setSourceCode(pageScript(dispatcher_.operations(), QString::fromLatin1(kPageScheme),
                                       QString::fromLatin1(kPageHost)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    view_ = new QWebEngineView(window_.get());
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    window_->setView(view_);

    // Not on loadStarted: the engine reports that before a navigation is refused, and the
    // calls of a page that stays must still settle.
    QObject::connect(page, &WebPage::pageReplacing, bridge_, [this] { bridge_->pageLoading(); });
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [page](const QUrl& url) {
        // Later, not from inside the engine's report.
        QTimer::singleShot(0, page, [page, url] { page->returnIfLeft(url); });
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, view_, [this](bool ok) {
        // Chromium keeps zoom per origin and may reset it on load; set it again each time.
        applyZoom();
        follow(start_.loadFinished(ok));
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view_,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                         // A program on its way out takes its page process with it.
                         if (!runner_.stopped()) follow(start_.processEnded(status, exitCode));
                     });
    QObject::connect(window_.get(), &MainWindow::closeAccepted, qApp, [this] {
        runner_.stop();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });

    // Parked results nobody fetched are dropped after their time-out.
    auto* sweep = new QTimer(window_.get());
    QObject::connect(sweep, &QTimer::timeout, window_.get(), [this] { store_.expire(); });
    sweep->start(10000);

    applyZoom();
    page->load(QUrl(QString::fromLatin1(kPageUrl)));
    window_->show();
    return {};
}

}  // namespace

Status runShell(const WindowOptions& options, OperationTable operations, const ShellHooks& hooks) {
    if (!qApp) return Error::wrap(QStringLiteral("run shell failed"), QStringLiteral("no application object"));
    QApplication::setQuitOnLastWindowClosed(false);

    WebShell shell(options, std::move(operations), hooks);
    if (Status opened = shell.open(); !opened.ok())
        return Error::wrap(QStringLiteral("run shell failed"), opened.error());

    std::thread startup([&shell, &hooks] {
        if (hooks.startup) hooks.startup(&shell);
    });
    QApplication::exec();

    const bool drained = shell.stopCalls();
    startup.join();
    if (hooks.shutdown) hooks.shutdown();
    Status ran;
    if (!shell.startFailure().isEmpty()) ran = Error::wrap(QStringLiteral("run shell failed"), shell.startFailure());
    if (!drained) {
        // A bound call is stuck (a hung network request, say). Waiting for it would keep a
        // quit program alive, and tearing down under it would crash: end here, cleanly.
        if (!ran.ok()) std::fprintf(stderr, "Error: %s\n", ran.error().text().toLocal8Bit().constData());
        std::fflush(nullptr);
        std::_Exit(ran.ok() ? 0 : 1);
    }
    return ran;
}

}  // namespace quorvane
