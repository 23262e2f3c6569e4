// The two bound settings operations: the file beside the program, nothing else.
#include "app/app.h"
#include "settings/settings_store.h"

namespace quorvane {

Result<QString> App::LoadSettingsJSON() {
    return settings::loadSettingsFile(settings::appSettingsPath());
}

Status App::SaveSettingsJSON(QString text) {
    return settings::saveSettingsFile(settings::appSettingsPath(), text);
}

}  // namespace quorvane
