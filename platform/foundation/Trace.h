#pragma once

#include <string_view>

namespace platform {

// Platform diagnostics: written to standard error only when MEMBER_APP_TRACE is set.
void trace(std::string_view message);

}  // namespace platform
