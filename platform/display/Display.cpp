#include "platform/display/Display.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/HandedTerminalModes.h"
#include "platform/display/LineEditor.h"
#include "platform/display/LineRunner.h"
#include "platform/display/TerminalFrame.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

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

// The member's commands, a line at a time, each at most Display::longestLine bytes: a longer
// one is taken as a mark, and what follows of it up to its newline is dropped unkept. Standard
// input is read as it comes, without ever blocking, so that the main loop runs while nothing
// has been typed and an ending signal ends the wait; another stream always has its answer
// ready.
class CommandInput {
  public:
    explicit CommandInput(std::istream& in) : in_(in), fd_(&in == &std::cin ? STDIN_FILENO : -1) {}

    // The next line, after waiting for it with the main loop running (`tooLong` for a line
    // longer than Display::longestLine, whose text is not kept); false at the end of the
    // input, and once an ending signal has arrived.
    bool next(std::string& line, bool& tooLong) {
        auto& loop = MainLoop::shared();
        while (!ready() && !loop.endingSignal())
            loop.runUntil([&] { return ready() || loop.endingSignal() != 0; }, idleLimit, fd_);
        if (loop.endingSignal() || lines_.empty()) return false;
        tooLong = !lines_.front();
        line = tooLong ? std::string() : std::move(*lines_.front());
        lines_.pop_front();
        return true;
    }

  private:
    // Whether a line, or the end, can be taken without waiting.
    bool ready() {
        if (fd_ < 0) {
            while (!ended_ && lines_.empty()) readStream();
        } else if (!ended_ && lines_.empty()) {
            readDescriptor();
        }
        return ended_ || !lines_.empty();
    }

    void readStream() {
        in_.read(chunk_, sizeof chunk_);
        gather({chunk_, static_cast<std::size_t>(in_.gcount())});
        if (!in_) end();
    }

    void readDescriptor() {
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return;
        const ssize_t got = ::read(fd_, chunk_, sizeof chunk_);
        if (got > 0) {
            gather({chunk_, static_cast<std::size_t>(got)});
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            end();
        }
    }

    // Takes what was read: each finished line in turn, the last one unfinished as a part.
    void gather(std::string_view read) {
        while (!read.empty()) {
            const auto end = read.find('\n');
            if (skipping_) {
                if (end == std::string_view::npos) return;
                skipping_ = false;
                read.remove_prefix(end + 1);
                continue;
            }
            const std::string_view piece = read.substr(0, end);
            if (part_.size() + piece.size() > Display::longestLine) {
                part_ = std::string();
                lines_.emplace_back();
                skipping_ = true;
                continue;
            }
            part_.append(piece);
            if (end == std::string_view::npos) return;
            lines_.emplace_back(std::exchange(part_, std::string()));
            read.remove_prefix(end + 1);
        }
    }

    // The last line needs no newline.
    void end() {
        if (!part_.empty()) lines_.emplace_back(std::exchange(part_, std::string()));
        ended_ = true;
    }

    std::istream& in_;
    const int fd_;
    char chunk_[64 * 1024];
    std::deque<std::optional<std::string>> lines_;  // finished lines; nullopt for one too long
    std::string part_;                              // of the line not finished yet
    bool skipping_ = false;                         // dropping the rest of a line too long
    bool ended_ = false;
};

// Standard input's terminal while the display reads a hidden answer from it as a plain line:
// the terminal echoes nothing, and its modes come back after the line, or at an end at once
// (plainTerminalStep). Neither the quit key nor the suspend key acts meanwhile: quit would end
// the program, and a stop give the terminal to the shell, with the echo still off. Main thread.
class UnechoedLine {
  public:
    UnechoedLine() {
        if (::tcgetattr(STDIN_FILENO, &before_) != 0) return;
        termios unechoed = before_;
        unechoed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        unechoed.c_cc[VQUIT] = _POSIX_VDISABLE;
        unechoed.c_cc[VSUSP] = _POSIX_VDISABLE;
        held_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &unechoed) == 0;
    }
    ~UnechoedLine() { giveBack(); }
    UnechoedLine(const UnechoedLine&) = delete;
    UnechoedLine& operator=(const UnechoedLine&) = delete;

    static void giveBack() {
        if (std::exchange(held_, false)) ::tcsetattr(STDIN_FILENO, TCSANOW, &before_);
    }

  private:
    static inline termios before_{};
    static inline bool held_ = false;
};

// What the display does with a terminal it reads as plain lines when the program ends at once
// (a second interrupt) or its end waits long: the modes of a hidden answer come back, and what
// was typed and never read (a secret typed ahead among it) is not left as the shell's next
// command, as the line editor does.
void plainTerminalStep(MainLoop::TerminalStep step) {
    if (step != MainLoop::TerminalStep::givingBack) return;
    UnechoedLine::giveBack();
    LineEditor::dropUnreadInput();
}

// Runs what the program needs before a frame is drawn; the time until which the next line
// waits for the program to become quiet. A screen is drawn at once, with what was queued for
// it run (a tap's busy overlay, the first screen's loading state), so that a slow reply never
// looks like a hang. The next line still waits for quiet, up to the settle limit from now.
TimePoint beforeDrawing(std::chrono::milliseconds settleLimit) {
    MainLoop::shared().runUntilIdle();
    return SteadyClock::now() + settleLimit;
}

// What the word at the cursor may become, given the line before it.
LineEditor::Completions completions(const ScreenCommands& commands, std::string_view before) {
    switch (ScreenCommand::wordAfter(before)) {
        case ScreenCommand::Word::command:
            return LineEditor::Completions{false, ScreenCommand::names()};
        case ScreenCommand::Word::view:
            return LineEditor::Completions{false, commands.paths()};
        case ScreenCommand::Word::file:
            return LineEditor::Completions{true, {}};
        case ScreenCommand::Word::other:
            break;
    }
    return LineEditor::Completions{};
}

// The display at the process's own terminal: the member types at the line editor while the
// frame follows the program; each line is taken once the program is quiet or the settle limit
// has passed, as piped, so that lines typed ahead run each after the previous one's answer.
class EditorLoop {
  public:
    EditorLoop(Display& display, std::chrono::milliseconds settleLimit)
        : display_(display),
          settleLimit_(settleLimit),
          editor_(std::string(TerminalFrame::commandPrompt)),
          runner_(display) {
        editor_.setCompleter(
            [this](std::string_view before) { return completions(display_.commands(), before); });
        editor_.setPauseAfter(&LineRunner::waitsForText);
        // Ctrl-C ends a wait as it ends a shell's sleep; the program goes on.
        editor_.setInterrupt([this] { return display_.commands().interruptWait(); });
        // The member keeps typing, and the screen keeps following the program, during a wait.
        display_.commands().setWhileWaiting([this] {
            follow();
            return editor_.inputDescriptor();
        });
    }
    ~EditorLoop() { display_.commands().setWhileWaiting({}); }
    EditorLoop(const EditorLoop&) = delete;
    EditorLoop& operator=(const EditorLoop&) = delete;

    void run() {
        for (;;) {
            const auto settled = beforeDrawing(settleLimit_);
            frame_.startCommand(touched_);
            draw();
            waitForLine(settled);
            if (!editor_.hasLine() || MainLoop::shared().endingSignal()) return;
            if (!runLine()) return;
        }
    }

  private:
    TerminalFrame::Typing typing() {
        const auto [rows, columns] = editor_.screenSize();
        auto waiting = editor_.waitingLines(TerminalFrame::waitingShown);
        const std::size_t after = editor_.waitingCount() - waiting.size();
        return {std::move(waiting), editor_.promptLine(), rows, columns, after};
    }

    void draw() { draw(display_.dump()); }
    // With the screen's dump as it is now.
    void draw(const std::string& dump) {
        ranAtDump_ = MainLoop::shared().ranCount();
        frame_.page(editor_.takePaging());
        const auto now = typing();
        frame_.offer(editor_.takeMatches(), now.columns);
        editor_.redraw(frame_.make(dump, now), {now.rows, now.columns});
    }

    // The screen is looked at again only when the main loop has run something since the last
    // look, and drawn when it changed or the terminal or the member asks; and when the typed
    // line came to take more rows or fewer, so that the frame keeps fitting.
    void follow() {
        editor_.readAvailable();
        // What was said of a line whose answer Ctrl-C skipped: the note on that answer goes.
        if (editor_.takeCancelled()) frame_.said(runner_.cancel(), false);
        if (editor_.needsRedraw() || frame_.outdated(typing())) return draw();
        auto& loop = MainLoop::shared();
        if (loop.ranCount() == ranAtDump_) return;
        ranAtDump_ = loop.ranCount();
        if (auto dump = display_.dump(); frame_.outdated(dump)) draw(dump);
    }

    // Until the next line (or the end of the input) may be taken; the member types and the
    // screen follows meanwhile.
    void waitForLine(TimePoint settled) {
        auto& loop = MainLoop::shared();
        for (;;) {
            const bool pending = editor_.hasLine() || editor_.ended();
            if (readyToTake(pending, settled)) return;
            const int input = editor_.inputDescriptor();
            loop.runUntil(
                [&] {
                    return (input >= 0 && editor_.hasInput()) || editor_.needsRedraw() ||
                           loop.ranCount() != ranAtDump_ || (pending && loop.isQuiescent());
                },
                pending ? untilSettled(settled) : idleLimit, input);
            follow();
        }
    }

    // Takes the next line and runs it; false once it ends the display.
    bool runLine() {
        const bool answers = editor_.nextLineAnswers();
        const std::string line = editor_.takeLine();
        const int columns = editor_.screenSize().second;
        const auto outcome = answers ? runner_.answer(line, columns) : runner_.run(line, columns);
        if (outcome.kept) editor_.remember(line);
        touched_ = outcome.touched;
        if (!outcome.asks.empty()) {
            // The question takes the prompt; an error the line met stays above it.
            editor_.ask(outcome.asks, !outcome.asksShown);
            if (outcome.said.empty())
                frame_.clearSaid();
            else
                frame_.said(outcome.said, false);
            return true;
        }
        if (outcome.step == Display::Step::quit) return false;
        if (outcome.step != Display::Step::skipped)
            frame_.said(outcome.said, outcome.step == Display::Step::help);
        return true;
    }

    Display& display_;
    const std::chrono::milliseconds settleLimit_;
    LineEditor editor_;
    TerminalFrame frame_;
    LineRunner runner_;
    std::uint64_t ranAtDump_ = 0;
    std::string touched_;  // by the last line: its screen shows it
};

}  // namespace

Display::Display(std::shared_ptr<Window> window, DisplayOptions options)
    : commands_(window ? std::move(window) : Application::shared().keyWindow()), options_(options) {
    commands_.setTabBarHint(options_.tabBarHint);
}

int Display::run(std::shared_ptr<Window> window, std::istream& in, std::ostream& out,
                 DisplayOptions options) {
    Display display(std::move(window), options);
    return display.run(in, out);
}

bool Display::isTerminal(const std::istream& in, const std::ostream& out) {
    return &in == &std::cin && &out == &std::cout && ::isatty(STDIN_FILENO) &&
           ::isatty(STDOUT_FILENO);
}

bool Display::placesTheCursor() {
    const char* kind = std::getenv("TERM");
    return kind && *kind && std::string_view(kind) != "dumb";
}

int Display::run(std::istream& in, std::ostream& out) {
    MainLoop::shared().adoptCurrentThread();
    commands_.setPageWait(options_.settleLimit);  // a list hidden while its page loads
    const bool terminal = isTerminal(in, out);
    if (terminal && placesTheCursor()) {
        const int status = runLineEditor(out);
        // The member's quit or Ctrl-D: an interrupt from here on is a second word. The end of
        // piped input is nobody's word (a signal after it is the first).
        MainLoop::shared().endingBegins();
        return status;
    }
    // Read as plain lines: a terminal shows what is typed with its own echo again.
    giveBackHandedTerminalModes();
    // Held to the program's end, which may wait for the disk while the member types.
    if (terminal) MainLoop::shared().setTerminalHolder(&plainTerminalStep);
    const int status = runPiped(in, out, terminal);
    if (terminal) MainLoop::shared().endingBegins();
    return status;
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
        if (columns > 0)
            if (auto unknown = ScreenCommand::unknownAtTerminal(line); !unknown.empty())
                error = std::move(unknown);
        reportFailure(CommandResult::failed(error, ScreenCommand::meant(line)), out, columns);
        return Step::failed;
    }
    if (command->verb == ScreenCommand::Verb::quit) return Step::quit;
    if (command->verb == ScreenCommand::Verb::help) {
        out << ScreenCommand::help(command->target, columns);
        return Step::help;
    }
    auto result = commands_.perform(*command);
    if (result) {
        // At a terminal, what it did that the screen does not show.
        if (columns > 0 && !result.hint.empty()) out << result.hint << '\n';
        return Step::done;
    }
    reportFailure(result, out, columns);
    return Step::failed;
}

int Display::runPiped(std::istream& in, std::ostream& out, bool prompted) {
    settle();
    out << dump() << std::flush;
    CommandInput input(in);
    std::string line;
    bool tooLong = false;
    // The member at a terminal that cannot place the cursor is asked for each line.
    auto next = [&] {
        if (prompted) out << TerminalFrame::commandPrompt << std::flush;
        if (input.next(line, tooLong)) return true;
        // The shell's prompt after the end of the input (Ctrl-D) starts a line of its own.
        if (prompted) out << '\n' << std::flush;
        return false;
    };
    // At such a terminal, a `type ID` without a text asks for the field's text on a prompt of
    // its own, the terminal's echo off for a secure field; the answer is taken as a line is.
    auto answer = [&](const LineRunner::Question& question) {
        std::optional<UnechoedLine> unechoed;
        if (!question.shown) unechoed.emplace();
        out << question.prompt << std::flush;
        const bool answered = input.next(line, tooLong);
        // The Enter of a hidden answer is not echoed either.
        if (!question.shown || !answered) out << '\n' << std::flush;
        return answered;
    };
    // Once the output is gone (its reader went away), nothing shows the commands: the rest of
    // the input is left unread, and the end is a failure.
    while (out && next()) {
        Step step = Step::failed;
        const auto question =
            prompted && !tooLong ? LineRunner::question(line, commands_) : std::nullopt;
        if (question && !answer(*question)) break;
        if (tooLong) {
            reportFailure(
                CommandResult::failed("line too long (more than " + std::to_string(longestLine) +
                                      " bytes): dropped up to its newline"),
                out, 0);
        } else if (question) {
            // Exactly as typed: no quoting, never a command.
            const auto result = commands_.type(question->target, line);
            if (!result) reportFailure(result, out, 0);
            step = result ? Step::done : Step::failed;
        } else {
            step = execute(line, out);
        }
        if (step == Step::quit) break;
        if (step == Step::skipped) continue;
        out << std::flush;
        settle();
        out << dump() << std::flush;
        if (step == Step::failed && options_.bail) return 1;
    }
    return out ? 0 : 1;
}

int Display::runLineEditor(std::ostream& out) {
    out << std::flush;
    EditorLoop(*this, options_.settleLimit).run();
    return 0;
}

}  // namespace platform
