#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Where a file name the member types points, read the same way by `image` and by its Tab
// completion: a leading `~` or `~/` is the home folder (HOME, else the account's), `~NAME/`
// that user's; a relative name is read from the folder the member started the program in.
// scripts/run changes folder before it starts the program, so it names that folder in
// MEMBER_APP_START_DIR; without it, the current folder.
std::filesystem::path memberFile(std::string_view typed);

// The folder relative names are read from (absolute).
std::filesystem::path memberStartFolder();

}  // namespace platform
