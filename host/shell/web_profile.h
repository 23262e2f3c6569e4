#pragma once
// The web engine profile the page runs in.
#include <QString>

class QObject;
class QWebEngineProfile;

namespace quorvane {

// A profile whose storage (the page's local storage, where the page keeps a copy of its
// settings) lives in `storageFolder` and survives a restart; an off-the-record one, kept in
// memory, when the folder is empty. The page comes from the program itself, so nothing is
// cached over HTTP and no cookies are kept.
QWebEngineProfile* makePageProfile(const QString& storageFolder, QObject* parent);

}  // namespace quorvane
