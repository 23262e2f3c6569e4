#include "app/operations.h"

#include "app/app.h"

namespace quorvane {

// Every operation the page can call, one line each, kept in name order. The names are the
// page's function names; the argument and result types come from the method's signature.
OperationTable appOperations(App& app) {
    return {
        operation("CanCloseWindow", app, &App::CanCloseWindow),
        operation("CaptureActiveWindow", app, &App::CaptureActiveWindow),
        operation("CaptureMonitor", app, &App::CaptureMonitor),
        operation("EnterRegionMode", app, &App::EnterRegionMode),
        operation("ExitRegionMode", app, &App::ExitRegionMode),
        operation("HideToTray", app, &App::HideToTray),
        operation("ListMonitors", app, &App::ListMonitors),
        operation("LoadSettingsJSON", app, &App::LoadSettingsJSON),
        operation("PrepareCapture", app, &App::PrepareCapture),
        operation("QuitApplication", app, &App::QuitApplication),
        operation("SaveSettingsJSON", app, &App::SaveSettingsJSON),
        operation("SetCaptureHotkey", app, &App::SetCaptureHotkey),
        operation("ShowMainWindow", app, &App::ShowMainWindow),
    };
}

}  // namespace quorvane
