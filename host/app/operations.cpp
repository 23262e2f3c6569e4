#include "app/operations.h"

#include "app/app.h"

namespace quorvane {

// Every operation the page can call, one line each, kept in name order, each bound to the
// unit that carries it out. The names are the page's function names; the argument and
// result types come from the method's signature. Operations that may wait on something
// outside the host's own work are marked waiting(...), with what they wait on; every other
// one does bounded work and must stay so (see Dispatcher).
OperationTable appOperations(App& app) {
    Units& u = app.units();
    return {
        operation("AddHistoryShot", u.history, &HistoryStore::AddHistoryShot),
        // Waits on the desktop's permission store.
        waiting(operation("AskScreenshotPermissionAgain", u.capturePermission,
                          &CapturePermission::AskScreenshotPermissionAgain)),
        operation("CanCloseWindow", app, &App::CanCloseWindow),
        operation("CaptureActiveWindow", u.capture, &Capture::CaptureActiveWindow),
        // Waits on the folders of PATH (where the desktop binds the key), maybe on a network share.
        waiting(operation("CaptureHotkeyWay", u.captureHotkey, &CaptureHotkey::CaptureHotkeyWay)),
        // Waits on the desktop's screenshot portal where it captures through it, and then maybe
        // on the user's answer to the desktop's question.
        waiting(operation("CaptureMonitor", u.capture, &Capture::CaptureMonitor)),
        // Waits on the update service over the network.
        waiting(operation("CheckUpdate", u.updateClient, &UpdateClient::CheckUpdate)),
        // Waits on the save dialog.
        waiting(operation("ChooseSaveFile", u.imageSaver, &ImageSaver::ChooseSaveFile)),
        operation("ClearHistory", u.history, &HistoryStore::ClearHistory),
        // Waits on the GUI thread, which owns the clipboard.
        waiting(operation("CopyClipboardPNGFileAndImage", u.clipboardCopy, &ClipboardCopy::CopyClipboardPNGFileAndImage)),
        operation("EncodePicture", u.pictureEncoder, &PictureEncoder::EncodePicture),
        // Waits on the GUI thread, and for the window to show.
        waiting(operation("EnterRegionMode", u.regionMode, &RegionMode::EnterRegionMode)),
        // Waits on the GUI thread.
        waiting(operation("ExitRegionMode", u.regionMode, &RegionMode::ExitRegionMode)),
        // Waits on the desktop's settings store (dconf, over D-Bus).
        waiting(operation("HasDesktopShortcut", u.captureHotkey, &CaptureHotkey::HasDesktopShortcut)),
        // Waits on the GUI thread.
        waiting(operation("HideToTray", app, &App::HideToTray)),
        operation("IsAutostartEnabled", u.autostart, &Autostart::IsAutostartEnabled),
        operation("ListHistoryShots", u.history, &HistoryStore::ListHistoryShots),
        operation("ListMonitors", u.capture, &Capture::ListMonitors),
        operation("LoadHistoryShot", u.history, &HistoryStore::LoadHistoryShot),
        operation("LoadSettingsJSON", u.settings, &SettingsFile::LoadSettingsJSON),
        // Waits on the window to leave the screen, up to 1.5 s.
        waiting(operation("PrepareCapture", u.capture, &Capture::PrepareCapture)),
        operation("QuitApplication", app, &App::QuitApplication),
        // Waits on the save dialog, then the chosen place.
        waiting(operation("SaveImage", u.imageSaver, &ImageSaver::SaveImage)),
        operation("SaveSettingsJSON", u.settings, &SettingsFile::SaveSettingsJSON),
        // Waits on the desktop's permission store.
        waiting(operation("ScreenshotPermission", u.capturePermission, &CapturePermission::ScreenshotPermission)),
        operation("SetAutostart", u.autostart, &Autostart::SetAutostart),
        // Waits on the desktop's settings store (dconf, over D-Bus), and on the folders of PATH.
        waiting(operation("SetDesktopShortcut", u.captureHotkey, &CaptureHotkey::SetDesktopShortcut)),
        // Waits on the hotkey listener's answer from the X server.
        waiting(operation("SetCaptureHotkey", u.captureHotkey, &CaptureHotkey::SetCaptureHotkey)),
        // Waits on the GUI thread.
        waiting(operation("ShowMainWindow", app, &App::ShowMainWindow)),
        // Waits on files the user named, maybe on a network share.
        waiting(operation("TakeOpenedPictures", u.openRequests, &OpenRequests::TakeOpenedPictures)),
        // Waits on a place the user chose: a removable drive or a network share.
        waiting(operation("WriteSaveFile", u.imageSaver, &ImageSaver::WriteSaveFile)),
    };
}

}  // namespace quorvane
