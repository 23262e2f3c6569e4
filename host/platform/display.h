#pragma once

#include "base/result.h"

namespace quorvane::platform {

// Whether the desktop the program would open its window on can be reached. Checked before
// the GUI starts, whose own failure would abort the process instead of reporting.
Status checkDisplay();

}  // namespace quorvane::platform
