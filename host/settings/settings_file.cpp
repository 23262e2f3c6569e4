/*
 * Forwards loading and saving to the settings store, with the path fixed at construction.
 */
#include "settings/settings_file.h"

#include "platform/pending_file.h"
#include "settings/settings_store.h"

#include <QFileInfo>

namespace quorvane {

Result<QString> SettingsFile::LoadSettingsJSON() { return settings::loadSettingsFile(path_); }

Status SettingsFile::SaveSettingsJSON(QString text) { return settings::saveSettingsFile(path_, text); }

// Works on the file's folder, where a save first writes its pending file.
void SettingsFile::removeStalePendingFiles() const { platform::PendingFile::removeStale(QFileInfo(path_).absolutePath()); }

}  // namespace quorvane
