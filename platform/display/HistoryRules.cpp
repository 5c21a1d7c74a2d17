/*
 * Judges a command line against the screen as it stands at construction and stores two flags,
 * since the view may be gone by the time keeps() is asked.
 */
#include "platform/display/HistoryRules.h"

#include <algorithm>
#include <string>

#include "platform/display/ScreenCommand.h"
#include "platform/ui/TextField.h"

namespace platform {

namespace {

std::string_view firstWord(std::string_view line) {
    const auto from = line.find_first_not_of(" \t");
    if (from == std::string_view::npos) return {};
    line.remove_prefix(from);
    // A word that ends the line gives npos here, and substr then takes all that is left.
    return line.substr(0, line.find_first_of(" \t\r"));
}

bool takesSecrets(const View& view) {
    auto* field = dynamic_cast<const TextField*>(&view);
    if ((field && field->isSecureTextEntry()) || view.isSecretInput()) return true;
    for (auto at = view.superview(); at; at = at->superview())
        if (at->isSecretInput()) return true;
    return false;
}

}  // namespace

HistoryRules::HistoryRules(std::string_view line, const ScreenCommands& screen) {
    const auto names = ScreenCommand::names();
    if (std::find(names.begin(), names.end(), firstWord(line)) == names.end()) {
        slip_ = true;
        return;
    }
    const std::string id = ScreenCommand::viewNamed(line);
    // A known command without a view name leaves both flags false, so it is kept even when it
    // failed.
    if (id.empty()) return;
    const auto found = screen.find(id);
    slip_ = !found;
    secret_ = found && takesSecrets(*found.view);
}

}  // namespace platform
