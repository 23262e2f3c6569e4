#pragma once
// The picture file a desktop portal answers with: the program's to read once and delete, not
// the user's. Read only when it is a regular file of the user's own, reached without following
// a link (another user could have put one where the portal writes), and deleted at once so no
// screenshots pile up where the portal put them.
#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace quorvane::platform {

/// The bytes of the file `uri` (file://…) names, which is then deleted. Refused, and left
/// where it is, when it is not a local file, is a link or not a regular file, belongs to
/// another user than `owner`, or is larger than `maxBytes`.
Result<QByteArray> takePortalFile(const QString& uri, uid_t owner, qint64 maxBytes = qint64(1) << 30);

}  // namespace quorvane::platform
