// The support tab driven as a member uses it, against the double.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ShopTest.h"
#include "app/shell/MainTabBarController.h"
#include "app/shell/Restart.h"
#include "app/shell/StoredSettings.h"
#include "app/shop/SupportViewController.h"
#include "platform/display/Quoting.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/OneColourGif.h"

using support::Reply;
using support::service;

namespace shoptest {
namespace {

// The fixture's 99 bytes as Base64, 64 characters a line.
const std::string kAttachmentText =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAKklEQVR42g3HMQEA\r\n"
    "MAzDMAMriMApnIAoCMPa9AlwcPEQ4sSNl586devVByI2EVltOnlVAAAAAElFTkSu\r\n"
    "QmCC";

std::vector<std::string> sentTicketPages() {
    std::vector<std::string> pages;
    for (const auto& body : bodies("ticket")) pages.push_back(body.at("page").get<std::string>());
    return pages;
}

class SupportTest : public ShopTest {
  protected:
    support::ScreenDriver& openSupport() { return open("supportViewController"); }

    // Each file picked after a first picture is refused with the toast, on the same screen;
    // the message then goes with the first picture.
    void expectEachRefusedKeepingTheEarlierPicture(
        std::initializer_list<std::filesystem::path> files) {
        service().on("ticket_send", accepted());
        auto& screen = openSupport();
        attachPicture();
        for (const auto& file : files) {
            SCOPED_TRACE(file);
            screen.tap("btnAttachClick").tap("sheet/1");
            EXPECT_EQ(screen.topController<platform::ImagePicker>()->maximumFileSize(),
                      SupportViewController::kMaxAttachmentBytes);
            screen.image(file).settle();
            EXPECT_EQ(screen.screenName(), "SupportViewController");
            EXPECT_EQ(screen.text("toast"), SupportViewController::kAttachmentTooLarge);
            screen.wait(5);
        }
        screen.tap("btnSendClick").settle();
        EXPECT_EQ(bodies("ticket_send").at(0).at("attach"), kAttachmentText);
    }

    int rows() { return driver->find<platform::TableView>("tableView")->numberOfRowsInSection(0); }

    // Attaches a fixture through the sheet's photo album.
    void attachPicture(const std::string& name = "attachment.png") {
        driver->tap("btnAttachClick");
        driver->tap("sheet/1");
        ASSERT_EQ(driver->screenName(), "ImagePicker");
        driver->image(fixtureFile(name)).settle();
    }
};

TEST_F(SupportTest, AsksForTheFirstPageOnceAndShowsTheMessages) {
    service().on("ticket", ticketPage({message("20240102030405", "Ann", "Hello", "", "1"),
                                       message("20240102040506", "Support", "Hi Ann", "f1", "0")},
                                      1));
    auto& screen = openSupport();
    EXPECT_EQ(bodies("ticket"), (std::vector<json>{{{"req_type", "ticket"},
                                                    {"token", "tok"},
                                                    {"id", "15"},
                                                    {"page", "1"},
                                                    {"offset", "10"}}}));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(screen.text("tableView/0/labelDate"), "2024-01-02 03:04:05");
    EXPECT_EQ(screen.text("tableView/0/labelTextMesaage"), "Hello");
    EXPECT_EQ(screen.text("tableView/0/labelSender"), "Ann");
    EXPECT_EQ(screen.text("tableView/0/iconRead"), "message_read");
    EXPECT_FALSE(screen.isShowing("tableView/0/btnAttach"));
    EXPECT_EQ(screen.text("tableView/1/iconRead"), "message_unread");
    EXPECT_TRUE(screen.isShowing("tableView/1/btnAttach"));
    EXPECT_FALSE(screen.isShowing("indicator"));
}

TEST_F(SupportTest, TheFirstMessageStandsAtTheBottom) {
    auto& screen = openSupport();
    auto first = screen.view("tableView/0/labelTextMesaage")->absoluteFrame();
    auto second = screen.view("tableView/1/labelTextMesaage")->absoluteFrame();
    EXPECT_GT(first.origin.y, second.origin.y);
}

TEST_F(SupportTest, ShowingTheTabAgainDoesNotReload) {
    driver.emplace(
        support::ScreenDriver::show(platform::Storyboard::instantiate<MainTabBarController>(
            "MainPageStoryboard", "mainTabBar")));
    driver->settle();
    driver->tab(4).settle();
    driver->topController<SupportViewController>();
    driver->tab(3).settle().tab(4).settle();
    EXPECT_EQ(service().count("ticket"), 1u);
}

// Back on the tab bar, wherever the tab bar was presented from (a start from stored settings:
// the splash screen; a fresh sign-in: the sign-in screen), leads to the main page's tab: the
// tab bar stays, nobody is signed out and nothing is asked for again but the main page.
class SupportBackTest : public SupportTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SupportBackTest, BackOnTheTabBarShowsTheMainPage) {
    const bool freshSignIn = GetParam();
    service().on("dashboard", accepted({{"type", "2"}}));
    service().on("signin", accepted({{"id", kMember}, {"type", "2"}}));
    StoredSettings::write("0", StoredSettings::loginType);
    if (freshSignIn) {
        driver.emplace(support::ScreenDriver::show(
            platform::Storyboard::instantiate("SignInStoryboard", "signInViewController")));
        driver->type("textFieldUserName", "ann").type("textFieldPassword", "secret");
        driver->tap("btnSignin");
    } else {
        driver.emplace(support::ScreenDriver::show(
            platform::Storyboard::instantiate("SplashStoryboard", "splashLoading")));
    }
    auto& screen = driver->settle();
    ASSERT_EQ(screen.screenName(), "MainTabBarController");
    screen.tab(4).settle();
    auto presented = [&] {
        std::vector<std::string> names;
        for (const auto& shown : screen.window()->presentationStack())
            names.push_back(shown->className());
        return names;
    };
    const auto stack = presented();
    const auto token = StoredSettings::read(StoredSettings::token);
    const auto signIns = service().count("signin");
    const auto tokens = service().count("login");
    const auto dashboards = service().count("dashboard");

    screen.tap("btnBackClick").settle();
    EXPECT_EQ(presented(), stack);
    EXPECT_NE(screen.dump().find("\ntab 0 MainPageViewController\n"), std::string::npos)
        << screen.dump();
    EXPECT_EQ(StoredSettings::read(StoredSettings::userId), kMember);
    EXPECT_EQ(StoredSettings::read(StoredSettings::token), token);
    EXPECT_EQ(service().count("signin"), signIns);
    EXPECT_EQ(service().count("login"), tokens);
    EXPECT_EQ(service().count("dashboard"), dashboards + 1);  // the main page appears again
    EXPECT_EQ(service().count("ticket"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Starts, SupportBackTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AfterAFreshSignIn" : "AfterAStartFromStoredSettings");
});

TEST_F(SupportTest, AnAttachmentOpensAtItsFileAddress) {
    service().on("ticket", ticketPage({message("20240102030405", "Support", "See this", "f1"),
                                       {{"date", "20240102030405"}, {"attach_img_id", "f2"}}},
                                      1));
    auto& screen = openSupport();
    screen.tap("tableView/0/btnAttach");
    EXPECT_EQ(screen.openedURLs(),
              std::vector<std::string>{service().baseUrl() + "/assets/files/f1.png"});
    // Without its extension an attachment has no address.
    ASSERT_TRUE(screen.isShowing("tableView/1/btnAttach"));
    screen.tap("tableView/1/btnAttach");
    EXPECT_TRUE(screen.openedURLs().empty());
}

TEST_F(SupportTest, MissingKeysLeaveTheirLabelsEmpty) {
    service().on("ticket", ticketPage({{{"text", "No date"}, {"date", 20240102}}}, 1));
    auto& screen = openSupport();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(screen.text("tableView/0/labelDate"), "");
    EXPECT_EQ(screen.text("tableView/0/labelSender"), "");
    EXPECT_EQ(screen.text("tableView/0/labelTextMesaage"), "No date");
    EXPECT_EQ(screen.text("tableView/0/iconRead"), "message_unread");
}

TEST_F(SupportTest, PagesToTheLastPageAndNeverPast) {
    service().then("ticket", ticketPage(messages(1, 10), 3));
    service().then("ticket", ticketPage(messages(11, 10), 3));
    service().on("ticket", ticketPage(messages(21, 7), 3));
    auto& screen = openSupport();
    auto table = screen.find<platform::TableView>("tableView");
    // The display tells a member looking past the rows that scrolling brings more.
    EXPECT_TRUE(table->loadsMoreRows());
    screen.scroll("tableView", 9).settle();
    EXPECT_EQ(rows(), 20);
    EXPECT_TRUE(table->loadsMoreRows());
    screen.scroll("tableView", 19).settle();
    EXPECT_EQ(rows(), 27);
    EXPECT_FALSE(table->loadsMoreRows());
    screen.scroll("tableView", 26).settle();
    EXPECT_EQ(screen.text("tableView/26/labelTextMesaage"), "Message 27");
    EXPECT_EQ(sentTicketPages(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SupportTest, CountsAreNotTrusted) {
    service().on(
        "ticket",
        accepted({{"page_count", "2"}, {"result_count", 6}, {"result_table", messages(1, 2)}}));
    auto& screen = openSupport();
    EXPECT_EQ(rows(), 2);
    screen.scroll("tableView", 1).settle();
    EXPECT_EQ(service().count("ticket"), 1u);  // a page total sent as text counts as none
}

TEST_F(SupportTest, ASendWithoutAPictureSendsTheTextAndReloads) {
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    screen.type("textFieldMessage", "Where is my payout?").tap("btnSendClick").settle();
    EXPECT_EQ(bodies("ticket_send"), (std::vector<json>{{{"req_type", "ticket_send"},
                                                         {"token", "tok"},
                                                         {"id", "15"},
                                                         {"text", "Where is my payout?"},
                                                         {"attach", ""}}}));
    EXPECT_EQ(screen.text("toast"), "Your message has been send successfully!");
    EXPECT_EQ(screen.text("textFieldMessage"), "");
    EXPECT_EQ(sentTicketPages(), (std::vector<std::string>{"1", "1"}));
    EXPECT_TRUE(screen.isShowing("tableView"));
}

TEST_F(SupportTest, APictureGoesAsItsPngInBase64LinesAndIsSentOnce) {
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture();
    EXPECT_EQ(screen.screenName(), "SupportViewController");
    screen.type("textFieldMessage", "Screenshot").tap("btnSendClick").settle();
    screen.wait(5).tap("btnSendClick").settle();
    auto sends = bodies("ticket_send");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].at("attach"), kAttachmentText);
    EXPECT_EQ(sends[1].at("attach"), "");  // a good send drops the picture
}

TEST_F(SupportTest, APhotographGoesAsItsPngRepresentation) {
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture("photo.jpg");
    screen.tap("btnSendClick").settle();
    const std::string text = bodies("ticket_send").at(0).at("attach");
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        EXPECT_EQ(end - start, 64u);
        start = end + 2;
    }
    EXPECT_LE(text.size() - start, 64u);
    auto png = platform::base64::decode(text);
    ASSERT_TRUE(png);
    auto picture = platform::Image::fromData(std::vector<std::uint8_t>(png->begin(), png->end()));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->description(), "png 4x3");
}

TEST_F(SupportTest, ARefusedSendKeepsTheTextAndThePicture) {
    service().then("ticket_send", Reply::json({{"ok", "true"}}, 503));
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture();
    screen.type("textFieldMessage", "Again").tap("btnSendClick").settle();
    EXPECT_EQ(screen.text("toast"),
              "Can't connect to server! please check your internet connection.\n"
              "Please exit Application!");
    EXPECT_EQ(screen.text("textFieldMessage"), "Again");
    EXPECT_TRUE(screen.isShowing("indicator"));
    EXPECT_FALSE(screen.isShowing("tableView"));
    screen.wait(5).tap("btnSendClick").settle();
    auto sends = bodies("ticket_send");
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].at("text"), "Again");
    EXPECT_EQ(sends[1].at("attach"), kAttachmentText);
}

// Two taps on Send post the message and its picture once; Send sends again once the reply
// has been handled.
TEST_F(SupportTest, SendWhileAMessageIsOutSendsNothing) {
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture();
    screen.type("textFieldMessage", "Only once");
    {
        support::HeldReplies held("ticket_send");
        screen.tap("btnSendClick").tap("btnSendClick");
        ASSERT_TRUE(held.waitUntilHeld());
        screen.tap("btnSendClick");
    }
    screen.settle();
    auto sends = bodies("ticket_send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].at("text"), "Only once");
    EXPECT_EQ(sends[0].at("attach"), kAttachmentText);
    EXPECT_EQ(screen.text("toast"), "Your message has been send successfully!");

    screen.wait(5).type("textFieldMessage", "Next").tap("btnSendClick").settle();
    EXPECT_EQ(service().count("ticket_send"), 2u);
}

TEST_F(SupportTest, ARenewalAfterASendReloadsWithoutSendingAgain) {
    service().on("ticket_send", refused({"0003"}));
    auto& screen = openSupport();
    screen.type("textFieldMessage", "Once").tap("btnSendClick").settle();
    EXPECT_EQ(service().count("ticket_send"), 1u);
    EXPECT_EQ(service().count("login"), 1u);
    EXPECT_EQ(sentTicketPages(), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(bodies("ticket").back().at("token"), "fresh");
    EXPECT_TRUE(screen.isShowing("tableView"));
    EXPECT_EQ(screen.text("textFieldMessage"), "Once");
}

// A restart while a message is out lets the support tab go with the rest of the session; the
// service's answer still shows, on the screen in front, and the screen let go asks nothing more.
TEST_F(SupportTest, TheAnswerToAMessageWhoseScreenARestartLetGoShowsOnTheScreenInFront) {
    service().on("panel_status", accepted());
    service().on("dashboard", accepted({{"type", "2"}}));
    StoredSettings::write("0", StoredSettings::loginType);
    auto first = platform::Storyboard::instantiate("MainPageStoryboard", "viewController");
    driver.emplace(support::ScreenDriver::show(first));
    first->present(platform::Storyboard::instantiate("MainPageStoryboard", "mainTabBar"), false);
    auto& screen = driver->settle().tab(4).settle();
    ASSERT_EQ(service().count("ticket"), 1u);

    HeldReply held(accepted());
    service().then("ticket_send", held.reply());
    screen.type("textFieldMessage", "Did my payout go?").tap("btnSendClick");
    ASSERT_TRUE(screen.runUntil([&] { return held.isChosen(); }));
    std::weak_ptr<SupportViewController> letGo = screen.topController<SupportViewController>();
    ASSERT_FALSE(letGo.expired());
    restartForService(*first);
    auto window = screen.window();
    ASSERT_TRUE(screen.runUntil([&] {
        return window->presentationStack().size() == 3 &&
               screen.screenName() == "MainTabBarController";
    }));

    held.release();
    screen.settle();
    EXPECT_EQ(screen.screenName(), "MainTabBarController");
    EXPECT_EQ(screen.text("toast"), "Your message has been send successfully!");
    EXPECT_EQ(service().count("ticket_send"), 1u);
    EXPECT_EQ(service().count("ticket"), 1u);
    EXPECT_TRUE(letGo.expired());
}

TEST_F(SupportTest, TheSheetOffersCameraAlbumAndCancel) {
    auto& screen = openSupport();
    screen.tap("btnAttachClick");
    auto sheet = screen.sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Image Selection");
    EXPECT_EQ(sheet->message(), "From where you want to pick this image?");
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[0]->title(), "Camera");
    EXPECT_EQ(sheet->actions()[1]->title(), "Photo Album");
    EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");
    EXPECT_EQ(sheet->actions()[2]->style(), platform::AlertActionStyle::destructive);
    screen.tap("sheet/2");
    EXPECT_EQ(screen.screenName(), "SupportViewController");
    EXPECT_FALSE(screen.sheet());
}

TEST_F(SupportTest, AnUnavailableCameraShowsNothing) {
    platform::ImagePicker::setSourceTypeAvailable(platform::ImagePickerSourceType::camera, false);
    auto& screen = openSupport();
    screen.tap("btnAttachClick").tap("sheet/0");
    EXPECT_EQ(screen.screenName(), "SupportViewController");
    screen.tap("btnAttachClick").tap("sheet/0");
    EXPECT_EQ(screen.screenName(), "SupportViewController");
}

TEST_F(SupportTest, SomethingPickedThatIsNoPictureKeepsTheEarlierPicture) {
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture();
    screen.tap("btnAttachClick").tap("sheet/0");
    ASSERT_EQ(screen.screenName(), "ImagePicker");
    // The display says so; the picker closes all the same.
    const auto notes = fixtureFile("notes.txt");
    EXPECT_EQ(screen.commands().image(notes).error,
              platform::quoteText(notes) +
                  " is not a picture: no picture was taken (one taken before stays)");
    screen.settle();
    EXPECT_EQ(screen.screenName(), "SupportViewController");
    screen.tap("btnSendClick").settle();
    EXPECT_EQ(bodies("ticket_send").at(0).at("attach"), kAttachmentText);
}

// A file of the case's own in the test's temporary folder, removed when the case ends.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& name, const std::string& bytes)
        : path_(std::filesystem::path(::testing::TempDir()) /
                (std::to_string(::getpid()) + "-" + name)) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

std::string fixtureBytes(const std::string& name) {
    std::ifstream in(fixtureFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An 8-bit palette BMP of noise over a palette of random colours: a small file whose PNG
// representation (three bytes a pixel that do not compress) is three times as large.
std::string noiseBmp(int width, int height) {
    std::mt19937 noise(11);
    std::string palette(256 * 4, '\0');
    for (auto& byte : palette) byte = static_cast<char>(noise() & 0xFF);
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t offset = 14 + 40 + palette.size();
    const std::size_t size = offset + stride * static_cast<std::size_t>(height);
    std::string bmp(offset, '\0');
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, static_cast<std::uint32_t>(offset), 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);    // planes
    put(28, 8, 2);    // bits a pixel
    put(46, 256, 4);  // colours used
    bmp.replace(54, palette.size(), palette);
    bmp.reserve(size);
    for (std::size_t i = offset; i < size; ++i) bmp += static_cast<char>(noise() & 0xFF);
    return bmp;
}

// A picture larger than the bound, as the picked file or as its PNG representation, is
// refused with a toast; the earlier picture stays attached, and the message goes with it.
TEST_F(SupportTest, APictureLargerThanTheBoundIsRefused) {
    constexpr auto kMax = SupportViewController::kMaxAttachmentBytes;
    // Over the bound on the disk: a sparse file, which the picker does not even read.
    TemporaryFile large("large.png", fixtureBytes("attachment.png"));
    std::filesystem::resize_file(large.path(), kMax + 1);
    // Under the bound on the disk, over it as PNG.
    TemporaryFile wide("wide.bmp", noiseBmp(3400, 3400));
    ASSERT_LT(std::filesystem::file_size(wide.path()), kMax);

    expectEachRefusedKeepingTheEarlierPicture({large.path(), wide.path()});
}

// The bound applies to the bytes as they are, before anything is decoded.
TEST_F(SupportTest, TheBoundIsOnThePicturesBytes) {
    constexpr auto kMax = SupportViewController::kMaxAttachmentBytes;
    auto header = fixtureBytes("attachment.png").substr(0, 33);
    for (const std::size_t size : {kMax, kMax + 1}) {
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        bytes.resize(size);
        auto picture = platform::Image::fromData(std::move(bytes));
        ASSERT_TRUE(picture);
        const auto attachment = supportAttachment(*picture);
        EXPECT_EQ(attachment.tooLarge, size > kMax) << size;
        EXPECT_FALSE(attachment.text) << size;  // zeros after the header do not decode
    }
}

// A PNG header of that size (8-bit RGB) and nothing after it.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
        return out;
    };
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x02\0\0\0", 5) + be32(0);
}

// A small file can hold a picture of many megapixels: one of more pixels than the bound, read
// from its header, is refused with the toast before it is decoded; the earlier picture stays.
TEST_F(SupportTest, APictureOfMorePixelsThanTheBoundIsRefusedBeforeItIsDecoded) {
    TemporaryFile gif("huge.gif", support::oneColourGif(8192, 8192));
    ASSERT_LT(std::filesystem::file_size(gif.path()), 64u * 1024);
    TemporaryFile png("huge.png", pngHeaderOnly(8192, 8192));
    expectEachRefusedKeepingTheEarlierPicture({gif.path(), png.path()});
}

// The bound on pixels: a picture of exactly that many is taken to be decoded (a header alone
// then decodes to nothing), one of a row more is refused.
TEST_F(SupportTest, TheBoundIsOnThePicturesPixels) {
    constexpr auto kMax = SupportViewController::kMaxAttachmentPixels;
    static_assert(kMax % 4096 == 0);
    constexpr auto kHeight = static_cast<std::uint32_t>(kMax / 4096);
    for (const auto& [width, height, tooLarge] :
         {std::tuple{4096u, kHeight, false}, std::tuple{4096u, kHeight + 1, true},
          std::tuple{kHeight + 1, 4096u, true}, std::tuple{1u, 0x7FFFFFFFu, true}}) {
        const auto bytes = pngHeaderOnly(width, height);
        auto picture =
            platform::Image::fromData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(picture);
        const auto attachment = supportAttachment(*picture);
        EXPECT_EQ(attachment.tooLarge, tooLarge) << width << "x" << height;
        EXPECT_FALSE(attachment.text) << width << "x" << height;
    }
}

// A PNG cut short has a header that names a picture but no picture in it: picked, it gives
// none, as any item that is no picture; the earlier picture stays, and nothing is toasted.
TEST_F(SupportTest, APngCutShortIsNoPicture) {
    const auto whole = fixtureBytes("attachment.png");
    service().on("ticket_send", accepted());
    auto& screen = openSupport();
    attachPicture();
    for (const std::size_t kept : {std::size_t{33}, whole.size() - 20, whole.size() - 1}) {
        SCOPED_TRACE(kept);
        TemporaryFile cut("cut.png", whole.substr(0, kept));
        screen.tap("btnAttachClick").tap("sheet/1");
        screen.image(cut.path()).settle();
        EXPECT_FALSE(screen.isShowing("toast"));
    }
    screen.tap("btnSendClick").settle();
    EXPECT_EQ(bodies("ticket_send").at(0).at("attach"), kAttachmentText);

    // Alone, it sends no picture.
    screen.wait(5);
    TemporaryFile cut("cut.png", whole.substr(0, whole.size() - 20));
    screen.tap("btnAttachClick").tap("sheet/1");
    screen.image(cut.path()).settle();
    screen.tap("btnSendClick").settle();
    EXPECT_EQ(bodies("ticket_send").at(1).at("attach"), "");
}

}  // namespace
}  // namespace shoptest
