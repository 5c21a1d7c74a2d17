#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/shell/AppDelegate.h"
#include "app/shell/Functions.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/display/Display.h"
#include "platform/display/HandedTerminalModes.h"
#include "platform/display/LineEditor.h"
#include "platform/display/ScreenCommand.h"
#include "platform/display/StandardOutput.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

namespace {

constexpr const char* usage =
    "usage: member-app [--bail]\n"
    "Shows the top screen and reads commands on standard input, one a line.\n"
    "  --bail  with piped input, stop at the first command that fails, with status 1\n"
    "  --help  print this and end\n"
    "At a terminal, `type ID` with no text asks for a secure field's text (a password)\n"
    "without showing it.\n"
    "For a field that is not secure it asks the same way, and shows what is typed.\n";

// Standard descriptors the starter closed (`<&-`, `>&-`) are opened on /dev/null before
// anything else opens one, so that no descriptor of the program's own takes their numbers (the
// main loop's wake descriptor read as the input). Input so reads as empty; output is opened for
// reading only, so that a write fails as it did on the closed descriptor, and is reported.
void openClosedStandardDescriptors() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest number free, which is this one: those below it are open.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

// A write to standard output that failed, said as Unix programs say it; the status to end with.
int writeFailed(int error) {
    std::cerr << "member-app: write error: " << std::strerror(error) << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    // First, while the main thread is the only one: every later thread starts with the ending
    // signals blocked.
    auto& loop = platform::MainLoop::shared();
    loop.endOnSignals();
    loop.adoptCurrentThread();
    // Written while the main loop takes the signals: a reader who stopped reading never keeps
    // an ending signal waiting.
    platform::StandardOutput output(std::cout, STDOUT_FILENO);
    // An end before the display reads its input (a setting that cannot work) gives the terminal
    // back the modes its starter handed over.
    std::atexit(platform::giveBackHandedTerminalModes);
    platform::DisplayOptions options;
    options.tabBarHint = "signing in brings the tab bar";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--bail") {
            options.bail = true;
        } else if (argument == "--help") {
            std::cout << usage << '\n' << platform::ScreenCommand::help() << std::flush;
            // Its reader gone (`member-app --help | head -1`): ended as by a closed pipe.
            if (const int signal = loop.endingSignal()) platform::MainLoop::endBy(signal);
            return output.error() ? writeFailed(output.error()) : 0;
        } else {
            std::cerr << "member-app: unknown option \"" << argument
                      << "\" (--help lists the options)\n";
            return 2;
        }
    }
    // A setting that cannot work ends the program before anything starts.
    if (auto problem = Functions::startupProblem()) {
        std::cerr << *problem << '\n';
        return 2;
    }
    registerStoryboards();
    auto& application = platform::Application::shared();
    application.launch(std::make_shared<AppDelegate>(), "SplashStoryboard");
    int status = platform::Display::run(application.keyWindow(), std::cin, std::cout, options);
    application.delegate()->willTerminate(application);
    // Nobody runs the main queue from here on: release any thread still waiting for it.
    loop.shutdown();
    // However the program ends, what the member did is on disk before it goes (a second
    // ending signal meanwhile ends it at once).
    platform::UserDefaults::standard().flush();
    // What was typed while the end waited is the program's, not the shell's next command.
    platform::LineEditor::dropUnreadInput();
    if (const int signal = loop.endingSignal()) platform::MainLoop::endBy(signal);
    return output.error() ? writeFailed(output.error()) : status;
}
