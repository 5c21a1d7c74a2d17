/*
 * Turns one command line into an Outcome, either by executing it or by leaving a question open
 * whose text comes in a second call. `run` sets `asking_` and `askedFor_`; `answer` or `cancel`
 * then closes the question, and another `run` forgets it. An empty `askedFor_` while `asking_` is
 * set means the coming text is thrown away, with `slipSaid_` holding the error to show again.
 */
#include "platform/display/LineRunner.h"

#include <sstream>
#include <utility>

#include "platform/display/HistoryRules.h"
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

// Judged from the text alone, without the screen, so it also holds for an ID that turns out not to
// exist. It has to cover both branches of `run` that set `asking_`.
bool LineRunner::waitsForText(const std::string& line) {
    std::string error;
    return asksForText(ScreenCommand::parse(line, error)) ||
           !ScreenCommand::slippedType(line).empty();
}

std::optional<LineRunner::Question> LineRunner::question(std::string_view line,
                                                         const ScreenCommands& commands) {
    std::string error;
    const auto command = ScreenCommand::parse(line, error);
    if (!asksForText(command)) return std::nullopt;
    const auto found = commands.find(command->target);
    auto* field = found ? dynamic_cast<const TextField*>(found.view.get()) : nullptr;
    // With no such view, or one of another kind, there is no question, and `run` goes on to its
    // dropping branch.
    if (!field && !(found && dynamic_cast<const TextView*>(found.view.get()))) return std::nullopt;
    // A text view leaves `field` null, so its answer is always shown.
    const bool secure = field && field->isSecureTextEntry();
    return Question{command->target,
                    "text for " + command->target + (secure ? " (hidden): " : ": "), !secure};
}

LineRunner::Outcome LineRunner::run(const std::string& line, int columns) {
    asking_ = false;
    // Judged by the screen the line meets, before it changes it.
    const HistoryRules history(line, display_.commands());
    std::string error;
    const auto command = ScreenCommand::parse(line, error);
    const std::string slipped = ScreenCommand::slippedType(line);
    Outcome outcome;
    std::ostringstream said;
    if (const auto asked = question(line, display_.commands())) {
        asking_ = true;
        askedFor_ = asked->target;
        outcome.step = Display::Step::done;
        outcome.asks = asked->prompt;
        outcome.asksShown = asked->shown;
        // Nothing has been executed yet, so the line counts as not failed.
        outcome.kept = history.keeps(false);
        return outcome;
    }
    if (asksForText(command) || !slipped.empty()) {
        const std::string target = command ? command->target : slipped;
        // A slipped verb or name, or a view that takes no text: what is typed after the line,
        // meant as its text, is asked for all the same, unseen, and dropped, however soon it
        // comes.
        outcome.step = display_.execute(line, said, columns);
        asking_ = true;
        askedFor_.clear();
        // Stored before the note is added, so that `answer` can put `droppedSaid` in its place and
        // `cancel` can return the error alone.
        slipSaid_ = said.str();
        said << droppedNote << '\n';
        outcome.asks = "text for " + target + ", dropped (hidden): ";
    } else {
        outcome.step = display_.execute(line, said, columns);
        if (outcome.step == Display::Step::done && command) outcome.touched = touchedView(*command);
    }
    outcome.said = said.str();
    // A skipped line is never kept; for the others the rules are told whether the line failed.
    outcome.kept = outcome.step != Display::Step::skipped &&
                   history.keeps(outcome.step == Display::Step::failed);
    return outcome;
}

LineRunner::Outcome LineRunner::answer(const std::string& text, int columns) {
    Outcome outcome;
    // The exchange closes the question as it tests it: a second answer, or one never asked for,
    // types nothing and returns a skipped outcome.
    if (!std::exchange(asking_, false)) return outcome;
    if (askedFor_.empty()) {
        outcome.step = Display::Step::failed;
        outcome.said = slipSaid_ + std::string(droppedSaid) + '\n';
        return outcome;
    }
    // Exactly as typed: no quoting, never a command.
    const auto result = display_.commands().type(askedFor_, text);
    if (result) outcome.touched = askedFor_;
    std::ostringstream said;
    if (!result) Display::reportFailure(result, said, columns);
    outcome.step = result ? Display::Step::done : Display::Step::failed;
    outcome.said = said.str();
    return outcome;
}

std::string LineRunner::cancel() {
    // The exchange comes first so that `asking_` is cleared for either kind of question; a real
    // one returns an empty string.
    const bool dropping = std::exchange(asking_, false) && askedFor_.empty();
    return dropping ? slipSaid_ : std::string();
}

}  // namespace platform
