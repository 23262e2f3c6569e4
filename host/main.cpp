// Process entry: make the desktop's services, size the window from the work area, run the
// shell with the one App until the program ends. The exit status is 0 whether or not the shell could run.
#include "app/app.h"
#include "app/operations.h"
#include "app/window_options.h"
#include "app/version.h"
#include "icons/program_icon.h"
#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/sandbox.h"
#include "shell/page_scheme.h"
#include "shell/scene_backend.h"
#include "shell/web_shell.h"

#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>

#include <cstdio>

using namespace quorvane;

namespace {

void reportFailure(const Error& error) {
    std::fprintf(stderr, "Error: %s\n", error.text().toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    platform::heap::boundArenas();
    if (Status display = platform::checkDisplay(); !display.ok()) {
        reportFailure(Error::wrap(QStringLiteral("run shell failed"), display.error()));
        return 0;
    }

    // Chromium refuses to start its sandbox as root; only then is it switched off. Where the
    // system refuses the sandbox what it needs, the engine would abort while the window
    // stays empty: say what is missing and end instead.
    const platform::SandboxFacts sandbox = platform::readSandboxFacts(argc, argv);
    switch (platform::sandboxPlan(sandbox)) {
    case platform::SandboxPlan::OffForRoot: qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); break;
    case platform::SandboxPlan::Unavailable: reportFailure(Error(platform::sandboxMissingText(sandbox))); return 0;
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

    platform::Desktop desktop = platform::makeDesktop();
    App app(desktop);
    const WindowOptions options = mainWindowOptions();

    ShellHooks hooks;
    hooks.startup = [&app](Shell* shell) { app.startup(shell); };
    hooks.beforeClose = [&app] { return app.beforeClose(); };
    hooks.shutdown = [&app] { app.shutdown(); };

    if (Status run = runShell(options, appOperations(app), hooks); !run.ok()) reportFailure(run.error());
    return 0;
}
