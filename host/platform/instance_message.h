#pragma once
// How a request reaches the running copy without a session bus, and how the answer comes
// back: each is one line of JSON on a local socket. The running copy reads whatever a
// connection sends, so the readers here are pure functions with bounds of their own.
//
//   request: {"request":"activate"}  {"request":"capture"}  {"request":"open","files":["/a.png"]}
//   answer:  {"taken":true}          {"refused":"why"}
//
// Also here: the file URIs of org.freedesktop.Application.Open, read as local paths.
#include "base/result.h"
#include "platform/instance_link.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvane::platform {

// The longest line either side reads, its '\n' included. A command line cannot be longer
// than the system's argument limit (2 MiB), and half of that is thousands of paths.
inline constexpr qsizetype kMaxInstanceLineBytes = qsizetype(1) << 20;

// The request as one line, '\n' at the end.
QByteArray encodeInstanceRequest(const InstanceRequest& request);
// The request a line holds (its '\n' may be there or not), or why it is none: not one JSON
// object, an unknown request, a member that does not belong, a file that is not an absolute
// path, Open without files, or longer than kMaxInstanceLineBytes.
Result<InstanceRequest> decodeInstanceRequest(QByteArrayView line);

// The running copy's answer as one line: taken, or refused with the error's text.
QByteArray encodeInstanceAnswer(const Status& answer);
// Taken (ok), refused (the running copy's text; never an empty one) or an answer that cannot
// be read (says so).
Status decodeInstanceAnswer(QByteArrayView line);

// Open's URIs as absolute local paths, in their order, each with one slash in front (as the
// system reads "//tmp"); an error names the first URI that is not a file on this machine
// (another scheme, a remote host, no absolute path).
Result<QStringList> localPathsOfUris(const QStringList& uris);
// The file URIs of absolute local paths (percent-encoded, as file managers send them);
// leading slashes count as one.
QStringList urisOfLocalPaths(const QStringList& paths);

}  // namespace quorvane::platform
