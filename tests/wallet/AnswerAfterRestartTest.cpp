// A restart while a withdrawal or transfer is out lets its screen go; the service's answer
// still reaches the member, as the toast the screen would have shown, on the screen in front.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WalletTest.h"
#include "app/api/Envelope.h"
#include "app/shell/Restart.h"
#include "app/shell/Session.h"
#include "app/shell/StoredSettings.h"
#include "app/wallet/WalletScreen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

namespace wallettest {
namespace {

struct Answer {
    const char* name;
    Reply reply;
    std::string toast;  // empty: none
};

TEST_P(BothScreensTest, TheAnswerToARequestWhoseScreenARestartLetGoShowsOnTheScreenInFront) {
    const auto& c = GetParam();
    for (const auto& answer :
         {Answer{"good", accepted(), WalletScreen::kSentMessage},
          Answer{"refused", refused({"Not enough in this wallet", "0301"}),
                 "Not enough in this wallet\n"},
          Answer{"no answer", Reply::raw("", 502),
                 std::string(envelope::kConnectionMessage) + "\nPlease exit Application!"},
          // The session's own business: the new session is under way.
          Answer{"token expired", refused({"Expired", "0003"}), ""}}) {
        SCOPED_TRACE(answer.name);
        service().reset();
        service().on("login", accepted({{"token", "tok-2"}}));
        service().on("user_name", accepted({{"name", "Demo Member"}}));
        service().on("panel_status", accepted());
        service().on("dashboard", accepted({{"type", "2"}}));
        service().on(c.pageType, historyPage(c, 1, 0, 10));
        StoredSettings::write("0", StoredSettings::loginType);
        platform::Application::shared().reset();
        Session::shared().resetForTesting();  // each restart here is the first in a row

        // Opened over the tab bar's main page, as a member reaches it.
        auto first = platform::Storyboard::instantiate("MainPageStoryboard", "viewController");
        auto screen = support::ScreenDriver::show(first);
        auto wallet = platform::Storyboard::instantiate(c.storyboard, c.identifier);
        first->present(wallet, false);
        screen.settle();
        ASSERT_EQ(screen.screenName(), c.screen);
        fillRequest(screen, c, "12.5");

        support::HeldReply held(answer.reply);
        service().then(c.requestType, held.reply());
        screen.tap(c.button);
        ASSERT_TRUE(screen.runUntil([&] { return held.isChosen(); }));
        restartForService(*wallet);
        std::weak_ptr<platform::ViewController> letGo = wallet;
        wallet.reset();
        ASSERT_TRUE(screen.runUntil([&] { return screen.screenName() == "MainTabBarController"; }));

        held.release();
        screen.settle();
        EXPECT_EQ(screen.screenName(), "MainTabBarController");
        if (answer.toast.empty())
            EXPECT_FALSE(screen.isShowing("toast"));
        else
            EXPECT_EQ(screen.text("toast"), answer.toast);
        EXPECT_EQ(service().count(c.requestType), 1u);
        EXPECT_EQ(service().count("login"), 1u);  // the new session's alone
        EXPECT_TRUE(letGo.expired());
    }
}

// Run on both screens by the suite's one instantiation, beside its other cases.

}  // namespace
}  // namespace wallettest
