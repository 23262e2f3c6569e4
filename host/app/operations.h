#pragma once

#include "base/operation.h"

namespace quorvane {

class App;

// The bound operations of the App, as the page sees them under `window.App`.
OperationTable appOperations(App& app);

}  // namespace quorvane
