// The edit page: each edit's checks in order, its body, its busy state and its outcome; the
// two steps of the e-mail change; the lock save; token refreshes and the mended cases.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ProfileTest.h"
#include "app/shell/StoredSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/SettingsWriteLog.h"

using support::Reply;
using support::service;

namespace profiletest {
namespace {

// Cases open the edit page first, with openEditPage(); the helpers below then reach its views
// through onEditPage(id), or through page(1) where a case needs a field's own text or sets it
// without the driver.
class ProfileEditTest : public ProfileTest {
  protected:
    // Returns the driver, not the fixture, so a second call chained to it goes to the driver and
    // needs onEditPage() written out, as in type("editName", "
    // ").type(onEditPage("editPhoneNumber"), "+2 000").
    support::ScreenDriver& type(const std::string& id, const std::string& text) {
        return driver->type(onEditPage(id), text);
    }
    support::ScreenDriver& tapOnEditPage(const std::string& id) {
        return driver->tap(onEditPage(id));
    }
    // Gives the text as displayed. Password and PIN fields hide what is typed, so cases read those
    // through text().
    std::string shown(const std::string& id) const {
        return driver->find<platform::View>(onEditPage(id))->displayText();
    }
    // The cover and the indicator must both be visible, and visible in the hierarchy, so neither
    // counts while a view above it is hidden.
    bool busy() const {
        return page(1)->blurEdit->isVisibleInHierarchy() &&
               page(1)->indicatorEdit->isVisibleInHierarchy();
    }
    // The toast on screen, then lets it go.
    std::string takeToast() {
        // Having no toast gives "(none)", so a missing message fails the comparison with both
        // texts in view. Advancing the clock by 5 afterwards removes the toast, and the next call
        // cannot read the same message twice.
        std::string text = driver->isShowing("toast") ? driver->text("toast") : "(none)";
        driver->advance(5);
        return text;
    }
    // Requests of every kind but "profile".
    std::size_t editRequests() const {
        // Subtracts the page's own loads. Token requests still count, so 0 means that an edit has
        // sent nothing and started no refresh.
        return service().requests().size() - service().count("profile");
    }
};

// ---------------------------------------------------------------------------
// Checks, in order

struct CheckCase {
    // Fields left out of typed keep what the page was filled with, such as the name "Ann"; to test
    // an empty prefilled field a case has to type "" into it. The order of typing does not matter,
    // as the checks run at the tap.
    std::string name;
    std::string button;
    std::vector<std::pair<std::string, std::string>> typed;
    std::string toast;
};

class ProfileEditCheckTest : public ProfileEditTest,
                             public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ProfileEditCheckTest, TheFirstFailedCheckSpeaksAndNothingIsSent) {
    openEditPage();
    for (const auto& [id, text] : GetParam().typed) type(id, text);
    tapOnEditPage(GetParam().button);
    // Read straight after the tap, before settle(): a failed check never shows the busy cover. The
    // later settle() gives a request that was sent all the same time to be counted.
    EXPECT_FALSE(busy());
    EXPECT_EQ(takeToast(), GetParam().toast);
    driver->settle();
    EXPECT_EQ(editRequests(), 0u);
}

const std::string kPinShort = "Security Pin should be 6 digit number!";

// Where two fields are wrong, the message shows which check comes first: NameFirst empties name
// and phone and hears about the name, MailEmpty has the pin "x" and hears about the address,
// TrcAddressFirst has a one-digit pin and hears about the address. A pin needs exactly six digits,
// so "12345", "1234567" and "12a456" share a message. An address fails without "@", with a blank,
// or with an ending such as "c" or "c0m".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEditCheckTest,
    ::testing::Values(
        CheckCase{"NameFirst",
                  "editSavePersonal",
                  {{"editName", ""}, {"editPhoneNumber", ""}},
                  "Full name can not be empty!"},
        CheckCase{"ThenPhone",
                  "editSavePersonal",
                  {{"editName", "Ann"}, {"editPhoneNumber", ""}},
                  "Phone number can not be empty!"},
        CheckCase{"MailEmpty",
                  "editBtnChangeEmail",
                  {{"editNewEmail", ""}, {"editSecurityPinEmail", "x"}},
                  "Email address can not be empty!"},
        CheckCase{"MailNoAt",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann.example.com"}},
                  "Email address is invalid!"},
        CheckCase{"MailBlank",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "a nn@example.com"}},
                  "Email address is invalid!"},
        CheckCase{"MailShortEnd",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.c"}},
                  "Email address is invalid!"},
        CheckCase{"MailDigitEnd",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.c0m"}},
                  "Email address is invalid!"},
        CheckCase{"MailPinEmpty",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.com"}},
                  "Security Pin can not be empty!"},
        CheckCase{"MailPinLetter",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.com"}, {"editSecurityPinEmail", "12a456"}},
                  kPinShort},
        CheckCase{"MailPinFive",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.com"}, {"editSecurityPinEmail", "12345"}},
                  kPinShort},
        CheckCase{"MailPinSeven",
                  "editBtnChangeEmail",
                  {{"editNewEmail", "ann@example.com"}, {"editSecurityPinEmail", "1234567"}},
                  kPinShort},
        CheckCase{"WalletFirst",
                  "editBtnChangeERC",
                  {{"editNewWalletAddress", ""}, {"editSecurityPinChangeWallet", ""}},
                  "Wallet address can not be empty!"},
        CheckCase{"WalletPinEmpty",
                  "editBtnChangeERC",
                  {{"editNewWalletAddress", "0x1"}},
                  "Security Pin can not be empty!"},
        CheckCase{"WalletPinFive",
                  "editBtnChangeERC",
                  {{"editNewWalletAddress", "0x1"}, {"editSecurityPinChangeWallet", "12345"}},
                  kPinShort},
        CheckCase{"TrcPinLetter",
                  "editBtnChangeTRC",
                  {{"editNewWalletAddressTRC", "T1"}, {"editSecurityPinChangeWalletTRC", "1a3456"}},
                  kPinShort},
        CheckCase{"TrcAddressFirst",
                  "editBtnChangeTRC",
                  {{"editSecurityPinChangeWalletTRC", "1"}},
                  "Wallet address can not be empty!"},
        CheckCase{"RenewalEmpty", "editchangeSecurityPin", {}, "Password can not be empty!"}),
    CaseName());

// ---------------------------------------------------------------------------
// Personal information

TEST_F(ProfileEditTest, TheEditPageStartsFromTheProfileAndTheStoredSettings) {
    StoredSettings::write("2", StoredSettings::loginType);
    StoredSettings::write("654321", StoredSettings::loginPin);
    auto& screen = openEditPage();
    EXPECT_EQ(shown("editName"), "Ann");
    EXPECT_EQ(shown("editPhoneNumber"), "+10000001");
    EXPECT_EQ(page(1)->editLoginPin->text(), "654321");
    EXPECT_EQ(page(1)->editSegmentLoginType->selectedSegmentIndex(), 2);
    EXPECT_EQ(page(1)->editSegmentLoginType->numberOfSegments(), 4);
    EXPECT_EQ(shown("securityPinTitle"), "Security pin");
    EXPECT_EQ(shown("changeEmailTitle"), "Change E-mail");
    for (const char* button :
         {"editBtnChangeEmail", "editBtnChangeERC", "editBtnChangeTRC", "editchangeSecurityPin"})
        EXPECT_EQ(shown(button), "Change") << button;
    EXPECT_EQ(shown("editSavePersonal"), "Save");
    EXPECT_FALSE(busy());
    // Only the password and the PIN fields hide what is typed.
    for (const char* plain : {"editName", "editPhoneNumber", "editNewEmail", "editNewWalletAddress",
                              "editNewWalletAddressTRC"})
        EXPECT_FALSE(screen.find<platform::TextField>(onEditPage(plain))->isSecureTextEntry())
            << plain;
}

struct LoginTypeCase {
    std::string name;
    std::string stored;
    int segment;
};

class ProfileLoginTypeTest : public ProfileEditTest,
                             public ::testing::WithParamInterface<LoginTypeCase> {};

TEST_P(ProfileLoginTypeTest, TheStoredLockSelectsItsSegment) {
    StoredSettings::write(GetParam().stored, StoredSettings::loginType);
    openEditPage();
    EXPECT_EQ(page(1)->editSegmentLoginType->selectedSegmentIndex(), GetParam().segment);
}

// A stored value counts only if it is a number that names one of the four segments, 0 to 3. "3"
// selects the last segment, while "", "7", "x" and "-1" fall back to segment 0 and not to an empty
// selection.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileLoginTypeTest,
                         ::testing::Values(LoginTypeCase{"Three", "3", 3},
                                           LoginTypeCase{"Missing", "", 0},
                                           LoginTypeCase{"OutOfRange", "7", 0},
                                           LoginTypeCase{"NotANumber", "x", 0},
                                           LoginTypeCase{"Negative", "-1", 0}),
                         CaseName());

TEST_F(ProfileEditTest, SavingPersonalInformationSendsItAndKeepsWhatWasSent) {
    service().on("profile_information", support::accepted());
    openEditPage();
    // A single blank passes the check for an empty name and is sent as typed, as is the blank
    // inside the phone number: nothing is trimmed. The password may stay empty and then goes out
    // as "".
    type("editName", " ").type(onEditPage("editPhoneNumber"), "+2 000");
    type("editNewPassword", "");
    {
        support::HeldReplies held("profile_information");
        tapOnEditPage("editSavePersonal");
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_TRUE(busy());
        EXPECT_EQ(shown("editSavePersonal"), "Loading ...");
    }
    driver->settle();
    EXPECT_FALSE(busy());
    EXPECT_EQ(shown("editSavePersonal"), "Save");
    EXPECT_EQ(support::bodies("profile_information"),
              (std::vector<json>{{{"req_type", "profile_information"},
                                  {"token", "tok"},
                                  {"id", "1001"},
                                  {"name", " "},
                                  {"phone", "+2 000"},
                                  {"pass", ""}}}));
    EXPECT_EQ(takeToast(), "Your changes has been saved successfully");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), " ");
    EXPECT_EQ(driver->text("labelName"), " ");
    EXPECT_EQ(profileScreen()->phone, "+2 000");
}

TEST_F(ProfileEditTest, WhatIsTypedWhileTheSaveIsOutIsNotTakenAsSaved) {
    service().on("profile_information", support::accepted());
    openEditPage();
    type("editName", "Ann Lee").type(onEditPage("editPhoneNumber"), "+3");
    type("editNewPassword", "secret");
    {
        support::HeldReplies held("profile_information");
        tapOnEditPage("editSavePersonal");
        ASSERT_TRUE(held.waitUntilHeld());
        // The busy cover keeps the member's finger off the page; code may still change it.
        page(1)->editName->setText("Typed later");
        page(1)->editPhoneNumber->setText("+9");
    }
    driver->settle();
    // Sent were "Ann Lee" and "+3"; the fields by then read "Typed later" and "+9". What is stored
    // has to come from the request, since the service accepted those values and not the later
    // ones.
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann Lee");
    EXPECT_EQ(driver->text("labelName"), "Ann Lee");
    EXPECT_EQ(profileScreen()->phone, "+3");
    // Only an accepted save empties the password; the refused one in the next case leaves "secret"
    // in place for another try.
    EXPECT_EQ(page(1)->editNewPassword->text(), "");
}

TEST_F(ProfileEditTest, ARefusedSaveKeepsTheFieldsAndShowsTheMessage) {
    service().on("profile_information", support::refused({"Phone taken", "31"}));
    openEditPage();
    type("editName", "Ann Lee");
    type("editNewPassword", "secret");
    tapOnEditPage("editSavePersonal").settle();
    EXPECT_EQ(takeToast(), "Phone taken\n");
    EXPECT_EQ(shown("editSavePersonal"), "Save");
    EXPECT_FALSE(busy());
    EXPECT_EQ(page(1)->editNewPassword->text(), "secret");
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann");
}

TEST_F(ProfileEditTest, AnEditThatCannotBeEncodedEndsInTheClientMessage) {
    openEditPage();
    // These bytes are not valid UTF-8. The name is not empty, so it passes the check and fails
    // while the body is encoded; the busy state must end on this path too, though no reply will
    // ever come.
    type("editName", "\xff\xfe");
    tapOnEditPage("editSavePersonal").settle();
    EXPECT_EQ(takeToast(), "unknown error! code: 2\nPlease exit Application!");
    EXPECT_EQ(shown("editSavePersonal"), "Save");
    EXPECT_FALSE(busy());
    EXPECT_EQ(editRequests(), 0u);
}

// ---------------------------------------------------------------------------
// E-mail change

TEST_F(ProfileEditTest, TheEmailChangeTakesTwoStepsAcrossARefill) {
    service().on("profile_mail", support::accepted());
    service().on("profile_mail_activation", support::accepted());
    openEditPage();
    type("editNewEmail", "new@example.com");
    // The leading zero must survive, so the pin is handled and sent as text. As a number it would
    // shrink to 12345.
    type("editSecurityPinEmail", "012345");
    {
        support::HeldReplies held("profile_mail");
        tapOnEditPage("editBtnChangeEmail");
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_TRUE(busy());
        EXPECT_EQ(shown("editBtnChangeEmail"), "Loading ...");
    }
    driver->settle();
    EXPECT_EQ(support::bodies("profile_mail"), (std::vector<json>{{{"req_type", "profile_mail"},
                                                                   {"token", "tok"},
                                                                   {"id", "1001"},
                                                                   {"mail", "new@example.com"},
                                                                   {"pin", "012345"}}}));
    EXPECT_EQ(takeToast(), "Activation code has been send to your email!");
    // The accepted first step turns the same views into the second one: the button says
    // "Activate", the pin field takes the activation code, and the address field is emptied and
    // hidden. The address lives on in newEmail, from where the second step sends it.
    EXPECT_EQ(shown("editBtnChangeEmail"), "Activate");
    EXPECT_EQ(shown("securityPinTitle"), "Activation code");
    EXPECT_FALSE(driver->isShowing(onEditPage("editNewEmail")));
    EXPECT_FALSE(driver->isShowing(onEditPage("newEmailTitle")));
    EXPECT_EQ(page(1)->editNewEmail->text(), "");
    EXPECT_EQ(page(1)->editSecurityPinEmail->text(), "");
    EXPECT_EQ(profileScreen()->newEmail, "new@example.com");

    // The page is filled again: the button still runs the activation step, and only it.
    driver->tap("btnEditIcon").settle();
    // A refill that added a handler instead of keeping one would make a single tap run two steps,
    // so the number of actions is checked before the tap.
    EXPECT_EQ(page(1)->editBtnChangeEmail->actions(platform::ControlEvent::touchUpInside).size(),
              1u);
    tapOnEditPage("editBtnChangeEmail");
    EXPECT_EQ(takeToast(), "Security Pin can not be empty!");
    // In this step the value must be digits but need not be six of them: "12a" is refused with the
    // pin's message, while the eight digits "00012345" go out whole, zeros included.
    type("editSecurityPinEmail", "12a");
    tapOnEditPage("editBtnChangeEmail");
    EXPECT_EQ(takeToast(), kPinShort);
    type("editSecurityPinEmail", "00012345");
    tapOnEditPage("editBtnChangeEmail").settle();
    EXPECT_EQ(service().count("profile_mail"), 1u);
    EXPECT_EQ(support::bodies("profile_mail_activation"),
              (std::vector<json>{{{"req_type", "profile_mail_activation"},
                                  {"token", "tok"},
                                  {"id", "1001"},
                                  {"mail", "new@example.com"},
                                  {"activation", "00012345"}}}));
    EXPECT_EQ(takeToast(), "Your email has been successfully changed!");
    EXPECT_EQ(shown("editBtnChangeEmail"), "Change");
    EXPECT_EQ(shown("securityPinTitle"), "Security pin");
    EXPECT_EQ(shown("changeEmailTitle"), "Change E-mail");
    EXPECT_TRUE(driver->isShowing(onEditPage("editNewEmail")));
    EXPECT_EQ(page(1)->editSecurityPinEmail->text(), "");

    // Back in the change step, with an empty address.
    tapOnEditPage("editBtnChangeEmail");
    // Both fields are empty here. The change step complains about the address first, the
    // activation step would complain about the pin, so the message tells which step the button
    // runs.
    EXPECT_EQ(takeToast(), "Email address can not be empty!");
    driver->settle();
    EXPECT_EQ(service().count("profile_mail_activation"), 1u);
}

TEST_F(ProfileEditTest, TheAddressKeptIsTheOneThatWasSent) {
    service().on("profile_mail", support::accepted());
    openEditPage();
    type("editNewEmail", "sent@example.com");
    type("editSecurityPinEmail", "123456");
    {
        support::HeldReplies held("profile_mail");
        tapOnEditPage("editBtnChangeEmail");
        ASSERT_TRUE(held.waitUntilHeld());
        // Changed between the request and its reply. The activation sends newEmail, so keeping
        // this later text would activate an address the service was never asked about.
        page(1)->editNewEmail->setText("other@example.com");
    }
    driver->settle();
    EXPECT_EQ(profileScreen()->newEmail, "sent@example.com");
}

TEST_F(ProfileEditTest, ARefusedStepStaysInItsStep) {
    service().then("profile_mail", support::refused({"Wrong pin", "40"}));
    service().on("profile_mail", support::accepted());
    service().on("profile_mail_activation", support::refused({"Wrong code", "41"}));
    openEditPage();
    type("editNewEmail", "new@example.com");
    type("editSecurityPinEmail", "123456");
    tapOnEditPage("editBtnChangeEmail").settle();
    EXPECT_EQ(takeToast(), "Wrong pin\n");
    EXPECT_EQ(shown("editBtnChangeEmail"), "Change");
    EXPECT_TRUE(driver->isShowing(onEditPage("editNewEmail")));
    // The pin is kept after a refusal, and the address with it, so the next tap sends both again
    // without typing.
    EXPECT_EQ(page(1)->editSecurityPinEmail->text(), "123456");

    tapOnEditPage("editBtnChangeEmail").settle();
    // The text is tested in another case; the call is made to clear the toast, so that the next
    // one read is the activation's.
    takeToast();
    type("editSecurityPinEmail", "777");
    tapOnEditPage("editBtnChangeEmail").settle();
    EXPECT_EQ(takeToast(), "Wrong code\n");
    EXPECT_EQ(shown("editBtnChangeEmail"), "Activate");
    EXPECT_EQ(shown("securityPinTitle"), "Activation code");
    EXPECT_EQ(page(1)->editSecurityPinEmail->text(), "777");
}

// ---------------------------------------------------------------------------
// Lock, wallets, renewal

struct LockCase {
    std::string name;
    int segment;
    std::string pin;
    std::string toast;
    // True if the save goes through; the case then expects segment and pin in the store, and
    // otherwise the earlier lock, "1" with "111111".
    bool stored;
};

class ProfileLockTest : public ProfileEditTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ProfileLockTest, SavesOnThePhoneOnly) {
    StoredSettings::write("1", StoredSettings::loginType);
    StoredSettings::write("111111", StoredSettings::loginPin);
    openEditPage();
    // The stored "1" has already selected segment 1, so a case for it makes no choice and saves
    // the selection as loaded.
    if (GetParam().segment != 1)
        driver->segment(onEditPage("editSegmentLoginType"), GetParam().segment);
    type("editLoginPin", GetParam().pin);
    tapOnEditPage("editSaveApp");
    EXPECT_FALSE(busy());
    EXPECT_EQ(shown("editSaveApp"), "Save");
    EXPECT_EQ(takeToast(), GetParam().toast);
    EXPECT_EQ(StoredSettings::read(StoredSettings::loginType),
              GetParam().stored ? std::to_string(GetParam().segment) : "1");
    EXPECT_EQ(StoredSettings::read(StoredSettings::loginPin),
              GetParam().stored ? GetParam().pin : "111111");
    driver->settle();
    EXPECT_EQ(editRequests(), 0u);
}

const std::string kLockSaved = "Your changes have been saved successfully";
const std::string kLoginPinShort = "Login Pin should be 6 digit number!";

// Segments 0 and 1 may be saved without a pin, 2 and 3 may not. A pin that is given must be six
// ASCII digits whatever the segment, which is why NoneWithShortPin fails. FullWidthDigits is two
// characters in six bytes, so a check of the byte length alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLockTest,
    ::testing::Values(LockCase{"NoneWithoutPin", 0, "", kLockSaved, true},
                      LockCase{"PasswordWithoutPin", 1, "", kLockSaved, true},
                      LockCase{"PinLockWithoutPin", 2, "", "Login Pin can not be empty!", false},
                      LockCase{"FingerWithoutPin", 3, "", "Login Pin can not be empty!", false},
                      LockCase{"NoneWithShortPin", 0, "123", kLoginPinShort, false},
                      LockCase{"FiveDigits", 2, "12345", kLoginPinShort, false},
                      LockCase{"SevenDigits", 2, "1234567", kLoginPinShort, false},
                      LockCase{"ALetter", 3, "12a456", kLoginPinShort, false},
                      LockCase{"FullWidthDigits", 2, "\xef\xbc\x91\xef\xbc\x92", kLoginPinShort,
                               false},
                      LockCase{"PinLock", 2, "012345", kLockSaved, true},
                      LockCase{"NoneWithPin", 0, "654321", kLockSaved, true}),
    CaseName());

// A name far larger than any setting, as a service might send it: the store refuses it
// alone, and the lock is still saved, on disk.
TEST_F(ProfileEditTest, AnOversizedNameBlocksNoLaterSave) {
    openEditPage();
    // 2 << 20 is 2,097,152 characters. The write reports failure and leaves "Ann" in memory, and
    // the refused value must not stay queued, or each later save of the file would fail with it.
    EXPECT_FALSE(
        StoredSettings::write(std::string(std::size_t{2} << 20, 'n'), StoredSettings::userName));
    EXPECT_EQ(StoredSettings::read(StoredSettings::userName), "Ann");
    driver->segment(onEditPage("editSegmentLoginType"), 2);
    type("editLoginPin", "012345");
    tapOnEditPage("editSaveApp");
    EXPECT_EQ(takeToast(), kLockSaved);
    ASSERT_TRUE(platform::UserDefaults::standard().flush());
    // A second object on the same file reads what reached the disk; asking standard() could not
    // tell that from what is in memory.
    platform::UserDefaults onDisk(platform::UserDefaults::standard().file());
    EXPECT_EQ(onDisk.stringForKey(StoredSettings::loginType), "2");
    EXPECT_EQ(onDisk.stringForKey(StoredSettings::loginPin), "012345");
    EXPECT_EQ(onDisk.stringForKey(StoredSettings::userName), "Ann");
}

// Fills the store with other settings until its file has `room` bytes left.
void fillStoreLeaving(std::size_t room) {
    auto& store = platform::UserDefaults::standard();
    const auto fileSize = [&] {
        // Flushes first, because settings can wait in memory and the file's size is stale until
        // they are written.
        store.flush();
        return std::filesystem::file_size(store.file());
    };
    const std::size_t full = platform::UserDefaults::maxFileBytes - room;
    int n = 0;
    // Each round adds 60000 characters plus the entry's key and punctuation. The 100 spare bytes
    // cover that overhead, so no round overshoots, and at most 60100 bytes remain for the last
    // entry.
    while (full - fileSize() > 60100)
        store.setString(std::string(60000, 'p'), "PAD" + std::to_string(n++));
    const std::string last = "PAD" + std::to_string(n);
    // The last entry is stored empty first, so that its key and punctuation are already part of
    // the size. From there each "p" adds one byte: with 500 bytes to go, 500 of them fill the file
    // exactly.
    ASSERT_TRUE(store.setString("", last));
    ASSERT_TRUE(store.setString(std::string(full - fileSize(), 'p'), last));
    ASSERT_EQ(fileSize(), full);
}

// A lock that is not kept is not shown as saved, and leaves the earlier lock whole, in memory
// as on disk: a store too full for its PIN (a PIN lock is never kept without its PIN), or a
// disk that refuses the file (a save the member is told about is on disk).
class ProfileLockNotKeptTest : public ProfileEditTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool diskRefuses() const { return GetParam(); }
};

TEST_P(ProfileLockNotKeptTest, IsNotShownAsSavedAndLeavesTheEarlierLockWhole) {
    // The earlier lock has no pin, so a mixture of the new choice and the old pin would be a PIN
    // lock with an empty pin, which must never show up.
    StoredSettings::write({{StoredSettings::loginType, "0"}, {StoredSettings::loginPin, ""}});
    openEditPage();
    auto& store = platform::UserDefaults::standard();
    ASSERT_TRUE(store.flush());
    // A file where the settings folder was: nothing can be written there.
    const std::filesystem::path folder = store.file().parent_path();
    const std::filesystem::path aside = folder.string() + ".aside";
    // Restores the folder even when an ASSERT leaves the case early. It may run twice, by hand and
    // in the destructor: once the path is a folder again, the first test returns. The error_code
    // overloads report filesystem errors without throwing, which matters in a destructor.
    struct PutBack {
        std::filesystem::path folder, aside;
        ~PutBack() { back(); }
        void back() {
            std::error_code error;
            if (!std::filesystem::is_regular_file(folder, error)) return;
            std::filesystem::remove(folder, error);
            std::filesystem::rename(aside, folder, error);
        }
    } putBack{folder, aside};
    if (diskRefuses()) {
        // The order matters: the folder moves aside before a plain file takes its name. Every path
        // inside it then leads through a file, and writing the settings there fails.
        std::filesystem::rename(folder, aside);
        std::ofstream(folder) << "not a folder";
    } else {
        // Replacing lock "0" by "2" needs no extra byte, but the pin "012345" needs six and only 3
        // are free. A store that took the values one by one would keep the choice and lose the
        // pin.
        fillStoreLeaving(3);  // room for the lock's new choice, not for its PIN
    }

    driver->segment(onEditPage("editSegmentLoginType"), 2);
    type("editLoginPin", "012345");
    tapOnEditPage("editSaveApp");
    EXPECT_EQ(takeToast(), MainProfileViewController::kLockNotSavedMessage);
    // In memory the failed save must leave no trace either, or the program would go on with a lock
    // that the disk does not have.
    EXPECT_EQ(StoredSettings::read(StoredSettings::loginType), "0");
    EXPECT_EQ(StoredSettings::read(StoredSettings::loginPin), "");

    putBack.back();
    // The folder back, the store saves again; it undoes no lock that another copy saved
    // meanwhile (where the file has room for one).
    std::pair<std::string, std::string> onDiskLock{"0", ""};
    if (diskRefuses()) {
        onDiskLock = {"2", "654321"};
        // Another object on the file saves a lock that store has not set itself. The next save
        // goes through store and names only the user id, so it must not write its older "0" back
        // over "2".
        ASSERT_TRUE(platform::UserDefaults(store.file())
                        .saveStrings({{StoredSettings::loginType, onDiskLock.first},
                                      {StoredSettings::loginPin, onDiskLock.second}}));
    }
    // The id is the one already in use, so the file does not grow and the save fits even in the
    // full store.
    ASSERT_TRUE(StoredSettings::save({{StoredSettings::userId, "1001"}}));
    platform::UserDefaults onDisk(store.file());
    EXPECT_EQ(onDisk.stringForKey(StoredSettings::loginType), onDiskLock.first);
    EXPECT_EQ(onDisk.stringForKey(StoredSettings::loginPin), onDiskLock.second);
    driver->settle();
    EXPECT_EQ(editRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, ProfileLockNotKeptTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "DiskRefusesTheFile" : "StoreTooFullForThePin";
});

// The lock and its PIN reach the disk as one state, whenever the file follows: a program
// killed at any moment leaves neither a PIN lock without its PIN nor a PIN of another lock.
struct LockStatesCase {
    std::string name;
    std::pair<std::string, std::string> before;  // the lock and PIN stored
    int segment;
    std::string pin;
};

class ProfileLockStatesTest : public ProfileEditTest,
                              public ::testing::WithParamInterface<LockStatesCase> {};

TEST_P(ProfileLockStatesTest, TheLockAndItsPinReachTheDiskTogether) {
    const auto& c = GetParam();
    StoredSettings::write(
        {{StoredSettings::loginType, c.before.first}, {StoredSettings::loginPin, c.before.second}});
    openEditPage();
    // Created after the starting lock is written and the page is open, so the states it gathers
    // are those of the save under test.
    support::SettingsFileStates states;
    driver->segment(onEditPage("editSegmentLoginType"), c.segment);
    type("editLoginPin", c.pin);
    tapOnEditPage("editSaveApp");
    EXPECT_EQ(takeToast(), "Your changes have been saved successfully");

    const std::pair<std::string, std::string> after{std::to_string(c.segment), c.pin};
    const auto texts = states.texts();
    // Without this the loop could run over nothing and pass.
    ASSERT_FALSE(texts.empty());
    for (const auto& text : texts) {
        const auto parsed = json::parse(text);
        const std::pair<std::string, std::string> onDisk{parsed.value("LOGIN_TYPE", ""),
                                                         parsed.value("LOGIN_PIN", "")};
        // Every state of the file must be a whole lock. For NoneToPin that is "0" with "" or "2"
        // with "012345"; "2" with "" is a lock whose pin is missing, and "0" with "012345" a pin
        // of another lock.
        EXPECT_TRUE(onDisk == c.before || onDisk == after) << text;
    }
    // The loop alone would accept a file that kept the old lock, so the last state has to be the
    // new one.
    EXPECT_EQ(json::parse(texts.back()).value("LOGIN_TYPE", ""), after.first);
}

INSTANTIATE_TEST_SUITE_P(Locks, ProfileLockStatesTest,
                         ::testing::Values(LockStatesCase{"NoneToPin", {"0", ""}, 2, "012345"},
                                           LockStatesCase{"PinToNone", {"2", "654321"}, 0, ""},
                                           LockStatesCase{
                                               "PinToFingerprint", {"2", "654321"}, 3, "111222"}),
                         CaseName());

struct WalletCase {
    std::string name;
    std::string reqType;
    std::string address;
    std::string pin;
    std::string button;
    std::string otherAddress;
};

class ProfileWalletTest : public ProfileEditTest,
                          public ::testing::WithParamInterface<WalletCase> {};

TEST_P(ProfileWalletTest, ChangesOneAddressAndEmptiesOnlyItsFields) {
    const auto& c = GetParam();
    service().on(c.reqType, support::accepted());
    openEditPage();
    // The blanks at both ends are expected in the body: the address is checked for being empty and
    // otherwise sent as typed.
    type(c.address, "  addr  ");
    type(c.pin, "012345");
    type(c.otherAddress, "kept");
    {
        support::HeldReplies held(c.reqType);
        tapOnEditPage(c.button);
        ASSERT_TRUE(held.waitUntilHeld());
        EXPECT_TRUE(busy());
        EXPECT_EQ(shown(c.button), "Loading ...");
    }
    driver->settle();
    EXPECT_EQ(support::bodies(c.reqType), (std::vector<json>{{{"req_type", c.reqType},
                                                              {"token", "tok"},
                                                              {"id", "1001"},
                                                              {"address", "  addr  "},
                                                              {"pin", "012345"}}}));
    EXPECT_EQ(takeToast(), "Your wallet address has been successfully changed!");
    EXPECT_EQ(shown(c.button), "Change");
    EXPECT_FALSE(busy());
    EXPECT_EQ(shown(c.address), "");
    EXPECT_EQ(driver->find<platform::TextField>(onEditPage(c.pin))->text(), "");
    EXPECT_EQ(shown(c.otherAddress), "kept");

    // A new on() replaces the standing answer, so the second change is refused, with its title set
    // back and the address kept for another try.
    service().on(c.reqType, support::refused({"Bad address", "50"}));
    type(c.address, "x");
    type(c.pin, "654321");
    tapOnEditPage(c.button).settle();
    EXPECT_EQ(takeToast(), "Bad address\n");
    EXPECT_EQ(shown(c.button), "Change");
    EXPECT_EQ(shown(c.address), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWalletTest,
    ::testing::Values(WalletCase{"Erc20", "profile_erc20", "editNewWalletAddress",
                                 "editSecurityPinChangeWallet", "editBtnChangeERC",
                                 "editNewWalletAddressTRC"},
                      WalletCase{"Trc20", "profile_trc20", "editNewWalletAddressTRC",
                                 "editSecurityPinChangeWalletTRC", "editBtnChangeTRC",
                                 "editNewWalletAddress"}),
    CaseName());

TEST_F(ProfileEditTest, TheRenewalSendsTheCurrentPinAsTyped) {
    service().on("profile_pin", support::accepted());
    openEditPage();
    // Letters and a blank pass here. The renewal checks only that something was typed, not the six
    // digits the other pins need.
    type("editCurrentSecurityCode", "ab 12");
    tapOnEditPage("editchangeSecurityPin").settle();
    EXPECT_EQ(
        support::bodies("profile_pin"),
        (std::vector<json>{
            {{"req_type", "profile_pin"}, {"token", "tok"}, {"id", "1001"}, {"pin", "ab 12"}}}));
    EXPECT_EQ(takeToast(), "New Security pin has been send to your email!");
    EXPECT_EQ(page(1)->editCurrentSecurityCode->text(), "");

    service().on("profile_pin", support::refused({"No", "51"}));
    type("editCurrentSecurityCode", "1");
    tapOnEditPage("editchangeSecurityPin").settle();
    EXPECT_EQ(takeToast(), "No\n");
    EXPECT_EQ(shown("editchangeSecurityPin"), "Change");
    EXPECT_EQ(page(1)->editCurrentSecurityCode->text(), "1");
}

// ---------------------------------------------------------------------------
// Token refresh

TEST_F(ProfileEditTest, AnExpiredTokenIsRenewedAndTheEditRunsAgainFromItsChecks) {
    service().then("profile_mail_activation", support::refused({"0003"}));
    service().on("profile_mail_activation", support::accepted());
    service().on("profile_mail", support::accepted());
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    type("editNewEmail", "new@example.com");
    type("editSecurityPinEmail", "123456");
    tapOnEditPage("editBtnChangeEmail").settle();
    takeToast();
    type("editSecurityPinEmail", "999");
    tapOnEditPage("editBtnChangeEmail").settle();
    const auto sent = support::bodies("profile_mail_activation");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["token"], "tok");
    EXPECT_EQ(sent[1]["token"], "fresh");
    // The address field was emptied after the change step, so the repeat takes the address from
    // newEmail.
    EXPECT_EQ(sent[1]["mail"], "new@example.com");
    EXPECT_EQ(sent[1]["activation"], "999");
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), "fresh");
    EXPECT_EQ(takeToast(), "Your email has been successfully changed!");
}

TEST_F(ProfileEditTest, ARepeatFindsTheFieldsAsTheyAreThen) {
    // Refused every time, so a repeat that went out would be counted a second time and the
    // expected 1 would fail.
    service().on("profile_erc20", support::refused({"0004"}));
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    type("editNewWalletAddress", "0x1");
    type("editSecurityPinChangeWallet", "123456");
    {
        support::HeldReplies token("login");
        tapOnEditPage("editBtnChangeERC");
        ASSERT_TRUE(driver->runUntil([] { return service().count("login") >= 1; }));
        page(1)->editNewWalletAddress->setText("");  // emptied before the repeat
    }
    driver->settle();
    // With the edit page in view the repeat starts from the tap's own checks and reads the fields
    // again, so the emptied address stops it. ProfileAwayTest shows the other half: out of view,
    // the sent values are used.
    EXPECT_EQ(service().count("profile_erc20"), 1u);
    EXPECT_EQ(takeToast(), "Wallet address can not be empty!");
}

// An edit refused for its token while the member has moved to another page goes again, with
// the values that were sent, once the new token is here.
struct AwayCase {
    std::string name;
    std::string reqType;
    std::string button;
    std::vector<std::pair<std::string, std::string>> typed;
    json sent;  // the fields after "id"
    std::string toast;
};

class ProfileAwayTest : public ProfileEditTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(ProfileAwayTest, ARepeatWhenTheEditPageIsOutOfViewSendsWhatWasSent) {
    const auto& c = GetParam();
    service().then(c.reqType, support::refused({"0003"}));
    service().on(c.reqType, support::accepted());
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    for (const auto& [id, text] : c.typed) type(id, text);
    {
        support::HeldReplies token("login");
        tapOnEditPage(c.button);
        // Waits until the refusal has led to a token request; leaving the page earlier would move
        // it away before the edit was refused.
        ASSERT_TRUE(driver->runUntil([] { return service().count("login") >= 1; }));
        driver->tap("btnPlanText");
    }
    driver->settle();
    json expected = {{"req_type", c.reqType}, {"token", "fresh"}, {"id", "1001"}};
    // Adds the edit's own fields to the three common keys. A key given twice would take its value
    // from sent, so that list must not name the token or the id.
    expected.update(c.sent);
    const auto sent = support::bodies(c.reqType);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], expected);
    EXPECT_EQ(takeToast(), c.toast);
}

// typed and sent hold the same texts for each edit, because no field is changed on its way into
// the body. The table covers the five edits that a single tap sends; the activation needs the
// change step before it and has its own case.
INSTANTIATE_TEST_SUITE_P(
    Edits, ProfileAwayTest,
    ::testing::Values(
        AwayCase{"Information",
                 "profile_information",
                 "editSavePersonal",
                 {{"editName", "Bea"}, {"editPhoneNumber", "+1 2"}, {"editNewPassword", "pw"}},
                 {{"name", "Bea"}, {"phone", "+1 2"}, {"pass", "pw"}},
                 "Your changes has been saved successfully"},
        AwayCase{"Email",
                 "profile_mail",
                 "editBtnChangeEmail",
                 {{"editNewEmail", "bea@example.com"}, {"editSecurityPinEmail", "123456"}},
                 {{"mail", "bea@example.com"}, {"pin", "123456"}},
                 "Activation code has been send to your email!"},
        AwayCase{"Erc20",
                 "profile_erc20",
                 "editBtnChangeERC",
                 {{"editNewWalletAddress", "0xE"}, {"editSecurityPinChangeWallet", "123456"}},
                 {{"address", "0xE"}, {"pin", "123456"}},
                 "Your wallet address has been successfully changed!"},
        AwayCase{"Trc20",
                 "profile_trc20",
                 "editBtnChangeTRC",
                 {{"editNewWalletAddressTRC", "T1"}, {"editSecurityPinChangeWalletTRC", "654321"}},
                 {{"address", "T1"}, {"pin", "654321"}},
                 "Your wallet address has been successfully changed!"},
        AwayCase{"SecurityPin",
                 "profile_pin",
                 "editchangeSecurityPin",
                 {{"editCurrentSecurityCode", "cur 1"}},
                 {{"pin", "cur 1"}},
                 "New Security pin has been send to your email!"}),
    CaseName());

// The activation step goes again with the address the change step sent.
TEST_F(ProfileEditTest, AnActivationRepeatedOutOfViewSendsTheAddressAndCodeThatWereSent) {
    service().on("profile_mail", support::accepted());
    service().then("profile_mail_activation", support::refused({"0004"}));
    service().on("profile_mail_activation", support::accepted());
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    type("editNewEmail", "cy@example.com");
    type("editSecurityPinEmail", "123456");
    tapOnEditPage("editBtnChangeEmail").settle();
    takeToast();
    type("editSecurityPinEmail", "4242");
    {
        support::HeldReplies token("login");
        tapOnEditPage("editBtnChangeEmail");
        ASSERT_TRUE(driver->runUntil([] { return service().count("login") >= 1; }));
        // Leaves the edit page while the token is out. The code field is not to be relied on after
        // that, so the repeat must carry "4242" from the first request.
        driver->tap("btnProfileText");
    }
    driver->settle();
    const auto sent = support::bodies("profile_mail_activation");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (json{{"req_type", "profile_mail_activation"},
                             {"token", "fresh"},
                             {"id", "1001"},
                             {"mail", "cy@example.com"},
                             {"activation", "4242"}}));
    EXPECT_EQ(takeToast(), "Your email has been successfully changed!");
}

// ---------------------------------------------------------------------------
// One request of an edit at a time

// The page buttons refill the pages while an edit is out: the edit keeps its cover, so it
// cannot be sent again.
TEST_F(ProfileEditTest, ARefillKeepsTheCoverOfAnEditStillOut) {
    service().on("profile_erc20", support::accepted());
    openEditPage();
    type("editNewWalletAddress", "0x1");
    type("editSecurityPinChangeWallet", "123456");
    // A marker: the name is never saved, so finding "Ann" in the field again proves that the page
    // was refilled.
    type("editName", "Typed, not saved");
    const auto profiles = service().count("profile");
    {
        support::HeldReplies held("profile_erc20");
        tapOnEditPage("editBtnChangeERC");
        ASSERT_TRUE(held.waitUntilHeld());
        // The cover does not reach the page buttons, so both taps work. Each of them asks for the
        // profile, which is where the count of profiles + 2 comes from.
        driver->tap("btnPlanText").tap("btnEditText");
        // The edit page was filled anew.
        ASSERT_EQ(page(1)->editName->text(), "Ann");
        EXPECT_TRUE(busy());
        EXPECT_EQ(shown("editBtnChangeERC"), "Loading ...");
        // A non-empty answer from command() means that the tap could not be carried out, so the
        // cover blocks the button even after the refill.
        EXPECT_NE(driver->command("tap " + onEditPage("editBtnChangeERC")), "");
    }
    driver->settle();
    EXPECT_EQ(service().count("profile_erc20"), 1u);
    EXPECT_EQ(service().count("profile"), profiles + 2);
    EXPECT_FALSE(busy());
    EXPECT_EQ(takeToast(), "Your wallet address has been successfully changed!");
}

// The refused reply ends the busy state while the token is renewed, but the edit is still
// under way: a tap sends nothing, and the repeat goes out once.
TEST_F(ProfileEditTest, ATapWhileAnEditRenewsItsTokenSendsNothing) {
    service().then("profile_pin", support::refused({"0003"}));
    service().on("profile_pin", support::accepted());
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    type("editCurrentSecurityCode", "123456");
    {
        support::HeldReplies token("login");
        tapOnEditPage("editchangeSecurityPin");
        ASSERT_TRUE(driver->runUntil([] { return service().count("login") >= 1; }));
        // At this point the cover is gone, so the taps do reach the button. What stops them is the
        // guard on the edit itself, which lasts until the repeat's reply.
        EXPECT_FALSE(busy());
        tapOnEditPage("editchangeSecurityPin").tap(onEditPage("editchangeSecurityPin"));
    }
    driver->settle();
    const auto sent = support::bodies("profile_pin");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["token"], "fresh");
    EXPECT_EQ(takeToast(), "New Security pin has been send to your email!");
    // Its reply handled, the edit may go again.
    type("editCurrentSecurityCode", "654321");
    tapOnEditPage("editchangeSecurityPin").settle();
    // Three in all: the refused request, its repeat and this new one, so the guard was lifted once
    // the reply was handled.
    EXPECT_EQ(service().count("profile_pin"), 3u);
}

TEST_F(ProfileEditTest, AServiceThatKeepsRefusingTheTokenIsNotAskedForEver) {
    // Both answers stand for every request: the token is always refused and a new one is always
    // granted, which would go round for ever without a limit.
    service().on("profile_pin", support::refused({"0003"}));
    service().on("login", support::accepted({{"token", "fresh"}}));
    openEditPage();
    type("editCurrentSecurityCode", "123456");
    tapOnEditPage("editchangeSecurityPin");
    // Each round settles the requests and advances the clock by 2. The loop stops as soon as the
    // toast shows, before more time could remove it, and ten rounds bound the test itself.
    for (int i = 0; i < 10 && !driver->isShowing("toast"); ++i) driver->settle().advance(2);
    EXPECT_EQ(driver->text("toast"), "Please try again later!");
    const auto asked = service().count("profile_pin");
    EXPECT_LE(asked, 1u + ServiceScreen::kMaxRefreshCycles);
    // A long wait shows that giving up is final: no timer sends the edit again.
    driver->advance(30).settle();
    EXPECT_EQ(service().count("profile_pin"), asked);
}

TEST_F(ProfileEditTest, TheProfileIsAskedAgainAfterARenewedToken) {
    // Three requests are planned: opening the page is accepted, the tap is refused with 0003, and
    // the repeat is accepted.
    service().then("profile", support::accepted(binaryMember()));
    service().then("profile", support::refused({"Expired", "0003"}));
    service().on("profile", support::accepted(binaryMember()));
    service().on("login", support::accepted({{"token", "fresh"}}));
    openProfile().tap("btnProfileText").settle();
    const auto sent = support::bodies("profile");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2]["token"], "fresh");
    // A refusal answered by a refresh stays silent, although this one carries the text "Expired".
    EXPECT_FALSE(driver->isShowing("toast"));
}

TEST_F(ProfileEditTest, ARenewalRefusedWithAClientCodeEndsInItsMessage) {
    service().then("profile", support::accepted(binaryMember()));
    service().on("profile", support::refused({"0004"}));
    // The token request itself fails, on the client's side. Without a token there is nothing to
    // repeat, so the count stays at 2 and the member sees the failure of the renewal, code 1, not
    // that of the profile request.
    service().on("login", Reply::raw("not json"));
    openProfile().tap("btnProfileText").settle();
    EXPECT_EQ(driver->text("toast"), "unknown error! code: 1\nPlease exit Application!");
    EXPECT_EQ(service().count("profile"), 2u);
}

TEST_F(ProfileEditTest, CodesThatEndTheSessionPresentTheSplashScreen) {
    for (const char* code : {"0201", "0104"}) {
        // Written anew in each round, since 0201 empties it in the first.
        StoredSettings::write("1001", StoredSettings::userId);
        service().then("profile", support::accepted(binaryMember()));
        service().on("profile", support::refused({code}));
        openProfile();
        auto profile = profileScreen();
        driver->tap("btnEditText");
        // Stops at the moment the splash screen is presented; settling first would let the new
        // start run on before the screen is examined.
        ASSERT_TRUE(
            driver->runUntil([&] { return profile->presentedViewController() != nullptr; }));
        EXPECT_EQ(profile->presentedViewController()->className(), "SplashViewController");
        // code is a char pointer, so one side is made a std::string to compare the letters and not
        // the addresses.
        EXPECT_EQ(StoredSettings::read(StoredSettings::userId),
                  code == std::string("0201") ? "" : "1001");
        EXPECT_EQ(StoredSettings::read(StoredSettings::token), "tok");
        EXPECT_EQ(profile->phone, "+10000001");
        driver->settle();
        driver.reset();
    }
}

}  // namespace
}  // namespace profiletest
