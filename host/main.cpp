// Process entry: read the command line, make the desktop's services, size the window from the
// work area, run the shell with the one App until the program ends. The exit status is 0 when
// the program ran and was quit, 1 when it could not run (with "Error: " and the reason on
// standard error), 2 for a command line it does not understand.
#include "app/app.h"
#include "app/command_line.h"
#include "app/operations.h"
#include "app/window_options.h"
#include "app/version.h"
#include "capture/screenshot_command.h"
#include "icons/program_icon.h"
#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/instance_link.h"
#include "platform/sandbox.h"
#include "platform/session.h"
#include "shell/page_scheme.h"
#include "shell/scene_backend.h"
#include "shell/web_shell.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>
#include <optional>

using namespace quorvane;

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

int reportFailure(const Error& error) {
    std::fprintf(stderr, "Error: %s\n", error.text().toLocal8Bit().constData());
    return kFailed;
}

// What the command line asks for that needs no window: its exit status, or nothing when the
// program is to start.
std::optional<int> answerWithoutWindow(const CommandLine& request) {
    switch (request.kind) {
    case CommandLine::Kind::Help: std::fputs(request.message.toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Kind::Version: std::printf("%s\n", request.message.toLocal8Bit().constData()); return 0;
    case CommandLine::Kind::Invalid:
        std::fprintf(stderr, "%s\n", request.message.toLocal8Bit().constData());
        return kBadCommandLine;
    // Beside a running copy, without touching it.
    case CommandLine::Kind::Screenshot: return runScreenshotCommand({request.output, request.display}, stdout, stderr);
    case CommandLine::Kind::Start:
    case CommandLine::Kind::Capture:
    case CommandLine::Kind::Open: return std::nullopt;
    }
    return std::nullopt;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    platform::heap::boundArenas();
    const CommandLine request = parseCommandLine(argumentsOf(argc, argv), QDir::currentPath());
    if (const std::optional<int> status = answerWithoutWindow(request)) return *status;

    // The session (X11 or Wayland) decides Qt's platform and every desktop piece below.
    platform::prepareQtPlatform();
    if (Status display = platform::checkDisplay(); !display.ok())
        return reportFailure(Error::wrap(QStringLiteral("run shell failed"), display.error()));

    // Chromium refuses to start its sandbox as root; only then is it switched off. Where the
    // system refuses the sandbox what it needs, the engine would abort while the window
    // stays empty: say what is missing and end instead.
    const platform::SandboxFacts sandbox = platform::readSandboxFacts(argc, argv);
    switch (platform::sandboxPlan(sandbox)) {
    case platform::SandboxPlan::OffForRoot: qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); break;
    case platform::SandboxPlan::Unavailable: return reportFailure(Error(platform::sandboxMissingText(sandbox)));
    case platform::SandboxPlan::On:
    case platform::SandboxPlan::OffByRequest: break;
    }

    // The web engine's start-up report is Qt's diagnostics, not the program's output.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    registerPageScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(programIcon());
    applySceneBackend();

    // One copy per user and session: a later start hands what it asks for to the running copy
    // and ends. A way in that cannot be had (a broken session bus) does not keep the program
    // from running.
    const platform::InstanceRequest asked = instanceRequestOf(request);
    std::unique_ptr<platform::InstanceLink> link = platform::makeInstanceLink();
    App* running = nullptr;  // set before the event loop, which delivers the requests
    const Result<bool> claimed = link->claim([&running](const platform::InstanceRequest& r) {
        if (running) running->outsideRequest(r);
    });
    if (claimed.ok() && !claimed.value()) {
        // The session starting the program at log-in, with a copy already running, asks nothing
        // of it: the window stays where the user left it.
        if (request.autostart && request.kind == CommandLine::Kind::Start) return 0;
        if (Status handed = link->forward(asked); !handed.ok())
            return reportFailure(Error::wrap(QStringLiteral("hand over to the running copy failed"), handed.error()));
        return 0;
    }

    platform::Desktop desktop = platform::makeDesktop();
    App app(desktop);
    running = &app;
    // The first start's own request, carried out once the program has started.
    if (request.kind != CommandLine::Kind::Start) app.outsideRequest(asked);
    const WindowOptions options = mainWindowOptions();

    ShellHooks hooks;
    hooks.startup = [&app](Shell* shell) { app.startup(shell); };
    hooks.beforeClose = [&app] { return app.beforeClose(); };
    hooks.shutdown = [&app] { app.shutdown(); };

    if (Status run = runShell(options, appOperations(app), hooks); !run.ok()) return reportFailure(run.error());
    return 0;
}
