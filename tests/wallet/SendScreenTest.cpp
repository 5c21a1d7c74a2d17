// What is the transfer screen's own: the recipient, named while the id is typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WalletTest.h"
#include "app/shell/StoredSettings.h"

namespace wallettest {
namespace {

// Types ids into the recipient field and checks the name label, the lookups sent and the toasts.
// Most tests prepare the service's answers, open the screen, type, and then let the screen run
// until it settles or a condition holds. Held replies keep an answer back, so that the field can
// change while a lookup is still out. The rule behind these races is that an answer counts only
// while its lookup is the newest one. The last two tests turn to the transfer itself and the
// recipient it carries.
class SendTest : public WalletTest {
  protected:
    const WalletCase& c = sendScreen();
};

Reply named(const std::string& name) {
    return accepted({{"name", name}});
}

TEST_F(SendTest, TheRecipientIsNamedWhileTheIdIsTyped) {
    service().on("user_name", named("Ann Lee"));
    auto screen = openLoaded(c);
    EXPECT_EQ(screen.text("receiverNameTextView"), "unknown");
    EXPECT_EQ(screen.text("btnTransfer"), "Transfer");
    // The literal holds a leading blank and a backslash followed by "n", not a line feed. Both
    // must reach the service untrimmed and unconverted.
    screen.type("reciverIdTextField", " 1002\\n").settle();
    EXPECT_EQ(screen.text("receiverNameTextView"), "Ann Lee");
    json expected = {
        {"req_type", "user_name"}, {"token", kToken}, {"id", kMemberId}, {"user", " 1002\\n"}};
    EXPECT_EQ(bodies("user_name"), std::vector<json>{expected});
}

TEST_F(SendTest, AnEmptiedFieldIsUnknownWithoutAsking) {
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "1002").settle();
    ASSERT_EQ(screen.text("receiverNameTextView"), "Demo Member");
    screen.type("reciverIdTextField", "");
    // Read before the screen settles: the label changes with the typing itself and waits for no
    // answer.
    EXPECT_EQ(screen.text("receiverNameTextView"), "unknown");
    screen.settle();
    // The one lookup is the one for "1002"; emptying the field added none.
    EXPECT_EQ(service().count("user_name"), 1u);
}

TEST_F(SendTest, ANameThatIsNoTextLeavesTheLabelEmpty) {
    service().on("user_name", accepted({{"name", 7}}));
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "1002").settle();
    // The lookup was accepted, so the label is empty and not "unknown", which stands for a refusal
    // or an empty field.
    EXPECT_EQ(screen.text("receiverNameTextView"), "");
}

TEST_F(SendTest, ARefusedLookupIsUnknownThenTheLadderRuns) {
    service().on("user_name", refused({"No such member", "0404"}));
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "99").settle();
    EXPECT_EQ(screen.text("receiverNameTextView"), "unknown");
    // The code "0404" is taken out of the refusal's texts, and the remaining text ends in a line
    // feed.
    EXPECT_EQ(screen.text("toast"), "No such member\n");
}

TEST_F(SendTest, ALookupRefusedForItsTokenIsRepeatedWithTheFieldsCurrentText) {
    // This refusal serves the first lookup only; the later ones get "Bo".
    service().then("user_name", refused({"0003"}));
    service().on("user_name", named("Bo"));
    auto screen = openLoaded(c);
    {
        // Keeps the token renewal open until the block ends, which leaves time to change the
        // field.
        HeldReplies held("login");
        screen.type("reciverIdTextField", "5");
        // The refusal is handled on the main queue before the token is asked for.
        ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
        EXPECT_EQ(screen.text("receiverNameTextView"), "unknown");
        // Changed while the token is renewed: this lookup answers first, the repeat last.
        screen.type("reciverIdTextField", "56");
        // The lookup for "56" must have reached the service before the login answer is let go, or
        // the repeat would not surely be the third request.
        ASSERT_TRUE(service().waitFor("user_name", 2));
    }
    screen.settle();
    auto sent = bodies("user_name");
    ASSERT_EQ(sent.size(), 3u);
    // The three lookups ask for "5", "56" and "56" again: the repeat reads the field anew and does
    // not resend the refused "5".
    EXPECT_EQ(sent[2].at("user"), "56");
    EXPECT_EQ(sent[2].at("token"), "tok-2");
    EXPECT_EQ(screen.text("receiverNameTextView"), "Bo");
}

// The name on the label always belongs to the text in the field: once the id changes, the
// earlier recipient's name is gone until the new lookup answers.
TEST_F(SendTest, TheNameOfTheEarlierRecipientGoesWhenTheIdChanges) {
    service().then("user_name", named("Forty-two"));
    service().then("user_name", named("Forty-three"));
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "42").settle();
    ASSERT_EQ(screen.text("receiverNameTextView"), "Forty-two");
    {
        // Holds the lookup for "43" open, so that the label can be read between the typing and the
        // answer.
        HeldReplies held("user_name");
        screen.type("reciverIdTextField", "43");
        EXPECT_EQ(screen.text("receiverNameTextView"), "");
        ASSERT_TRUE(held.waitUntilHeld());
        screen.runUntilIdle();
        // Read again once the screen has run its pending work, since "Forty-two" must not come
        // back while the answer is out.
        EXPECT_EQ(screen.text("receiverNameTextView"), "");
    }
    screen.settle();
    EXPECT_EQ(screen.text("receiverNameTextView"), "Forty-three");
    EXPECT_EQ(service().count("user_name"), 2u);
}

// Answers in another order than asked: only the newest lookup names the recipient.
TEST_F(SendTest, OnlyTheNewestLookupNamesTheRecipient) {
    HeldReply one(named("One"));
    service().then("user_name", one.reply());
    service().then("user_name", named("Twelve"));
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "1");
    // The held reply must be tied to the lookup for "1" before "12" is typed; otherwise the second
    // lookup could be the one to get it.
    ASSERT_TRUE(one.waitUntilChosen());
    screen.type("reciverIdTextField", "12");
    ASSERT_TRUE(screen.runUntil([&] { return screen.text("receiverNameTextView") == "Twelve"; }));
    one.release();
    screen.settle();  // "One" arrives now, too late
    EXPECT_EQ(screen.text("receiverNameTextView"), "Twelve");
    EXPECT_EQ(service().count("user_name"), 2u);
}

TEST_F(SendTest, AnAnswerAfterTheFieldWasEmptiedIsDropped) {
    // Were this refusal still heeded, it would show its text as a toast, so the missing toast
    // proves that it was dropped.
    HeldReply failure(refused({"Slow failure", "0300"}));
    service().then("user_name", failure.reply());
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "7");
    ASSERT_TRUE(failure.waitUntilChosen());
    screen.type("reciverIdTextField", "");
    failure.release();
    screen.settle();
    EXPECT_EQ(screen.text("receiverNameTextView"), "unknown");
    EXPECT_FALSE(screen.isShowing("toast"));
}

TEST_F(SendTest, AnOldRefusalRunsNoLadder) {
    HeldReply oldRefusal(refused({"0003"}));
    service().then("user_name", oldRefusal.reply());
    service().on("user_name", named("Cy"));
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "3");
    ASSERT_TRUE(oldRefusal.waitUntilChosen());
    screen.type("reciverIdTextField", "31");
    ASSERT_TRUE(screen.runUntil([&] { return screen.text("receiverNameTextView") == "Cy"; }));
    oldRefusal.release();
    screen.settle();
    EXPECT_EQ(screen.text("receiverNameTextView"), "Cy");
    // "0003" on the newest lookup leads to a login and a repeat. Here there is no login, and the
    // lookups stay at the two that were typed.
    EXPECT_EQ(service().count("login"), 0u);
    EXPECT_EQ(service().count("user_name"), 2u);
}

TEST_F(SendTest, ATransferNeedsARecipientAfterAGoodAmount) {
    auto screen = openLoaded(c);
    // The recipient stays empty throughout, so each toast shows how far the tests got: a missing
    // amount comes first, and only a good one such as 20 leads on to the recipient.
    screen.type("amountTextField", "").tap("btnTransfer");
    EXPECT_EQ(screen.text("toast"), "Amount not entered!");
    screen.advance(5);
    screen.type("amountTextField", "20").tap("btnTransfer");
    EXPECT_EQ(screen.text("toast"), "Receiver ID not entered!");
    screen.advance(5);
    // The recipient is still missing, yet the malformed amount is what gets reported.
    screen.type("amountTextField", "5.").tap("btnTransfer");
    EXPECT_EQ(screen.text("toast"), "Amount you entered is invalid!");
    screen.settle();
    EXPECT_EQ(service().count("transfer_request"), 0u);
}

TEST_F(SendTest, TheTransferGoesToTheIdAsTyped) {
    service().on("transfer_request", accepted());
    auto screen = openLoaded(c);
    screen.type("reciverIdTextField", "10\\n02").type("amountTextField", "20").tap("btnTransfer");
    screen.settle();
    json expected = {{"req_type", "transfer_request"},
                     {"token", kToken},
                     {"id", kMemberId},
                     {"amount", "20"},
                     {"user", "10\\n02"}};
    // The typed backslash and "n" travel as two characters, and the looked-up name is no part of
    // the request.
    EXPECT_EQ(bodies("transfer_request"), std::vector<json>{expected});
    EXPECT_EQ(screen.text("receiverNameTextView"), "Demo Member");
}

}  // namespace
}  // namespace wallettest
