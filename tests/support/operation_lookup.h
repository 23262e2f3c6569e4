#pragma once
// Finds one operation of the page's table by name, for tests that call through the table.
#include "base/operation.h"

#include <algorithm>

namespace quorvane::testing {

/// The operation named `name`, or null when the table has none.
inline const Operation* findOperation(const OperationTable& table, const char* name) {
    auto it = std::find_if(table.begin(), table.end(), [&](const Operation& op) { return op.name == name; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace quorvane::testing
