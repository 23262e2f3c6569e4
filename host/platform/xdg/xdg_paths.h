#pragma once
// The program's folders by the XDG base-directory rules. The environment and the system
// folders are handed in, so the rules are tested with a table of environments.
#include "platform/paths.h"

#include <functional>
#include <mutex>

namespace quorvane::platform::xdg {

class XdgPaths final : public Paths {
public:
    /// The value of an environment variable, empty when unset.
    using Environment = std::function<QString(const char* name)>;

    XdgPaths(Environment env, QString executableFolder, QString systemTempFolder);

    QString executableFolder() const override { return executableFolder_; }
    QString configFolder() const override;
    QString autostartFolder() const override;
    QString dataFolder() const override;
    Result<QString> privateTempFolder() override;

private:
    // $name when it is an absolute path (the rules ignore relative ones), else $HOME/fallback;
    // empty when $HOME is not an absolute path either.
    QString baseFolder(const char* name, const char* homeFallback) const;
    // The program's folder inside a base folder; empty when the base is unknown.
    static QString programFolderIn(const QString& base);

    Environment env_;
    QString executableFolder_;
    QString systemTempFolder_;
    std::mutex tempMutex_;  // the first callers may race to make the folder
};

}  // namespace quorvane::platform::xdg
