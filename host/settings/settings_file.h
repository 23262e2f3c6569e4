#pragma once
// The settings file as the page reaches it: read and written whole, nothing else.
#include "base/result.h"

#include <QString>

namespace quorvane {

class SettingsFile {
public:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}

    // ---- bound operations ----
    Result<QString> LoadSettingsJSON();
    Status SaveSettingsJSON(QString text);

    // Removes what interrupted saves left beside the settings file (see PendingFile).
    void removeStalePendingFiles() const;

    const QString& path() const { return path_; }

private:
    const QString path_;
};

}  // namespace quorvane
