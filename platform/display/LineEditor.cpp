// The line editor's glue to Readline: its hooks and keys, finished lines, questions, completion.
#include "platform/display/LineEditor.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// Readline's headers use FILE without including stdio themselves.
#include <readline/history.h>
#include <readline/readline.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditorInternal.h"
#include "platform/display/MemberFiles.h"
#include "platform/display/Quoting.h"

namespace platform {

namespace lineEditorInternal {

LineEditor* activeLineEditor = nullptr;

}  // namespace lineEditorInternal

namespace {

// File names are completed where `image` reads them (memberFile): the names in the folder the
// word names that start as its last part does, written as the word writes the folder, so
// `~/pi` gives `~/pic.png` and a relative name comes from the member's start folder.
std::vector<std::string> fileCandidates(std::string_view word) {
    const auto slash = word.rfind('/');
    const std::string folder(slash == std::string_view::npos ? "" : word.substr(0, slash + 1));
    const std::string_view start = word.substr(folder.size());
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator
             entry(memberFile(folder.empty() ? "." : folder), error),
         end;
         !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (name.starts_with(start)) names.push_back(folder + name);
    }
    return names;
}

// Whether a completed name is a folder (it gets a '/'), read as `image` reads it: readline has
// put the home folder for a leading `~`. Readline frees what it is handed back.
int statFromStartFolder(char** name) {
    if (!name || !*name || **name == '/') return 0;
    const std::string resolved = memberFile(*name).string();
    std::free(*name);
    *name = ::strdup(resolved.c_str());
    return 1;
}

}  // namespace

LineEditor::LineEditor(std::string prompt) : prompt_(std::move(prompt)) {
    using namespace lineEditorInternal;
    activeLineEditor = this;
    saveTerminalModes();
    installSignalHandlers();
    MainLoop::shared().setTerminalHolder(&lineEditorTerminalStep);
    // The handlers above keep the terminal right; readline's own would act only when it
    // next reads.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    // Readline would export LINES and COLUMNS at each resize: a setenv on the main thread while
    // the URL session's thread reads the environment (libcurl's proxy variables) can crash it.
    rl_change_environment = 0;
    rl_readline_name = "member-app";
    rl_attempted_completion_function = &LineEditor::complete;
    rl_completion_display_matches_hook = &LineEditor::listMatches;
    rl_prep_term_function = &LineEditor::prepareTerminal;
    rl_deprep_term_function = &keepEditorModes;
    rl_filename_stat_hook = &statFromStartFolder;
    // Keys held while reading was paused come first.
    rl_getc_function = &LineEditor::nextKey;
    rl_input_available_hook = &LineEditor::keyWaiting;
    // The editor counts characters as the program does: in UTF-8, whatever locale the
    // environment names. The main thread alone takes the UTF-8 character type (uselocale):
    // whatever readline sets for the process when it starts a line, this thread's counts stay
    // UTF-8, and no other thread's locale changes under it.
    if ((utf8_ = utf8CharacterType())) localeBefore_ = ::uselocale(utf8_);
    std::fflush(stdout);
    writeToTerminal(enterAlternateScreen, sizeof enterAlternateScreen - 1);
    rl_callback_handler_install(prompt_.c_str(), &LineEditor::acceptLine);
    // After the handler's install, which reads the member's inputrc and the locale.
    rl_variable_bind("input-meta", "on");
    rl_variable_bind("output-meta", "on");
    rl_variable_bind("convert-meta", "off");
    rl_bind_keyseq("\\e[5~", &LineEditor::pageUp);
    rl_bind_keyseq("\\e[6~", &LineEditor::pageDown);
    rl_bind_key('\x03', &LineEditor::interrupt);
    rl_bind_key('\x0c', &LineEditor::redrawWhole);
    rl_unbind_key('\x13');  // Ctrl-S: the terminal's stop key, which stops nothing here
}

LineEditor::~LineEditor() {
    using namespace lineEditorInternal;
    // Ending from a suspension: readline must not put back modes the shell now owns.
    rl_deprep_term_function = terminalGivenBack ? nullptr : rl_deprep_terminal;
    rl_callback_handler_remove();
    // What was typed and never read (a secret typed ahead among it) is not left for the shell;
    // a suspended program's terminal is the shell's, and is left alone.
    if (!terminalGivenBack) dropUnreadInput();
    std::fill(held_.begin(), held_.end(), '\0');
    rl_getc_function = rl_getc;
    rl_input_available_hook = nullptr;
    rl_deprep_term_function = rl_deprep_terminal;
    rl_attempted_completion_function = nullptr;
    rl_completion_display_matches_hook = nullptr;
    rl_prep_term_function = rl_prep_terminal;
    rl_filename_stat_hook = nullptr;
    rl_redisplay_function = rl_redisplay;
    rl_unbind_key('\x03');
    rl_bind_key('\x0c', rl_clear_screen);
    rl_bind_key('\x13', rl_forward_search_history);
    std::fflush(stdout);
    restoreTerminal();
    if (utf8_) ::uselocale(localeBefore_);
    MainLoop::shared().setTerminalHolder(nullptr);
    restoreSignalHandlers();
    clear_history();
    activeLineEditor = nullptr;
    terminalGivenBack = 0;
}

void LineEditor::acceptLine(char* line) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (!line) {
        if (editor) editor->ended_ = true;
        return;
    }
    std::string text(line);
    std::free(line);
    if (!editor) return;
    const bool answer = editor->asking_;
    // Readline moved below the line it showed, to draw the prompt again there.
    const std::string shown = (answer ? editor->question_ : editor->prompt_) +
                              (answer && editor->hidden_ ? std::string() : text);
    editor->promptTop_ += rowCount(shown + ' ', editor->drawnSize_.second);
    if (answer) editor->endQuestion();
    const bool pauses = !answer && editor->pauseAfter_ && editor->pauseAfter_(text);
    editor->pausing_ += pauses;
    editor->answers_ += answer;
    editor->lines_.push_back({std::move(text), answer, pauses});
}

void LineEditor::remember(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    // Readline set its place at the end of the history when the next line began, before this
    // one was added: moved to the new end, unless the member has moved from there since.
    const bool atEnd = where_history() >= history_length;
    add_history(line.c_str());
    if (atEnd) using_history();
}

// Ctrl-C: a half-typed line (or the question being asked) is dropped, as shells do; on an
// empty command line it ends a wait under way, or the program is interrupted as the terminal's
// own Ctrl-C did, and so ends the way every interrupt does.
int LineEditor::interrupt(int, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (editor && editor->asking_) {
        editor->endQuestion();
        editor->cancelled_ = true;
    } else if (rl_end == 0) {
        if (editor)
            editor->interruptProgram();
        else
            ::raise(SIGINT);
        return 0;
    }
    rl_replace_line("", 1);
    rl_point = 0;
    rl_mark = 0;
    using_history();
    return 0;
}

// Ctrl-C at the start of a line: what the display ends with it (a wait), or the program, as
// the terminal's own Ctrl-C would.
void LineEditor::interruptProgram() {
    if (!interrupt_ || !interrupt_()) ::raise(SIGINT);
}

void LineEditor::ask(std::string prompt, bool hidden) {
    asking_ = true;
    hidden_ = hidden;
    question_ = std::move(prompt);
    rl_replace_line("", 1);
    rl_point = 0;
    rl_set_prompt(question_.c_str());
    if (hidden_) rl_redisplay_function = &LineEditor::redisplayHidden;
    redrawWanted_ = true;
}

bool LineEditor::takeCancelled() {
    return std::exchange(cancelled_, false);
}

void LineEditor::endQuestion() {
    asking_ = false;
    hidden_ = false;
    rl_set_prompt(prompt_.c_str());
    rl_redisplay_function = rl_redisplay;
    redrawWanted_ = true;
}

std::string LineEditor::takeLine() {
    if (lines_.empty()) return {};
    pausing_ -= lines_.front().pauses;
    answers_ -= lines_.front().answer;
    std::string line = std::move(lines_.front().text);
    lines_.pop_front();
    return line;
}

std::vector<std::string> LineEditor::waitingLines(std::size_t most) const {
    std::vector<std::string> waiting;
    for (auto line = lines_.begin(); line != lines_.end() && waiting.size() < most; ++line)
        if (!line->answer) waiting.push_back(line->text);
    return waiting;
}

char** LineEditor::complete(const char* word, int start, int) {
    rl_attempted_completion_over = 1;  // never readline's own file names unasked
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (!editor || !editor->completer_ || editor->asking_) return nullptr;
    auto offered =
        editor->completer_(std::string_view(rl_line_buffer, static_cast<std::size_t>(start)));
    if (offered.files) {
        // A path is the rest of the line: a space after it would be part of it.
        rl_completion_suppress_append = 1;
        rl_filename_completion_desired = 1;
        offered.candidates = fileCandidates(word);
    }
    editor->candidates_ = std::move(offered.candidates);
    editor->nextCandidate_ = 0;
    return rl_completion_matches(word, &LineEditor::nextCandidate);
}

char* LineEditor::nextCandidate(const char* word, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (!editor) return nullptr;
    const std::string_view prefix(word);
    while (editor->nextCandidate_ < editor->candidates_.size()) {
        const std::string& candidate = editor->candidates_[editor->nextCandidate_++];
        if (candidate.starts_with(prefix)) return ::strdup(candidate.c_str());  // readline frees it
    }
    return nullptr;
}

void LineEditor::listMatches(char** matches, int count, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (!editor) return;
    editor->matches_.clear();
    // matches[0] is what they share; the matches follow it. Folders end in '/', as shells
    // list them.
    for (int i = 1; i <= count; ++i) {
        editor->matches_.emplace_back(matches[i]);
        std::error_code error;
        if (rl_filename_completion_desired &&
            std::filesystem::is_directory(memberFile(matches[i]), error))
            editor->matches_.back() += '/';
    }
}

int LineEditor::pageUp(int, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (editor) --editor->paging_;
    return 0;
}

int LineEditor::pageDown(int, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (editor) ++editor->paging_;
    return 0;
}

int LineEditor::takePaging() {
    return std::exchange(paging_, 0);
}

std::vector<std::string> LineEditor::takeMatches() {
    return std::exchange(matches_, {});
}

}  // namespace platform
