// The line editor's input: keys handed to Readline, or held unseen while reading is paused.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// Readline's headers use FILE without including stdio themselves.
#include <readline/readline.h>

#include "platform/display/LineEditor.h"
#include "platform/display/LineEditorInternal.h"

namespace platform {

namespace {

constexpr char interruptKey = '\x03';  // Ctrl-C
constexpr char endKey = '\x04';        // Ctrl-D

bool isLineEnd(char key) {
    return key == '\r' || key == '\n';
}

// Whether the member typed something (or the input ended) that can be read without blocking.
bool terminalHasInput() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

}  // namespace

bool LineEditor::hasInput() const {
    if (!held_.empty() && !paused()) return true;
    return inputDescriptor() >= 0 && terminalHasInput();
}

int LineEditor::nextKey(FILE* stream) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (!editor || editor->held_.empty()) return rl_getc(stream);
    const auto key = static_cast<unsigned char>(editor->held_.front());
    editor->held_.pop_front();
    return key;
}

int LineEditor::keyWaiting() {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    return (editor && !editor->held_.empty()) || terminalHasInput();
}

void LineEditor::readAvailable() {
    // The terminal is the shell's: reading it would stop the program.
    if (lineEditorInternal::terminalGivenBack) return;
    // Bounded, so that a flood of input cannot hold the screen still.
    for (int i = 0; i < 4096 && !ended_; ++i) {
        if (paused()) {
            if (!holdTyped()) return;
        } else if (!held_.empty() || terminalHasInput()) {
            rl_callback_read_char();
            noteReach();
        } else {
            return;
        }
    }
}

// While reading is paused: what is typed is taken off the terminal unseen, a key at a time as
// the editor reads it, for the editor to read once the line that paused it has been taken.
// Ctrl-C and Ctrl-D at the start of a line act at once, as on an empty line; elsewhere they are
// keys of their line like any other.
bool LineEditor::holdTyped() {
    if (held_.size() >= heldLimit || !terminalHasInput()) return false;
    char key = 0;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        ended_ = true;  // the terminal went away
        return false;
    }
    if (got != 1) return true;
    const bool lineStart = held_.empty() || isLineEnd(held_.back());
    if (lineStart && key == interruptKey) {
        interruptProgram();
        return false;
    }
    if (lineStart && key == endKey) {
        endWhilePaused();
        return false;
    }
    held_.push_back(key);
    return true;
}

// Ctrl-D while a line waits for what is typed after it: the input ends there. The lines that
// wait before that one still run; it and what was held after it are dropped, as nothing can
// answer it now.
void LineEditor::endWhilePaused() {
    std::fill(held_.begin(), held_.end(), '\0');
    held_.clear();
    const auto first =
        std::find_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.pauses; });
    answers_ -= static_cast<std::size_t>(
        std::count_if(first, lines_.end(), [](const Line& line) { return line.answer; }));
    lines_.erase(first, lines_.end());
    pausing_ = 0;
    ended_ = true;
}

int LineEditor::inputDescriptor() const {
    // Given back to end, the terminal is not read again: waiting on it (readable once it hangs
    // up) would keep the loop from ever taking the ending signal.
    if (ended_ || lineEditorInternal::terminalGivenBack) return -1;
    return paused() && held_.size() >= heldLimit ? -1 : STDIN_FILENO;
}

bool LineEditor::paused() const {
    return pausing_ > 0;
}

}  // namespace platform
