#include "platform/display/TerminalFrame.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/display/ScreenCommand.h"

namespace platform {

namespace {

// What the first screen's status line tells a newcomer.
constexpr std::string_view firstNote = "help lists the commands";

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

// What a command said, each line filled at words to the terminal's width, as help's text is.
std::string filledToWidth(std::string_view text, int columns) {
    if (columns <= 0) return std::string(text);
    std::string filled;
    while (!text.empty()) {
        const auto end = text.find('\n');
        filled += filledLines(text.substr(0, end), static_cast<std::size_t>(columns));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return filled;
}

}  // namespace

TerminalFrame::TerminalFrame() {
    pager_.setNote(std::string(firstNote));
}

std::string TerminalFrame::waitingText(const std::vector<std::string>& lines, std::size_t after) {
    std::string text;
    const std::size_t shown = std::min(lines.size(), waitingShown);
    for (std::size_t i = 0; i < shown; ++i)
        text.append(commandPrompt).append(lines[i]).append("\n");
    if (const std::size_t rest = lines.size() - shown + after; rest > 0)
        text += "-- " + std::to_string(rest) + " more waiting --\n";
    return text;
}

std::string TerminalFrame::make(std::string dump, const Typing& typing) {
    shown_ = std::move(dump);
    waiting_ = waitingText(typing.waiting, typing.waitingAfter);
    promptRows_ = Pager::promptRows(typing.promptLine, typing.columns);
    pager_.setPromptLine(typing.promptLine);
    return pager_.frame(shown_, reading_, filledToWidth(message_, typing.columns) + waiting_,
                        matches_, typing.rows, typing.columns);
}

bool TerminalFrame::outdated(const Typing& typing) const {
    return waitingText(typing.waiting, typing.waitingAfter) != waiting_ ||
           Pager::promptRows(typing.promptLine, typing.columns) != promptRows_;
}

void TerminalFrame::offer(const std::vector<std::string>& matches, int columns) {
    if (matches.empty()) return;
    matches_ = Pager::inColumns(shownMatches(matches), columns);
    pager_.toListing();
}

void TerminalFrame::startCommand(const std::string& touched) {
    if (toReading_) {
        pager_.toReading();
    } else {
        pager_.toView(touched);
    }
}

void TerminalFrame::said(std::string text, bool toRead) {
    pager_.setNote({});
    toReading_ = toRead;
    message_ = toRead ? std::string() : text;
    reading_ = toRead ? std::move(text) : std::string();
    matches_.clear();
}

void TerminalFrame::clearSaid() {
    message_.clear();
    reading_.clear();
    matches_.clear();
}

}  // namespace platform
