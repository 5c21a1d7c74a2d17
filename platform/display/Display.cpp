#include "platform/display/Display.h"

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditor.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

constexpr std::string_view clearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view prompt = "> ";
// How often the screen is compared with what was drawn while the member types or waits.
constexpr std::chrono::milliseconds redrawCheck{250};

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
    std::string lastError;
    auto draw = [&](const std::string& screen) {
        out << clearScreen << screen << lastError << prompt << std::flush;
    };
    std::string line;
    for (;;) {
        settle();
        std::string shown = dump();
        draw(shown);
        // Timers keep running while the member types; the screen follows them.
        while (!inputReady(in)) {
            MainLoop::shared().runUntil([&in] { return inputReady(in); }, redrawCheck);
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
    LineEditor editor{std::string(prompt)};
    std::string message;  // the last command's error or help, shown until the next command
    std::string shown;
    auto draw = [&] {
        shown = dump();
        editor.redraw(std::string(clearScreen) + shown + message);
    };
    // The member keeps typing, and the screen keeps following the program, during a wait.
    struct StopFollowing {
        ScreenCommands& commands;
        ~StopFollowing() { commands.setWhileWaiting({}); }
    } stopFollowing{commands_};
    auto lastCheck = std::chrono::steady_clock::now();
    commands_.setWhileWaiting([&] {
        editor.readAvailable();
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheck < redrawCheck && !editor.needsRedraw()) return;
        lastCheck = now;
        if (editor.needsRedraw() || dump() != shown) draw();
    });
    for (;;) {
        settle();
        draw();
        while (!editor.hasLine() && !editor.ended()) {
            MainLoop::shared().runUntil(
                [&editor] { return LineEditor::inputReady() || editor.needsRedraw(); },
                redrawCheck);
            editor.readAvailable();
            if (editor.needsRedraw() || dump() != shown) draw();
        }
        if (!editor.hasLine()) break;
        std::ostringstream messages;
        const Step step = execute(editor.takeLine(), messages);
        if (step == Step::quit) break;
        if (step == Step::done) message = messages.str();
    }
    return 0;
}

}  // namespace platform
