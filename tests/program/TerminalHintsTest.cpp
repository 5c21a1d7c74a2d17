// member-app at a terminal: an error is followed by a line that says what to do next, and a
// picture file is read where the member's shell would read it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/TerminalFixture.h"
#include "tests/program/WalletHistory.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceDouble.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace terminal;

class TerminalHintsTest : public TerminalTest {
  protected:
    // A command, and the end of the frame it leads to (its error and the line after it, or a
    // part of the screen it opens).
    struct Step {
        std::string command;
        std::string shows;
    };

    // Each command, then a frame drawn after it that shows its part, with the prompt.
    void walk(TerminalProgram& app, const std::vector<Step>& steps) {
        // After a failed step the frames to come are not the ones expected.
        if (HasFatalFailure()) return;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.command);
            const std::size_t typed = app.output().size();
            app.type(step.command + "\r");
            ASSERT_TRUE(app.frameShowsAfter(typed, step.shows)) << app.lastFrame();
        }
    }

    static std::string failed(std::string_view error, std::string_view hint) {
        return "error: " + std::string(error) + "\r\n" + std::string(hint) + "\r\n> ";
    }
};

// Screens over the tab bar say how to close them; what lies under the open sheet names the
// sheet's actions.
TEST_F(TerminalHintsTest, ScreensOverTheTabBarSayHowToCloseThem) {
    service.then("withdrawal", wallethistory::page(0, 3, 1));
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    const std::string sheetActions =
        R"(answer the open sheet first: tap sheet/0 "Camera", tap sheet/1 "Photo Album", )"
        R"(tap sheet/2 "Cancel")";
    walk(app,
         {
             {"tap collectionView/0/btnLeft", "screen WithdrawalViewController"},
             {"tab 1", failed("no tab bar on the screen",
                              "the tab bar is under this screen: tap btnBackClick closes it")},
             {"tap tableView/0/btnMore", "screen PopupViewController"},
             {"tab 2", failed("no tab bar on the screen",
                              "the tab bar is under this screen: tap btnHide closes it")},
             {"tap btnHide", "screen WithdrawalViewController"},
             {"tap btnBackClick", "tab 0 MainPageViewController"},
             {"tab 4", "tab 4 SupportViewController"},
             {"tap btnAttachClick", "sheet \"Image Selection\""},
             {"tap btnSendClick",
              failed("view \"btnSendClick\" is covered by the open sheet", sheetActions)},
             {"tab 0", failed("the tab bar is covered by the open sheet", sheetActions)},
             {"tap sheet/1", "screen ImagePicker"},
             {"tab 3", failed("no tab bar on the screen",
                              "the tab bar is under this screen: tap imagePickerCancel closes it")},
             {"tap imagePickerCancel", "tab 4 SupportViewController"},
         });
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// Where no tab bar is under the screen (the first screens, the countdown), tab says that
// signing in brings it: nothing there can be closed to reach one.
TEST_F(TerminalHintsTest, BeforeTheTabBarTabSaysThatSigningInBringsIt) {
    const std::string noTabBar =
        failed("no tab bar on the screen", "signing in brings the tab bar");
    {
        TerminalProgram app(programEnvironment());
        ASSERT_TRUE(app.started()) << std::strerror(errno);
        ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
        walk(app, {
                      {"tab 3", noTabBar},
                      {"tap btnSignin", "screen SignInViewController"},
                      {"tab 3", noTabBar},
                  });
        app.type("\x04");
        EXPECT_EQ(app.waitForExit(), 0) << app.output();
    }
    std::ifstream countdown(support::sourceDir() / "demo" / "countdown.json");
    service.loadScenario(nlohmann::json::parse(countdown));
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashTimerViewController")) << app.output();
    walk(app, {{"tab 3", noTabBar}});
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A view under the busy overlay says that a reply is awaited.
TEST_F(TerminalHintsTest, AViewUnderTheBusyOverlaySaysAReplyIsAwaited) {
    support::HeldReply held(support::refused({"0001"}));
    service.then("signin", held.reply());
    TerminalProgram app(programEnvironment());
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("screen SplashBtnViewController")) << app.output();
    walk(app, {
                  {"tap btnSignin", "screen SignInViewController"},
                  {"type textFieldUserName ann", "field textFieldUserName \"ann\""},
                  {"type textFieldPassword secret", "field textFieldPassword \"******\""},
                  {"tap btnSignin", "busy indicator"},
              });
    ASSERT_TRUE(held.waitUntilChosen());
    walk(app, {{"type textFieldUserName bob",
                failed("\"textFieldUserName\" is covered by \"blureView\"",
                       "the screen is busy: a reply from the service is awaited; wait for it "
                       "(wait 1), then try again")}});
    held.release();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A row, segment or component out of range gives the valid range, or says the list is empty.
TEST_F(TerminalHintsTest, NumbersOutOfRangeGiveTheValidRange) {
    service.then("withdrawal", wallethistory::page(0, 10, 1));
    service.then("transfer", wallethistory::page(0, 0, 1));
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    walk(app, {
                  {"tap collectionView/0/btnLeft", "table tableView rows 10"},
                  {"select tableView 12",
                   failed("\"tableView\" has no row 12", "\"tableView\" has rows 0 to 9")},
                  {"tap tableView/10/btnMore",
                   failed("\"tableView\" has no row 10", "\"tableView\" has rows 0 to 9")},
                  {"segment selectWalletSegment 5",
                   failed("\"selectWalletSegment\" has no segment 5",
                          "\"selectWalletSegment\" has segments 0 to 1")},
                  {"tap btnBackClick", "tab 0 MainPageViewController"},
                  {"tap collectionView/0/btnRight", "table tableView rows 0"},
                  {"scroll tableView 0",
                   failed("\"tableView\" has no row 0", "\"tableView\" is empty: it has no rows")},
              });
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();

    // The pickers of the last registration step.
    TerminalProgram registering(programEnvironment());
    ASSERT_TRUE(registering.started()) << std::strerror(errno);
    ASSERT_TRUE(registering.frameShows("screen SplashBtnViewController")) << registering.output();
    walk(registering, {
                          {"tap btnRegister", "screen RegisterStep1ViewController"},
                          {"type textFieldIntroducer 1001", "field textFieldIntroducer \"1001\""},
                          {"tap btnNext", "screen RegisterStep2ViewController"},
                          {"type textFieldEmail ann@example.com", "field textFieldEmail \"ann"},
                          {"tap btnNext", "picker pickerCost"},
                      });
    // As many costs as the service offers, once its reply is in.
    int costs = 0;
    ASSERT_TRUE(registering.readUntil([&](const std::string&) {
        const auto lines = frameLines(registering.lastFrame());
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string& titles = lines[i + 1];
            if (lines[i].starts_with("picker pickerCost ") &&
                titles.starts_with("  component 0 \""))
                costs = 1 + static_cast<int>(std::count(titles.begin(), titles.end(), '|'));
        }
        return costs >= 2;
    })) << registering.lastFrame();
    walk(registering,
         {
             {"pick pickerCost 1 0",
              failed("\"pickerCost\" has no component 1", "\"pickerCost\" has only component 0")},
             {"pick pickerCost 0 " + std::to_string(costs),
              failed("\"pickerCost\" has no row " + std::to_string(costs) + " in component 0",
                     "component 0 of \"pickerCost\" has rows 0 to " + std::to_string(costs - 1))},
         });
    registering.type("\x04");
    EXPECT_EQ(registering.waitForExit(), 0) << registering.output();
}

// `image` reads `~/NAME` from the home folder and a relative name from the folder the member
// started the program in (as scripts/run passes it); Tab completes from the same folders, and
// an unreadable relative name says where it was looked for.
TEST_F(TerminalHintsTest, PicturesAreReadWhereTheMembersShellWouldReadThem) {
    const auto home = support::makeTempDir("hints-home");
    const auto start = support::makeTempDir("hints-start");
    const auto picture = support::sourceDir() / "demo/files/assets/files/attach1.png";
    std::filesystem::copy_file(picture, home / "from-home.png");
    std::filesystem::copy_file(picture, start / "from-start.png");
    // The program's own folder holds neither.
    ASSERT_FALSE(std::filesystem::exists("from-start.png"));
    auto environment = programEnvironment(signedIn);
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("HOME="); });
    environment.push_back("HOME=" + home.string());
    environment.push_back("MEMBER_APP_START_DIR=" + start.string());
    TerminalProgram app(environment);
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    walk(app, {{"tab 4", "tab 4 SupportViewController"}});

    struct Case {
        std::string typed;      // before Tab
        std::string completed;  // what Tab makes of it
    };
    const Case cases[] = {{"~/from-h", "~/from-home.png"}, {"from-s", "from-start.png"}};
    std::size_t sent = 0;
    for (const auto& pictureCase : cases) {
        const std::string& typed = pictureCase.typed;
        const std::string& completed = pictureCase.completed;
        SCOPED_TRACE(typed);
        walk(app, {
                      {"tap btnAttachClick", "sheet \"Image Selection\""},
                      {"tap sheet/1", "screen ImagePicker"},
                  });
        app.type("image " + typed + "\t");
        ASSERT_TRUE(app.readUntil([&](const std::string&) {
            return app.lineToCursor() == "> image " + completed;
        })) << app.output();
        walk(app, {{"", "tab 4 SupportViewController"}});
        // The picture taken is named below the screen.
        EXPECT_TRUE(
            contains(app.lastFrame(), "\npicture taken: \"" + completed + "\" (png 48x32)\r\n> "))
            << app.lastFrame();
        walk(app, {{"type textFieldMessage " + typed, "field textFieldMessage \"" + typed + "\""}});
        EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
        // The message goes with the picture.
        app.type("tap btnSendClick\r");
        ASSERT_TRUE(service.waitFor("ticket_send", ++sent, terminalPatience));
        const auto request = service.requests("ticket_send").back();
        ASSERT_TRUE(request.json) << request.body;
        EXPECT_EQ(request.json->value("text", ""), typed);
        EXPECT_FALSE(request.json->value("attach", "").empty()) << request.body;
        ASSERT_TRUE(app.frameShows("toast \"Your message has been send successfully!\""))
            << app.lastFrame();
    }

    walk(app, {
                  {"tap btnAttachClick", "sheet \"Image Selection\""},
                  {"tap sheet/1", "screen ImagePicker"},
                  {"image missing.png",
                   failed("cannot read \"missing.png\"",
                          "reason: No such file or directory\r\nlooked in the folder \"" +
                              start.string() + "\"")},
              });
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

// A history whose next page never comes: scroll gives up in time, and says why.
TEST_F(TerminalHintsTest, AScrollWhosePageNeverComesSaysSo) {
    service.then("withdrawal", wallethistory::page(0, 10));
    support::HeldReply nextPage(wallethistory::page(10, 10));
    service.then("withdrawal", nextPage.reply());
    TerminalProgram app(programEnvironment(signedIn));
    ASSERT_TRUE(app.started()) << std::strerror(errno);
    ASSERT_TRUE(app.frameShows("tab 0 MainPageViewController")) << app.output();
    walk(app, {
                  {"tap collectionView/0/btnLeft", "table tableView rows 10"},
                  {"scroll tableView 9",
                   failed("row 9 of \"tableView\" cannot be scrolled into view",
                          "\"tableView\" is hidden while its next page loads, and the page has "
                          "not come: wait, then scroll again")},
              });
    EXPECT_TRUE(nextPage.isChosen());
    nextPage.release();
    // Once the page has come (the screen follows it), the same command scrolls to the row.
    ASSERT_TRUE(app.frameShows("table tableView rows 20")) << app.lastFrame();
    const std::size_t typed = app.output().size();
    app.type("scroll tableView 9\r");
    // The frame after it ran: the line no longer waits above the prompt.
    ASSERT_TRUE(app.readUntil([&](const std::string&) {
        const std::string frame = app.lastFrame();
        return app.frameDrawnAfter(typed) && app.screen().cursorLine() == "> " &&
               !contains(frame, "> scroll tableView 9\r\n");
    })) << app.lastFrame();
    EXPECT_TRUE(contains(app.lastFrame(), "\r\n  row 9 \"")) << app.lastFrame();
    EXPECT_FALSE(contains(app.lastFrame(), "error:")) << app.lastFrame();
    app.type("\x04");
    EXPECT_EQ(app.waitForExit(), 0) << app.output();
}

}  // namespace
