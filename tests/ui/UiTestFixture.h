/*
 * Gives UI tests a known starting state and a way to watch view controllers. The main loop,
 * application, pasteboard and image picker are shared by the whole process, so UiTest resets them
 * around each case and puts a manual clock on the loop. Time then moves when a test calls
 * advance(), and queued work runs through runLoop(). A derived fixture that overrides SetUp() must
 * call UiTest::SetUp() first.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uitest {

// Every case starts with an empty main loop owned by the test's thread, a manual clock and
// a fresh application state.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& loop = platform::MainLoop::shared();
        loop.reset();
        // Must follow reset(), which also forgets the main thread; the other way round the test
        // would run with none adopted.
        loop.adoptCurrentThread();
        clock = std::make_shared<platform::ManualClock>();
        loop.setClock(clock);
        platform::Application::shared().reset();
        platform::Pasteboard::general().clear();
        platform::ImagePicker::resetSourceAvailability();
    }
    void TearDown() override {
        platform::Application::shared().reset();
        platform::MainLoop::shared().reset();
    }

    static void runLoop() { platform::MainLoop::shared().runUntilIdle(); }
    static void advance(double seconds) {
        // The cast drops any fraction smaller than one tick of platform::Duration.
        platform::MainLoop::shared().advance(
            std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    }

    // A key window with `root`, shown, and the appearance events run.
    std::shared_ptr<platform::Window> showInWindow(std::shared_ptr<platform::ViewController> root) {
        auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 375, 667});
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        runLoop();
        return window;
    }

    std::shared_ptr<platform::ManualClock> clock;
};

// A controller that writes its life-cycle events into a shared journal as "NAME:event".
class JournalController : public platform::ViewController {
  public:
    // Controllers given the same journal write into one list, so a test can check the order of
    // events between them, as in "a:willDisappear" before "b:didAppear". The journal must not be
    // null, since note() uses it unchecked.
    JournalController(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}

    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }

    const std::string& name() const { return name_; }

  private:
    void note(const char* event) { journal_->push_back(name_ + ":" + event); }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

}  // namespace uitest
