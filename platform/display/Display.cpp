#include "platform/display/Display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <sstream>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditor.h"
#include "platform/display/Pager.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"

namespace platform {

namespace {

constexpr std::string_view clearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view commandPrompt = "> ";
// What the first screen's status line tells a newcomer.
constexpr std::string_view firstNote = "help lists the commands";
// The lines typed ahead shown above the prompt; a long paste is counted, so the screen fits.
constexpr std::size_t waitingShown = 5;
// How long one sleep of the main loop may last while the display waits for the member; the
// loop wakes sooner for any input, block, timer or ended background work.
constexpr std::chrono::milliseconds idleLimit = std::chrono::hours(1);

// Whether the display stops following the program to take what waits (the next line, or the
// end of the input): once the program is quiet or the settle limit has passed; at once for an
// ending signal.
bool readyToTake(bool waiting, TimePoint settled) {
    auto& loop = MainLoop::shared();
    return loop.endingSignal() ||
           (waiting && (loop.isQuiescent() || SteadyClock::now() >= settled));
}

// What is left of the wait for quiet before the next command (none once it has passed).
std::chrono::milliseconds untilSettled(TimePoint settled) {
    return std::max(std::chrono::milliseconds{},
                    std::chrono::ceil<std::chrono::milliseconds>(settled - SteadyClock::now()));
}

// The member's commands, a line at a time. Standard input is read as it comes, without ever
// blocking, so that the main loop runs while nothing has been typed and an ending signal ends
// the wait; another stream always has its answer ready.
class CommandInput {
  public:
    explicit CommandInput(std::istream& in) : in_(in), fd_(&in == &std::cin ? STDIN_FILENO : -1) {}

    // The descriptor to wait on, or -1 when nothing needs waiting for.
    int descriptor() const { return ended_ ? -1 : fd_; }

    // Whether a line, or the end, can be taken without waiting.
    bool ready() {
        if (fd_ < 0 || ended_ || buffer_.find('\n') != std::string::npos) return true;
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return false;
        char chunk[64 * 1024];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended_ = true;
        }
        return ended_ || buffer_.find('\n') != std::string::npos;
    }

    // The next line, after waiting for it with the main loop running; false at the end of the
    // input, and once an ending signal has arrived.
    bool next(std::string& line) {
        auto& loop = MainLoop::shared();
        if (fd_ < 0) return !loop.endingSignal() && static_cast<bool>(std::getline(in_, line));
        while (!ready() && !loop.endingSignal())
            loop.runUntil([&] { return ready() || loop.endingSignal() != 0; }, idleLimit, fd_);
        if (loop.endingSignal()) return false;
        const auto end = buffer_.find('\n');
        if (end == std::string::npos && buffer_.empty()) return false;
        line = buffer_.substr(0, end);
        buffer_.erase(0, end == std::string::npos ? end : end + 1);
        return true;
    }

  private:
    std::istream& in_;
    const int fd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace

Display::Display(std::shared_ptr<Window> window, DisplayOptions options)
    : commands_(window ? std::move(window) : Application::shared().keyWindow()),
      options_(options) {}

int Display::run(std::shared_ptr<Window> window, std::istream& in, std::ostream& out,
                 DisplayOptions options) {
    Display display(std::move(window), options);
    return display.run(in, out);
}

bool Display::isTerminal(const std::istream& in, const std::ostream& out) const {
    switch (options_.mode) {
        case DisplayMode::piped:
            return false;
        case DisplayMode::terminal:
            return true;
        case DisplayMode::automatic:
            break;
    }
    return &in == &std::cin && &out == &std::cout && ::isatty(STDIN_FILENO) &&
           ::isatty(STDOUT_FILENO);
}

int Display::run(std::istream& in, std::ostream& out) {
    MainLoop::shared().adoptCurrentThread();
    commands_.setPageWait(options_.settleLimit);  // a list hidden while its page loads
    if (!isTerminal(in, out)) return runPiped(in, out);
    // The line editor works on the process's own terminal; other streams get plain lines.
    if (&in == &std::cin && &out == &std::cout && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))
        return runLineEditor(out);
    return runTerminal(in, out);
}

bool Display::settle() {
    return MainLoop::shared().runUntilQuiescent(options_.settleLimit);
}

void Display::reportFailure(const CommandResult& result, std::ostream& out, int columns) {
    out << "error: " << result.error << '\n';
    if (columns > 0 && !result.hint.empty()) out << result.hint << '\n';
}

Display::Step Display::execute(std::string_view line, std::ostream& out, int columns) {
    std::string error;
    const auto command = ScreenCommand::parse(line, error);
    if (!command) {
        if (error.empty()) return Step::skipped;
        out << "error: " << error << '\n';
        return Step::failed;
    }
    if (command->verb == ScreenCommand::Verb::quit) return Step::quit;
    if (command->verb == ScreenCommand::Verb::help) {
        out << ScreenCommand::help(command->target, columns);
        return Step::help;
    }
    auto result = commands_.perform(*command);
    if (result) return Step::done;
    reportFailure(result, out, columns);
    return Step::failed;
}

namespace {

bool isSecureField(const View& view) {
    auto* field = dynamic_cast<const TextField*>(&view);
    return field && field->isSecureTextEntry();
}

}  // namespace

bool Display::typesIntoSecureField(const ScreenCommand& command) const {
    if (command.verb != ScreenCommand::Verb::type) return false;
    auto found = commands_.find(command.target);
    return found && isSecureField(*found.view);
}

std::string Display::secretField(const ScreenCommand& command) const {
    return !command.textGiven && typesIntoSecureField(command) ? command.target : std::string();
}

namespace {

// A secure field, or a view marked as taking secrets, or one inside such a view.
bool takesSecrets(const View& view) {
    if (isSecureField(view) || view.isSecretInput()) return true;
    for (auto at = view.superview(); at; at = at->superview())
        if (at->isSecretInput()) return true;
    return false;
}

}  // namespace

std::optional<bool> Display::holdsSecret(std::string_view line) const {
    const std::string id = ScreenCommand::viewNamed(line);
    if (id.empty()) return false;
    if (auto found = commands_.find(id)) return takesSecrets(*found.view);
    const std::string nearest = commands_.nearestPath(id);
    if (nearest.empty()) return std::nullopt;
    auto found = commands_.find(nearest);
    return found && takesSecrets(*found.view);
}

TimePoint Display::beforeDrawing() {
    // A screen is drawn at once, with what was queued for it run (a tap's busy overlay, the
    // first screen's loading state), so that a slow reply never looks like a hang. The next
    // line still waits for quiet, up to the settle limit from now.
    MainLoop::shared().runUntilIdle();
    return SteadyClock::now() + options_.settleLimit;
}

int Display::runPiped(std::istream& in, std::ostream& out) {
    settle();
    out << dump() << std::flush;
    CommandInput input(in);
    std::string line;
    // Once the output is gone (its reader went away), nothing shows the commands: the rest of
    // the input is left unread, and the end is a failure.
    while (out && input.next(line)) {
        const Step step = execute(line, out);
        if (step == Step::quit) break;
        if (step == Step::skipped) continue;
        out << std::flush;
        settle();
        out << dump() << std::flush;
        if (step == Step::failed && options_.bail) return 1;
    }
    return out ? 0 : 1;
}

int Display::runTerminal(std::istream& in, std::ostream& out) {
    auto& loop = MainLoop::shared();
    std::string lastError;
    auto draw = [&](const std::string& screen) {
        out << clearScreen << screen << lastError << commandPrompt << std::flush;
    };
    CommandInput input(in);
    std::string line;
    for (;;) {
        const auto settled = beforeDrawing();
        std::string shown = dump();
        draw(shown);
        // The next line runs once the program is quiet or the settle limit has passed; timers
        // and replies keep running meanwhile, and the screen follows what they change.
        for (;;) {
            const bool lineReady = input.ready();
            if (readyToTake(lineReady, settled)) break;
            const auto ran = loop.ranCount();
            loop.runUntil(
                [&] {
                    return loop.ranCount() != ran ||
                           (lineReady ? loop.isQuiescent() : input.ready());
                },
                lineReady ? untilSettled(settled) : idleLimit, lineReady ? -1 : input.descriptor());
            if (loop.ranCount() == ran) continue;
            if (auto now = dump(); now != shown) {
                shown = std::move(now);
                draw(shown);
            }
        }
        if (!input.next(line)) break;
        std::ostringstream errors;
        const Step step = execute(line, errors);
        if (step == Step::quit) break;
        if (step != Step::skipped) lastError = errors.str();
    }
    out << '\n' << std::flush;
    return 0;
}

namespace {

// How a list of matches is shown: each match from the last '/' of what they all share (the
// folder or the row typed so far), up to and including its next '/', once each; so a row's
// views are listed by their own names and a list inside the row once, as `LIST/`.
std::vector<std::string> shownMatches(const std::vector<std::string>& matches) {
    if (matches.empty()) return {};
    std::string_view shared = matches.front();
    for (const auto& match : matches) {
        std::size_t same = 0;
        while (same < shared.size() && same < match.size() && shared[same] == match[same]) ++same;
        shared = shared.substr(0, same);
    }
    const auto slash = shared.rfind('/');
    const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    std::vector<std::string> shown;
    for (const auto& match : matches) {
        std::string item = match.substr(std::min(from, match.size()));
        if (const auto next = item.find('/'); next != std::string::npos && next + 1 < item.size())
            item.resize(next + 1);
        if (item.empty()) continue;
        if (std::find(shown.begin(), shown.end(), item) == shown.end()) shown.push_back(item);
    }
    return shown;
}

}  // namespace

int Display::runLineEditor(std::ostream& out) {
    out << std::flush;
    auto& loop = MainLoop::shared();
    LineEditor editor{std::string(commandPrompt)};
    editor.setCompleter([this](std::string_view before) {
        switch (ScreenCommand::wordAfter(before)) {
            case ScreenCommand::Word::command:
                return LineEditor::Completions{false, ScreenCommand::names()};
            case ScreenCommand::Word::view:
                return LineEditor::Completions{false, commands_.paths()};
            case ScreenCommand::Word::file:
                return LineEditor::Completions{true, {}};
            case ScreenCommand::Word::other:
                break;
        }
        return LineEditor::Completions{};
    });
    // The command lines on their way to the history, in the order they ran; one that held a
    // secret stays out. A line whose view was neither on the screen nor near a name there is
    // judged again once the next line has run and the program is quiet, by the screen then:
    // it may have come ahead of the screen with its view. Until then the lines after it wait.
    struct Ran {
        std::string line;
        std::optional<bool> secret;
    };
    std::vector<Ran> ran;
    auto remember = [&](bool screenSettled) {
        for (std::size_t i = 0; screenSettled && i + 1 < ran.size(); ++i)
            if (!ran[i].secret) ran[i].secret = holdsSecret(ran[i].line).value_or(false);
        std::size_t judged = 0;
        for (; judged < ran.size() && ran[judged].secret; ++judged)
            if (!*ran[judged].secret) editor.remember(ran[judged].line);
        ran.erase(ran.begin(), ran.begin() + static_cast<std::ptrdiff_t>(judged));
    };
    // `type ID` without a text may ask for a secret once it runs: what follows it is its
    // answer then, read only after the question is asked, so it is never shown nor run.
    editor.setPauseAfter([](const std::string& line) {
        std::string error;
        const auto command = ScreenCommand::parse(line, error);
        return command && command->verb == ScreenCommand::Verb::type && !command->textGiven;
    });
    std::string message;    // the last command's error, shown until the next command
    std::string reading;    // what the last `help` printed, paged with the screen
    std::string matches;    // what the member's Tab offered, shown until the next command
    std::string secretFor;  // the secure field whose text is being asked for
    std::string shown;
    std::string waiting;  // the lines typed ahead, each after the prompt, until they run
    std::uint64_t ranAtDump = 0;
    int promptRows = 1;  // of the frame drawn last
    Pager pager;
    pager.setNote(std::string(firstNote));
    auto typedAhead = [&] {
        const auto lines = editor.waitingLines();
        std::string text;
        for (std::size_t i = 0; i < lines.size() && i < waitingShown; ++i)
            text.append(commandPrompt).append(lines[i]).append("\n");
        if (lines.size() > waitingShown)
            text += "-- " + std::to_string(lines.size() - waitingShown) + " more waiting --\n";
        return text;
    };
    auto draw = [&] {
        ranAtDump = loop.ranCount();
        shown = dump();
        waiting = typedAhead();
        pager.page(editor.takePaging());
        const auto [rows, columns] = editor.screenSize();
        if (auto offered = editor.takeMatches(); !offered.empty()) {
            matches = Pager::inColumns(shownMatches(offered), columns);
            pager.toListing();
        }
        const std::string promptLine = editor.promptLine();
        promptRows = Pager::promptRows(promptLine, columns);
        pager.setPromptLine(promptLine);
        editor.redraw(std::string(clearScreen) +
                      pager.frame(shown, reading, message + waiting, matches, rows, columns));
    };
    // The screen is looked at again only when the main loop has run something since the last
    // look, and drawn when it changed or the terminal or the member asks; and when the typed
    // line came to take more rows or fewer, so that the frame keeps fitting.
    auto follow = [&] {
        editor.readAvailable();
        if (editor.needsRedraw() || typedAhead() != waiting) return draw();
        if (Pager::promptRows(editor.promptLine(), editor.screenSize().second) != promptRows)
            return draw();
        if (loop.ranCount() == ranAtDump) return;
        ranAtDump = loop.ranCount();
        if (dump() != shown) draw();
    };
    // The member keeps typing, and the screen keeps following the program, during a wait.
    struct StopFollowing {
        ScreenCommands& commands;
        ~StopFollowing() { commands.setWhileWaiting({}); }
    } stopFollowing{commands_};
    commands_.setWhileWaiting([&] {
        follow();
        return editor.inputDescriptor();
    });
    bool toReading = false;
    for (;;) {
        const auto settled = beforeDrawing();
        remember(false);
        if (toReading) {
            pager.toReading();
        } else {
            pager.toTop();
        }
        draw();
        // The next line (or the end of the input) is taken once the program is quiet or the
        // settle limit has passed, as piped, so that lines typed ahead run each after the
        // previous one's answer; the member types and the screen follows meanwhile.
        for (;;) {
            const bool pending = editor.hasLine() || editor.ended();
            if (readyToTake(pending, settled)) break;
            const int input = editor.inputDescriptor();
            loop.runUntil(
                [&] {
                    return (input >= 0 && LineEditor::inputReady()) || editor.needsRedraw() ||
                           loop.ranCount() != ranAtDump || (pending && loop.isQuiescent());
                },
                pending ? untilSettled(settled) : idleLimit, input);
            follow();
        }
        if (!editor.hasLine() || loop.endingSignal()) break;
        // The lines that ran before are judged by the screen they led to, now it has come.
        remember(true);
        const bool answersSecret = editor.nextLineIsSecret();
        const std::string line = editor.takeLine();
        // Ctrl-C cancelled the question for a secret: the line is a command again.
        if (!answersSecret && !editor.askingSecret()) secretFor.clear();
        const int columns = editor.screenSize().second;
        std::ostringstream messages;
        Step step = Step::done;
        if (answersSecret) {
            // The text asked for, typed unseen: exactly as typed, no quoting, never a command.
            if (secretFor.empty()) continue;
            if (auto result = commands_.type(secretFor, line); !result)
                reportFailure(result, messages, columns);
            secretFor.clear();
        } else {
            std::string error;
            const auto command = ScreenCommand::parse(line, error);
            // Judged by the screen it meets, before it changes it.
            if (command || !error.empty()) ran.push_back({line, holdsSecret(line)});
            if (auto field = command ? secretField(*command) : std::string(); !field.empty()) {
                secretFor = std::move(field);
                editor.askSecret("text for " + secretFor + " (hidden): ");
                message.clear();
                reading.clear();
                matches.clear();
                continue;
            }
            step = execute(line, messages, columns);
        }
        if (step == Step::quit) break;
        if (step == Step::skipped) continue;
        pager.setNote({});
        toReading = step == Step::help;
        message = toReading ? std::string() : messages.str();
        reading = toReading ? messages.str() : std::string();
        matches.clear();
    }
    return 0;
}

}  // namespace platform
