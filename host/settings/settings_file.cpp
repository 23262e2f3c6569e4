/*
 * Passes each whole-text load and save to the settings store, with the path fixed at construction.
 */
#include "settings/settings_file.h"

#include "settings/settings_store.h"

namespace quorvane {

Result<QString> SettingsFile::LoadSettingsJSON() { return settings::loadSettingsFile(path_); }

Status SettingsFile::SaveSettingsJSON(QString text) { return settings::saveSettingsFile(path_, text); }

}  // namespace quorvane
