#include "app/operations.h"

#include "app/app.h"

namespace quorvane {

// Every operation the page can call, one line each, kept in name order, each bound to the
// unit that carries it out. The names are the page's function names; the argument and
// result types come from the method's signature.
OperationTable appOperations(App& app) {
    Units& u = app.units();
    return {
        operation("AddHistoryShot", u.history, &HistoryStore::AddHistoryShot),
        operation("CanCloseWindow", app, &App::CanCloseWindow),
        operation("CaptureActiveWindow", u.capture, &Capture::CaptureActiveWindow),
        operation("CaptureMonitor", u.capture, &Capture::CaptureMonitor),
        operation("CheckUpdate", u.updateClient, &UpdateClient::CheckUpdate),
        operation("ChooseSaveFile", u.imageSaver, &ImageSaver::ChooseSaveFile),
        operation("ClearHistory", u.history, &HistoryStore::ClearHistory),
        operation("CopyClipboardPNGFileAndImage", u.clipboardCopy, &ClipboardCopy::CopyClipboardPNGFileAndImage),
        operation("EncodePicture", u.pictureEncoder, &PictureEncoder::EncodePicture),
        operation("EnterRegionMode", u.regionMode, &RegionMode::EnterRegionMode),
        operation("ExitRegionMode", u.regionMode, &RegionMode::ExitRegionMode),
        operation("HideToTray", app, &App::HideToTray),
        operation("IsAutostartEnabled", u.autostart, &Autostart::IsAutostartEnabled),
        operation("ListHistoryShots", u.history, &HistoryStore::ListHistoryShots),
        operation("ListMonitors", u.capture, &Capture::ListMonitors),
        operation("LoadHistoryShot", u.history, &HistoryStore::LoadHistoryShot),
        operation("LoadSettingsJSON", u.settings, &SettingsFile::LoadSettingsJSON),
        operation("PrepareCapture", u.capture, &Capture::PrepareCapture),
        operation("QuitApplication", app, &App::QuitApplication),
        operation("SaveImage", u.imageSaver, &ImageSaver::SaveImage),
        operation("SaveSettingsJSON", u.settings, &SettingsFile::SaveSettingsJSON),
        operation("SetAutostart", u.autostart, &Autostart::SetAutostart),
        operation("SetCaptureHotkey", u.captureHotkey, &CaptureHotkey::SetCaptureHotkey),
        operation("ShowMainWindow", app, &App::ShowMainWindow),
        operation("WriteSaveFile", u.imageSaver, &ImageSaver::WriteSaveFile),
    };
}

}  // namespace quorvane
