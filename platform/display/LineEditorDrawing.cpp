// The line editor's drawing: the frame above the prompt's line, redrawn in place, and the prompt.
#include <cstdio>
#include <string>
#include <utility>

// Readline's headers use FILE without including stdio themselves.
#include <readline/readline.h>

#include "platform/dispatch/MainLoop.h"
#include "platform/display/LineEditor.h"
#include "platform/display/LineEditorInternal.h"
#include "platform/display/Quoting.h"

namespace platform {

// While a hidden answer is typed: the prompt alone, nothing of what is typed, not even its
// length.
void LineEditor::redisplayHidden() {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    std::fputs("\r", stdout);
    if (editor) std::fputs(editor->question_.c_str(), stdout);
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
}

bool LineEditor::needsRedraw() const {
    return lineEditorInternal::lineEditorRedrawAsked != 0 || MainLoop::shared().sizeChanged() ||
           redrawWanted_ || paging_ != 0 || !matches_.empty();
}

// Ctrl-L: the frame drawn again whole, as full-screen programs do, rather than readline's
// clearing the screen for the prompt alone.
int LineEditor::redrawWhole(int, int) {
    LineEditor* editor = lineEditorInternal::activeLineEditor;
    if (editor) {
        editor->drawn_.forget();
        editor->redrawWanted_ = true;
    }
    return 0;
}

std::string LineEditor::promptLine() const {
    if (asking_ && hidden_) return question_;
    return (asking_ ? question_ : prompt_) +
           (rl_line_buffer ? std::string(rl_line_buffer, static_cast<std::size_t>(rl_end))
                           : std::string());
}

std::pair<int, int> LineEditor::screenSize() {
    // The frame drawn after a resize is laid out for the new size.
    if (MainLoop::shared().takeSizeChange()) {
        rl_reset_screen_size();
        drawn_.forget();
    }
    int rows = 0;
    int columns = 0;
    rl_get_screen_size(&rows, &columns);
    return {rows, columns};
}

void LineEditor::noteReach() {
    const auto [rows, columns] = drawnSize_;
    if (rows > 0 && columns > 0 && promptTop_ + rowCount(promptLine() + ' ', columns) > rows)
        drawn_.forget();
}

void LineEditor::redraw(const std::string& screen, std::pair<int, int> size) {
    drawnSize_ = size;
    lineEditorInternal::lineEditorRedrawAsked = 0;
    redrawWanted_ = false;
    if (lineEditorInternal::terminalGivenBack) return;  // no frame over the shell's screen
    if (lineEditorInternal::lineEditorFrameLost) {
        lineEditorInternal::lineEditorFrameLost = 0;
        drawn_.forget();
    }
    const std::string changes = drawn_.update(screen, drawnSize_.first, drawnSize_.second);
    std::fwrite(changes.data(), 1, changes.size(), stdout);
    // The frame ends at the start of a blank row: readline draws its prompt and line anew there.
    rl_on_new_line();
    if (asking_ && hidden_) {
        redisplayHidden();
    } else {
        rl_redisplay();
    }
    std::fflush(stdout);
    promptTop_ = drawn_.height();
    noteReach();
}

}  // namespace platform
