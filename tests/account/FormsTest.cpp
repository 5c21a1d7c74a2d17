// What the six account screens share: a form checked in order, sent as typed while the screen
// shows it is busy, and sent again with a fresh token when the service asks for one.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AccountTest.h"
#include "app/shell/SaveData.h"
#include "app/shell/StoredSettings.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

using support::service;

namespace accounttest {
namespace {

// One row of the table that forms() builds. The tests of FormsTest run once for each row, so a
// screen with the same behaviour is covered by adding a row, not a test.
struct Form {
    std::string name;
    Scene scene;
    std::string screen;  // the screen's class
    // Typed in this order. The first entry must be the field the screen checks first, because one
    // test empties typed.front() and then expects the toast in firstEmptyCheck.
    std::vector<std::pair<std::string, std::string>> typed;
    std::string button;
    std::string reqType;
    // Leave req_type and token out here: body() adds them, with a token that differs between the
    // first send and the repeat.
    json fields;  // the body's members after req_type and token
    // The name is spelled "blureView" on some screens and "blurView" on others, and views are
    // looked up by that exact name.
    std::string blur;
    std::string opens;            // the screen shown after an accepted reply
    std::string firstEmptyCheck;  // the toast when the first field is empty
};

// What the earlier registration steps left for the later ones.
void leaveRegistrationData() {
    SaveData::introducerMail = "intro@example.com";
    SaveData::introducerId = "1001";
    SaveData::allowHand = "true";
    SaveData::email = "new@example.com";
}

// The typed texts are picked so that a change on the way out would show. " ann " keeps its outer
// blanks, two blanks alone count as a filled user name, and the mixed case of the mail address
// stays. In step 3, hand "1" and cost "c1" are typed nowhere: they are what the two wheels give
// when nobody moves them.
std::vector<Form> forms() {
    return {
        {"SignIn",
         kSignIn,
         "SignInViewController",
         {{"textFieldUserName", " ann "}, {"textFieldPassword", "p w"}},
         "btnSignin",
         "signin",
         {{"user", " ann "}, {"pass", "p w"}},
         "blureView",
         "MainTabBarController",
         "Username not entered!"},
        {"PasswordReminder",
         kForgotPass,
         "ForgotPassViewController",
         {{"textFieldUsername", "  "}},
         "btnRequest",
         "password",
         {{"user", "  "}},
         "blureView",
         "SignInViewController",
         "User name not entered!"},
        {"UsernameReminder",
         kForgotUser,
         "ForgotUserViewController",
         {{"textFieldEmail", "Ann.Lee+x@mail.example.COM"}},
         "btnRequest",
         "username",
         {{"mail", "Ann.Lee+x@mail.example.COM"}},
         "blurView",
         "SignInViewController",
         "E-mail not entered!"},
        {"RegisterStep1",
         kStep1,
         "RegisterStep1ViewController",
         {{"textFieldIntroducer", " 1001 "}},
         "btnNext",
         "register_step_1",
         {{"introducer", " 1001 "}},
         "blurView",
         "RegisterStep2ViewController",
         "Introducer ID not entered!"},
        {"RegisterStep2",
         kStep2,
         "RegisterStep2ViewController",
         {{"textFieldEmail", "new@example.com"}},
         "btnNext",
         "register_step_2",
         {{"mail", "new@example.com"}, {"introducer", "1001"}},
         "blureView",
         "RegisterStep3ViewController",
         "E-mail not entered!"},
        {"RegisterStep3",
         kStep3,
         "RegisterStep3ViewController",
         {{"textFieldFullName", "Ann Lee"},
          {"textFieldTransactionID", "tx-1"},
          {"textFieldPaymentApproval", "ap-1"}},
         "btnNext",
         "register_step_3",
         {{"mail", "new@example.com"},
          {"introducer", "1001"},
          {"hand", "1"},
          {"name", "Ann Lee"},
          {"transaction", "tx-1"},
          {"approval", "ap-1"},
          {"cost", "c1"}},
         "blureView",
         "SignInViewController",
         "Full name not entered!"},
    };
}

// Works on a copy of the row's fields, so one row can yield two bodies, such as one with the token
// "old" and one with "fresh". The tests compare whole bodies, so a member too many fails as surely
// as a missing one.
json body(const Form& form, const std::string& token) {
    json whole = form.fields;
    whole["req_type"] = form.reqType;
    whole["token"] = token;
    return whole;
}

// What the screen looked like at the moment one of its busy views was hidden.
struct AtBusyEnd {
    std::string busyView;
    // True when a view named "toast" exists in the form's view at that moment.
    bool toastShown;
    bool splashPresented;
};

// Sits inside a busy view and calls back each time that view is hidden again after it was
// shown, so a case can look at the screen at that very moment.
class HideWatch : public platform::View {
  public:
    explicit HideWatch(std::function<void()> onHidden) : onHidden_(std::move(onHidden)) {}

  protected:
    // May be called without a real change, so shown_ remembers whether the parent has been seen
    // visible. Hidden, shown, hidden, hidden gives one call of onHidden_, at the third step.
    void visibilityMayHaveChanged() override {
        // The parent is the busy view being watched. There is none before the watch is added to it
        // or after it is taken out.
        auto busy = superview();
        if (!busy) return;
        if (!busy->isHidden()) {
            shown_ = true;
        } else if (shown_) {
            // Cleared before the callback runs, so a further notice that arrives during the
            // callback can't report the same hiding twice.
            shown_ = false;
            onHidden_();
        }
    }

  private:
    std::function<void()> onHidden_;
    // Starts false: the busy views are hidden when the form opens, and that must not count as the
    // end of a busy state.
    bool shown_ = false;
};

// Fixture for the table rows. Its two helpers do the steps the tests have in common: opening a
// filled form, and tapping while the busy views are watched.
class FormsTest : public AccountTest, public ::testing::WithParamInterface<Form> {
  protected:
    // Taps the form's button and notes, each time a busy view is hidden, whether the ladder
    // had already acted (a toast on the screen, or the splash screen presented over it).
    std::vector<AtBusyEnd> tapAndWatchTheBusyEnd(support::ScreenDriver& screen) {
        // Taken before the tap, because a restart puts the splash screen on top and the watches
        // belong in the form.
        auto formScreen = screen.screenController();
        // Shared with the callbacks, which stay in the form's view tree after this method has
        // returned.
        auto seen = std::make_shared<std::vector<AtBusyEnd>>();
        for (const std::string& name : {std::string("indicator"), GetParam().blur}) {
            auto busy = formScreen->view()->findView(name);
            if (!busy) screen.fail("no busy view " + name);
            // Weak: the watch lives in the screen's own views.
            std::weak_ptr<platform::ViewController> weakForm = formScreen;
            // The watch is added before the tap, so it sees its busy view both shown and hidden.
            // Each hiding adds one entry, and entries stand in the order of hiding, not in the
            // order of this loop.
            busy->addSubview(std::make_shared<HideWatch>([seen, name, weakForm] {
                auto form = weakForm.lock();
                if (!form) return;
                seen->push_back({name, form->view()->findView("toast") != nullptr,
                                 form->presentedViewController() != nullptr});
            }));
        }
        // Settling lets the reply be handled, so the entries are in place before the copy below is
        // returned.
        screen.tap(GetParam().button).settle();
        return *seen;
    }

    // The saved data goes in before the screen opens, since the later registration steps read it.
    // Replies and tokens are the caller's to set, as the tests need different ones.
    support::ScreenDriver openFilled() {
        leaveRegistrationData();
        auto screen = open(GetParam().scene);
        for (const auto& [field, text] : GetParam().typed) screen.type(field, text);
        return screen;
    }
};

// Holds the reply back to look at the form in its busy state, then lets it through and checks what
// was sent and which screen opened.
TEST_P(FormsTest, SendsTheFieldsAsTypedWhileItShowsItIsBusy) {
    const Form& form = GetParam();
    StoredSettings::write("t1", StoredSettings::token);
    service().on(form.reqType, accepted());
    auto screen = openFilled();
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_FALSE(screen.isShowing(form.blur));

    {
        // The hold lasts as long as this block. Settling inside it could not get past the missing
        // reply, so that comes after the closing brace.
        HeldReplies held(form.reqType);
        screen.tap(form.button);
        // Stops the test here if no request went out, because the busy state checked next would
        // then mean nothing.
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_TRUE(screen.isShowing("indicator"));
        EXPECT_TRUE(screen.isShowing(form.blur));
        // Controls stay usable while the request is out.
        EXPECT_TRUE(screen.find<platform::Control>(form.button)->isEnabled());
    }
    screen.settle();
    // Comparing with a list of one body checks two things at once: a single request was sent, and
    // it holds the typed text unchanged.
    EXPECT_EQ(bodies(form.reqType), std::vector<json>{body(form, "t1")});
    EXPECT_EQ(screen.screenName(), form.opens);
}

// Uses command(), which hands back the reason for a refused tap or entry as text, so the test can
// compare which view was in the way.
TEST_P(FormsTest, EveryControlCanBeReachedUntilTheBusyOverlayCoversThem) {
    const Form& form = GetParam();
    HeldReplies held(form.reqType);
    auto screen = openFilled();
    EXPECT_EQ(screen.untouchable(), std::vector<std::string>{});

    screen.tap(form.button);
    ASSERT_TRUE(held.waitUntilHeld());
    // For the sign-in row, the tap below answers: "btnSignin" is covered by "blureView".
    const std::string covered = "\" is covered by \"" + form.blur + "\"";
    EXPECT_EQ(screen.command("tap " + form.button), "\"" + form.button + covered);
    for (const auto& [field, text] : form.typed) {
        EXPECT_EQ(screen.command("type " + field + " other"), "\"" + field + covered);
        // A refused entry must leave the earlier text in place. A secure field reads back as one
        // asterisk for each character, so the password "p w" is expected as "***".
        EXPECT_EQ(screen.text(field), screen.find<platform::TextField>(field)->isSecureTextEntry()
                                          ? std::string(text.size(), '*')
                                          : text);
    }
    EXPECT_FALSE(screen.untouchable().empty());
    // The hold would otherwise last to the end of the test, and the reply has to arrive before the
    // requests are counted.
    held.release();
    screen.settle();
    // One submission, whatever the member tried meanwhile.
    EXPECT_EQ(bodies(form.reqType).size(), 1u);
}

TEST_P(FormsTest, ATapOnAFormWhoseViewTakesNoTouchesSendsNothing) {
    const Form& form = GetParam();
    auto screen = openFilled();
    // Switches touches off for the form's root view only. The button lies inside it and so takes
    // none either, though the button itself was not changed.
    screen.screenController()->view()->setUserInteractionEnabled(false);
    // The root view has no name, which is why the reason speaks of an unnamed view.
    EXPECT_EQ(screen.command("tap " + form.button),
              "\"" + form.button +
                  "\" does not take touches (it lies in an unnamed view, which takes none)");
    screen.settle();
    EXPECT_EQ(service().count(form.reqType), 0u);
    EXPECT_EQ(screen.screenName(), form.screen);
}

// The order matters here: both busy views must be hidden before the refusal's toast is created.
// Looking at the screen afterwards can't show that, so the watches record it as it happens.
TEST_P(FormsTest, EndsTheBusyStateBeforeTheLadderShowsARefusal) {
    const Form& form = GetParam();
    service().on(form.reqType, refused({"Not allowed", "77"}));
    auto screen = openFilled();
    const auto seen = tapAndWatchTheBusyEnd(screen);

    // One entry for the indicator and one for the overlay. Without this check the loop would pass
    // on an empty list.
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& moment : seen) {
        EXPECT_FALSE(moment.toastShown) << moment.busyView << " hidden after the toast";
        EXPECT_FALSE(moment.splashPresented) << moment.busyView;
    }
    EXPECT_EQ(screen.screenName(), form.screen);
    // The message is shown with a line break after it, and the "77" sent along with it is not part
    // of the toast.
    EXPECT_EQ(screen.text("toast"), "Not allowed\n");
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_FALSE(screen.isShowing(form.blur));
}

// Same order as for a refusal, but the answer "0104" brings up the splash screen instead of a
// toast.
TEST_P(FormsTest, EndsTheBusyStateBeforeTheLadderRestarts) {
    const Form& form = GetParam();
    service().on(form.reqType, refused({"Session over", "0104"}));
    auto screen = openFilled();
    // Kept from before the tap, since the driver's current screen is the splash screen once the
    // restart has happened.
    auto formScreen = screen.screenController();
    const auto seen = tapAndWatchTheBusyEnd(screen);

    ASSERT_EQ(seen.size(), 2u);
    for (const auto& moment : seen) {
        EXPECT_FALSE(moment.splashPresented) << moment.busyView << " hidden after the restart";
        EXPECT_FALSE(moment.toastShown) << moment.busyView;
    }
    ASSERT_NE(formScreen->presentedViewController(), nullptr);
    EXPECT_EQ(formScreen->presentedViewController()->className(), "SplashViewController");
    // The two busy views are looked up in the form's own view, because the form now lies under the
    // splash screen.
    auto busy = formScreen->view();
    EXPECT_TRUE(busy->findView("indicator")->isHidden());
    EXPECT_TRUE(busy->findView(form.blur)->isHidden());
}

// While the token is renewed the cover is gone, but the request is still under way: a tap then
// sends nothing, and the repeat goes out once.
TEST_P(FormsTest, AfterAFreshTokenSendsAgainWithTheFieldsAsTheyStand) {
    const Form& form = GetParam();
    StoredSettings::write("old", StoredSettings::token);
    // then() answers one request and on() the ones after it, so the first send is refused and the
    // repeat is accepted.
    service().then(form.reqType, refused({"0003"}));
    service().on(form.reqType, accepted());
    service().on("login", accepted({{"token", "fresh"}}));
    auto screen = openFilled();
    {
        // Holding the login reply keeps the form between refusal and repeat long enough for the
        // second tap.
        HeldReplies token("login");
        screen.tap(form.button);
        ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
        // If the overlay were still there it would stop the tap below, and the test would no
        // longer show that the form itself ignores it.
        ASSERT_FALSE(screen.isShowing(form.blur));
        screen.tap(form.button);
    }
    screen.settle();

    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    // The two bodies differ in the token alone. A third one would mean that the tap during the
    // renewal had sent something.
    EXPECT_EQ(bodies(form.reqType), (std::vector<json>{body(form, "old"), body(form, "fresh")}));
    EXPECT_EQ(screen.screenName(), form.opens);
}

// The repeat goes through the checks again from the top, so a field emptied during the renewal
// stops it. The new token is stored all the same.
TEST_P(FormsTest, ARepeatAfterTheFirstFieldWasEmptiedShowsItsCheckInstead) {
    const Form& form = GetParam();
    service().then(form.reqType, refused({"0004"}));
    service().on("login", accepted({{"token", "fresh"}}));
    HeldReplies token("login");
    auto screen = openFilled();
    screen.tap(form.button);
    // The refusal is handled and the token request is out; its answer waits for the member.
    ASSERT_TRUE(screen.runUntil([] { return service().count("login") == 1; }));
    EXPECT_FALSE(screen.isShowing("indicator"));
    // The entry gets through because the overlay went away when the refusal was handled.
    screen.type(form.typed.front().first, "");
    token.release();
    screen.settle();

    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_EQ(service().count("login"), 1u);
    // Still the first send only: the repeat ended at its check.
    EXPECT_EQ(service().count(form.reqType), 1u);
    EXPECT_EQ(screen.screenName(), form.screen);
    EXPECT_EQ(screen.text("toast"), form.firstEmptyCheck);
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_FALSE(screen.isShowing(form.blur));
}

// Six rows and seven tests make 42 cases.
INSTANTIATE_TEST_SUITE_P(AccountScreens, FormsTest, ::testing::ValuesIn(forms()), ByName());

// ---------------------------------------------------------------------------

struct FailedCheck {
    std::string name;
    Scene scene;
    // Holds just the fields to fill; a field not named here stays empty.
    std::vector<std::pair<std::string, std::string>> typed;
    std::string button;
    std::string toast;
};

class FirstFailedCheckTest : public AccountTest,
                             public ::testing::WithParamInterface<FailedCheck> {};

// Checks that a failed check ends the submission before the busy state and before any request.
TEST_P(FirstFailedCheckTest, ShowsItsToastAndSendsNothing) {
    const FailedCheck& check = GetParam();
    leaveRegistrationData();
    auto screen = open(check.scene);
    // Counted after the screen has opened, because step 3 asks for its cost list on opening and
    // that request is no result of the tap.
    const auto requestsBefore = service().requests().size();
    for (const auto& [field, text] : check.typed) screen.type(field, text);
    screen.tap(check.button).settle();

    EXPECT_EQ(screen.text("toast"), check.toast);
    EXPECT_FALSE(screen.isShowing("indicator"));
    EXPECT_EQ(service().requests().size(), requestsBefore);
}

const std::vector<std::pair<std::string, std::string>> kStep3Filled = {
    {"textFieldFullName", "Ann"},
    {"textFieldTransactionID", "tx"},
    {"textFieldPaymentApproval", "ap"}};

// The rows also fix the order of the checks. With both sign-in fields empty the user name is
// reported, and with all of step 3 empty the full name is. An address needs more than
// "ann@example", and a blank before or after it makes it invalid, so the screens don't trim it.
INSTANTIATE_TEST_SUITE_P(
    AccountScreens, FirstFailedCheckTest,
    ::testing::Values(
        FailedCheck{"SignInBothEmpty", kSignIn, {}, "btnSignin", "Username not entered!"},
        FailedCheck{"SignInNoUser",
                    kSignIn,
                    {{"textFieldPassword", "p"}},
                    "btnSignin",
                    "Username not entered!"},
        FailedCheck{"SignInNoPassword",
                    kSignIn,
                    {{"textFieldUserName", "ann"}},
                    "btnSignin",
                    "Password not entered!"},
        FailedCheck{"PasswordNoUser", kForgotPass, {}, "btnRequest", "User name not entered!"},
        FailedCheck{"UsernameNoMail", kForgotUser, {}, "btnRequest", "E-mail not entered!"},
        FailedCheck{"UsernameBadMail",
                    kForgotUser,
                    {{"textFieldEmail", "ann@example"}},
                    "btnRequest",
                    "E-mail you entered is invalid!"},
        FailedCheck{"UsernameMailWithBlank",
                    kForgotUser,
                    {{"textFieldEmail", "ann@example.com "}},
                    "btnRequest",
                    "E-mail you entered is invalid!"},
        FailedCheck{"Step1NoIntroducer", kStep1, {}, "btnNext", "Introducer ID not entered!"},
        FailedCheck{"Step2NoMail", kStep2, {}, "btnNext", "E-mail not entered!"},
        FailedCheck{"Step2BadMail",
                    kStep2,
                    {{"textFieldEmail", " new@example.com"}},
                    "btnNext",
                    "E-mail you entered is invalid!"},
        FailedCheck{"Step3AllEmpty", kStep3, {}, "btnNext", "Full name not entered!"},
        FailedCheck{"Step3NoTransaction",
                    kStep3,
                    {{"textFieldFullName", "Ann"}, {"textFieldPaymentApproval", "a"}},
                    "btnNext",
                    "Transaction ID not entered!"},
        FailedCheck{"Step3NoApproval",
                    kStep3,
                    {{"textFieldFullName", "Ann"}, {"textFieldTransactionID", "t"}},
                    "btnNext",
                    "Payment approval not entered!"}),
    ByName());

}  // namespace
}  // namespace accounttest
