#pragma once
// The program's entry in GNOME's keyboard settings, through GIO's GSettings (see
// gnome_desktop_shortcut.cpp).
#include "platform/desktop_shortcut.h"

#include <QString>

#include <memory>

// GIO's own types, declared as GIO declares them, so this header needs none of GIO's.
typedef struct _GSettingsSchemaSource GSettingsSchemaSource;
typedef struct _GSettingsBackend GSettingsBackend;

namespace quorvane::platform::gnome {

/// Where the settings come from. Null members are GIO's defaults: the schemas installed, and
/// the backend GIO picks (dconf in a GNOME session). Tests hand in a schema folder and a
/// keyfile or memory backend of their own; the object keeps references of its own to both.
struct SettingsStore {
    GSettingsSchemaSource* schemas = nullptr;
    GSettingsBackend* backend = nullptr;
};

/// GNOME's keyboard settings. Offered where `currentDesktop` (XDG_CURRENT_DESKTOP) names
/// GNOME and the store's schemas hold the list and the entry's keys with the types written.
std::unique_ptr<DesktopShortcut> makeGnomeDesktopShortcut(const QString& currentDesktop, SettingsStore store = {});

}  // namespace quorvane::platform::gnome
