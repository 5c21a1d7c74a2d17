// A request whose connection dies after the service read it reaches the service once and
// shows as the connection failure it is.

#include <gtest/gtest.h>

#include <string>

#include "WalletTest.h"
#include "app/api/Envelope.h"
#include "app/wallet/WalletScreen.h"

namespace wallettest {
namespace {

// The history page came on the connection that the request then reuses; the service drops it
// after reading the request, before any byte of the answer.
TEST_P(BothScreensTest, ARequestLostWithItsKeptAliveConnectionIsSentOnceAndShownAsAFailure) {
    const auto& c = GetParam();
    auto screen = openLoaded(c);
    fillRequest(screen, c, "12.5");
    screen.settle();
    service().then(c.requestType, Reply::dropped());
    service().on(c.requestType, accepted());

    screen.tap(c.button).settle();

    auto sent = service().requests(c.requestType);
    ASSERT_EQ(sent.size(), 1u);
    auto pages = service().requests(c.pageType);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(sent[0].connection, pages.back().connection) << "not a kept-alive connection";
    EXPECT_EQ(screen.text("toast"),
              std::string(envelope::kConnectionMessage) + "\nPlease exit Application!");
    EXPECT_NE(screen.text("toast"), WalletScreen::kSentMessage);
}

// Run on both screens by the suite's one instantiation, beside its other cases.

}  // namespace
}  // namespace wallettest
