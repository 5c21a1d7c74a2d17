#include "platform/display/LineRunner.h"

#include <sstream>

#include "platform/display/HistoryRules.h"
#include "platform/display/Quoting.h"
#include "platform/display/ScreenCommand.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform {

namespace {

bool asksForText(const std::optional<ScreenCommand>& command) {
    return command && command->verb == ScreenCommand::Verb::type && !command->textGiven;
}

std::string touchedView(const ScreenCommand& command) {
    switch (command.verb) {
        case ScreenCommand::Verb::tap:
        case ScreenCommand::Verb::type:
        case ScreenCommand::Verb::segment:
        case ScreenCommand::Verb::pick:
            return command.target;
        case ScreenCommand::Verb::select:
        case ScreenCommand::Verb::scroll:
            return command.target + "/" + std::to_string(command.first);
        default:
            return {};
    }
}

}  // namespace

bool LineRunner::waitsForText(const std::string& line) {
    std::string error;
    return asksForText(ScreenCommand::parse(line, error));
}

LineRunner::Outcome LineRunner::run(const std::string& line, int columns) {
    secretFor_.clear();
    // Judged by the screen the line meets, before it changes it.
    const HistoryRules history(line, display_.commands());
    std::string error;
    const auto command = ScreenCommand::parse(line, error);
    Outcome outcome;
    std::ostringstream said;
    if (asksForText(command)) {
        const auto found = display_.commands().find(command->target);
        auto* field = found ? dynamic_cast<const TextField*>(found.view.get()) : nullptr;
        if (field && field->isSecureTextEntry()) {
            secretFor_ = command->target;
            outcome.step = Display::Step::done;
            outcome.asks = "text for " + secretFor_ + " (hidden): ";
            outcome.kept = history.keeps(false);
            return outcome;
        }
        // No secure field: what is typed after the line, meant as its text, is asked for all
        // the same, unseen, and dropped, however soon it comes.
        if (field || (found && dynamic_cast<const TextView*>(found.view.get()))) {
            outcome.step = Display::Step::failed;
            Display::reportFailure(
                CommandResult::failed(quoteText(command->target) +
                                      " is not a secure field: its text goes on the line (type " +
                                      command->target + " TEXT)"),
                said, columns);
        } else {
            outcome.step = display_.execute(line, said, columns);
        }
        said << droppedNote << '\n';
        outcome.asks = "text for " + command->target + ", dropped (hidden): ";
    } else {
        outcome.step = display_.execute(line, said, columns);
        if (outcome.step == Display::Step::done && command) outcome.touched = touchedView(*command);
    }
    outcome.said = said.str();
    outcome.kept = outcome.step != Display::Step::skipped &&
                   history.keeps(outcome.step == Display::Step::failed);
    return outcome;
}

LineRunner::Outcome LineRunner::answer(const std::string& text, int columns) {
    Outcome outcome;
    if (secretFor_.empty()) return outcome;
    // Exactly as typed: no quoting, never a command.
    const auto result = display_.commands().type(secretFor_, text);
    if (result) outcome.touched = secretFor_;
    secretFor_.clear();
    std::ostringstream said;
    if (!result) Display::reportFailure(result, said, columns);
    outcome.step = result ? Display::Step::done : Display::Step::failed;
    outcome.said = said.str();
    return outcome;
}

}  // namespace platform
