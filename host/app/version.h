/*
 * Names the program and the version the update client gets.
 */
#pragma once

namespace quorvane {
inline constexpr const char* kProductName = "Quorvane";
inline constexpr const char* kVersion = "1.0.1";
}  // namespace quorvane
