#include <iostream>
#include <memory>

#include "app/shell/AppDelegate.h"
#include "app/shell/Functions.h"
#include "app/storyboards/Storyboards.h"
#include "platform/dispatch/MainLoop.h"
#include "platform/display/Display.h"
#include "platform/ui/Application.h"

int main() {
    // A setting that cannot work ends the program before anything starts.
    if (auto problem = Functions::startupProblem()) {
        std::cerr << *problem << '\n';
        return 2;
    }
    platform::MainLoop::shared().adoptCurrentThread();
    registerStoryboards();
    auto& application = platform::Application::shared();
    application.launch(std::make_shared<AppDelegate>(), "SplashStoryboard");
    int status = platform::Display::run(application.keyWindow(), std::cin, std::cout);
    application.delegate()->willTerminate(application);
    // Nobody runs the main queue from here on: release any thread still waiting for it.
    platform::MainLoop::shared().shutdown();
    return status;
}
