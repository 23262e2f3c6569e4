#pragma once
// The host units: each owns its state and the operations it carries out, and gets from the
// desktop only the pieces it uses. A new unit is a member here, its lines in the operation
// table (operations.cpp) and, when it has one, a step in App's start-up or shutdown.
#include "autostart/autostart.h"
#include "capture/capture.h"
#include "capture/capture_permission.h"
#include "capture/region_mode.h"
#include "history/history_store.h"
#include "hotkey/capture_hotkey.h"
#include "opening/open_requests.h"
#include "output/clipboard_copy.h"
#include "output/image_saver.h"
#include "output/picture_encoder.h"
#include "platform/desktop.h"
#include "settings/settings_file.h"
#include "tray/tray.h"
#include "updatecheck/update_client.h"

namespace quorvane {

class ShellLink;

struct Units {
    // `showWindow` and `quit` are the lifecycle's ShowMainWindow and QuitApplication, for the
    // tray's menu.
    Units(platform::Desktop& desktop, const ShellLink& shell, std::function<void()> showWindow,
          std::function<void()> quit, QString settingsPath);

    Capture capture;
    CapturePermission capturePermission;
    RegionMode regionMode;
    SettingsFile settings;
    ImageSaver imageSaver;
    ClipboardCopy clipboardCopy;
    HistoryStore history;
    PictureEncoder pictureEncoder;
    OpenRequests openRequests;
    Tray tray;
    Autostart autostart;
    // Made once here, at start-up, and kept for the whole run.
    UpdateClient updateClient;
    // Last, so its listening thread and press timers end first (they reach the shell).
    CaptureHotkey captureHotkey;
};

}  // namespace quorvane
