// Remote pictures: read whole from the service's file address, set only where still wanted.

#include <memory>
#include <string>

#include "ShopTest.h"
#include "app/shell/Functions.h"
#include "app/shop/RemotePicture.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

using support::service;

namespace shoptest {
namespace {

// Loads pictures into one image view through loadRemoteImage and checks what the view holds
// afterwards. SetUp serves the fixture folder and gives the view a named placeholder, so a view
// left alone reads "placeholder" and one that was cleared reads "". The tests start a load, let it
// settle and only then look at the result.
class RemotePictureTest : public ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        service().serveFiles(fixtureFolder());
        view->setImage(platform::Image::named("placeholder"));
    }

    std::string shown() {
        auto image = view->image();
        return image ? image->description() : "";
    }

    std::shared_ptr<platform::ImageView> view = std::make_shared<platform::ImageView>();
};

TEST_F(RemotePictureTest, APictureIsShownAspectFitWhileTheViewStillWantsIt) {
    loadRemoteImage(Functions::fileUrl("attachment", "png"), view, [] { return true; });
    settle();
    EXPECT_EQ(shown(), "png 4x3");
    EXPECT_EQ(view->contentMode(), platform::ContentMode::scaleAspectFit);
}

// A reused cell that shows another row by the time the picture arrives keeps its own.
TEST_F(RemotePictureTest, APictureNoLongerWantedIsDropped) {
    loadRemoteImage(Functions::fileUrl("attachment", "png"), view, [] { return false; });
    settle();
    EXPECT_EQ(shown(), "placeholder");
}

// Both loads use the same view, so their order matters: the missing file must leave the
// placeholder in place, which gives the text file something to clear.
TEST_F(RemotePictureTest, AFailedReadLeavesTheViewAndBytesThatAreNoPictureClearIt) {
    loadRemoteImage(Functions::fileUrl("missing", "png"), view, [] { return true; });
    settle();
    EXPECT_EQ(shown(), "placeholder");
    loadRemoteImage(Functions::fileUrl("notes", "txt"), view, [] { return true; });
    settle();
    EXPECT_EQ(shown(), "");
}

TEST_F(RemotePictureTest, AnAddressThatDoesNotParseReadsNothing) {
    for (const std::string address : {"", "no scheme", "http://host/a file.png"}) {
        EXPECT_FALSE(isShopAddress(address)) << address;
        loadRemoteImage(address, view, [] { return true; });
    }
    // Settling first gives a request started by one of the loads the chance to be recorded before
    // the list is checked for being empty.
    settle();
    EXPECT_TRUE(service().requests().empty());
    EXPECT_TRUE(isShopAddress(Functions::fileUrl("attachment", "png")));
}

}  // namespace
}  // namespace shoptest
