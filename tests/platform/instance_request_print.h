#pragma once
// How GoogleTest shows an InstanceRequest in a failure: its kind and files.
#include "platform/instance_link.h"

#include <ostream>

namespace quorvane::platform {

inline void PrintTo(const InstanceRequest& request, std::ostream* os) {
    switch (request.kind) {
    case InstanceRequest::Kind::Activate: *os << "Activate"; break;
    case InstanceRequest::Kind::Capture: *os << "Capture"; break;
    case InstanceRequest::Kind::Open: *os << "Open"; break;
    }
    for (const QString& file : request.files) *os << " \"" << file.toStdString() << '"';
}

}  // namespace quorvane::platform
