#include "platform/display/Display.h"

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditor.h"
#include "platform/display/Pager.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

constexpr std::string_view clearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view commandPrompt = "> ";
// How long one sleep of the main loop may last while the display waits for the member; the
// loop wakes sooner for any input, block, timer or ended background work.
constexpr std::chrono::milliseconds idleLimit = std::chrono::hours(1);

// Whether a line (or the end) can be read from `in` without blocking. Only standard input
// can block; other streams always have their answer ready.
bool inputReady(const std::istream& in) {
    if (&in != &std::cin) return true;
    if (std::cin.rdbuf()->in_avail() > 0) return true;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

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
    if (!isTerminal(in, out)) return runPiped(in, out);
    // The line editor works on the process's own terminal; other streams get plain lines.
    if (&in == &std::cin && &out == &std::cout && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))
        return runLineEditor(out);
    return runTerminal(in, out);
}

bool Display::settle() {
    return MainLoop::shared().runUntilQuiescent(options_.settleLimit);
}

Display::Step Display::execute(std::string_view line, std::ostream& out) {
    std::string error;
    const auto command = ScreenCommand::parse(line, error);
    if (!command) {
        if (error.empty()) return Step::skipped;
        out << "error: " << error << '\n';
        return Step::done;
    }
    if (command->verb == ScreenCommand::Verb::quit) return Step::quit;
    if (command->verb == ScreenCommand::Verb::help) {
        out << ScreenCommand::help(command->target);
        return Step::done;
    }
    if (auto result = commands_.perform(*command); !result)
        out << "error: " << result.error << '\n';
    return Step::done;
}

int Display::runPiped(std::istream& in, std::ostream& out) {
    settle();
    out << dump() << std::flush;
    std::string line;
    while (std::getline(in, line)) {
        const Step step = execute(line, out);
        if (step == Step::quit) break;
        if (step == Step::skipped) continue;
        out << std::flush;
        settle();
        out << dump() << std::flush;
    }
    return 0;
}

int Display::runTerminal(std::istream& in, std::ostream& out) {
    auto& loop = MainLoop::shared();
    std::string lastError;
    auto draw = [&](const std::string& screen) {
        out << clearScreen << screen << lastError << commandPrompt << std::flush;
    };
    // Only standard input can keep the member waiting; other streams are always ready.
    const int input = &in == &std::cin ? STDIN_FILENO : -1;
    std::string line;
    for (;;) {
        settle();
        std::string shown = dump();
        draw(shown);
        // Timers keep running while the member types; the screen follows what they change.
        while (!inputReady(in)) {
            const auto ran = loop.ranCount();
            loop.runUntil([&] { return inputReady(in) || loop.ranCount() != ran; }, idleLimit,
                          input);
            if (loop.ranCount() == ran) continue;
            if (auto now = dump(); now != shown) {
                shown = std::move(now);
                draw(shown);
            }
        }
        if (!std::getline(in, line)) break;
        std::ostringstream errors;
        const Step step = execute(line, errors);
        if (step == Step::quit) break;
        if (step == Step::done) lastError = errors.str();
    }
    out << '\n' << std::flush;
    return 0;
}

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
    std::string message;  // the last command's error or help, shown until the next command
    std::string matches;  // what the member's Tab offered, shown until the next command
    std::string shown;
    std::uint64_t ranAtDump = 0;
    Pager pager;
    auto draw = [&] {
        ranAtDump = loop.ranCount();
        shown = dump();
        pager.page(editor.takePaging());
        if (auto offered = editor.takeMatches(); !offered.empty()) {
            matches.clear();
            for (const auto& match : offered) matches += (matches.empty() ? "" : "  ") + match;
            matches += '\n';
        }
        const auto [rows, columns] = editor.screenSize();
        editor.redraw(std::string(clearScreen) +
                      pager.frame(shown, message + matches, rows, columns));
    };
    // The screen is looked at again only when the main loop has run something since the last
    // look, and drawn when it changed or the terminal or the member asks.
    auto follow = [&] {
        editor.readAvailable();
        if (editor.needsRedraw()) return draw();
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
    for (;;) {
        settle();
        pager.toTop();
        draw();
        while (!editor.hasLine() && !editor.ended()) {
            const int input = editor.inputDescriptor();
            loop.runUntil(
                [&] {
                    return (input >= 0 && LineEditor::inputReady()) || editor.needsRedraw() ||
                           loop.ranCount() != ranAtDump;
                },
                idleLimit, input);
            follow();
        }
        if (!editor.hasLine()) break;
        std::ostringstream messages;
        const Step step = execute(editor.takeLine(), messages);
        if (step == Step::quit) break;
        if (step == Step::done) {
            message = messages.str();
            matches.clear();
        }
    }
    return 0;
}

}  // namespace platform
