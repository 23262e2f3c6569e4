#include "shell/web_profile.h"

#include <QDir>
#include <QWebEngineProfile>

namespace quorvane {

QWebEngineProfile* makePageProfile(const QString& storageFolder, QObject* parent) {
    if (storageFolder.isEmpty()) return new QWebEngineProfile(parent);
    auto* profile = new QWebEngineProfile(QStringLiteral("Quorvane"), parent);
    profile->setPersistentStoragePath(storageFolder);
    // Chromium still keeps a few caches of its own (compiled scripts, shaders); they go with
    // the storage rather than into a folder of the profile's name under ~/.cache.
    profile->setCachePath(QDir(storageFolder).filePath(QStringLiteral("cache")));
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

}  // namespace quorvane
