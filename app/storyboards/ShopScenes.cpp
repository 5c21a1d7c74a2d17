/*
 * Lays out the shop list, the shop item and the support screens and registers them in the
 * storyboard named MainPageStoryboard. registerShopScenes supplies one builder per screen; a
 * builder makes the root, stores views in the controller's outlets, wires the buttons and returns
 * the root. The tables and the picture list get the controller as data source and one of the cell
 * functions at the top as the maker of their cells. shopTab and supportTab look their screens up
 * by the same two names, so registration has to come before them.
 */
#include <memory>

#include "app/shop/DetailShopCollectionViewCell.h"
#include "app/shop/DetailShopViewController.h"
#include "app/shop/MainShopViewController.h"
#include "app/shop/ShopTableViewCell.h"
#include "app/shop/SupportTableViewCell.h"
#include "app/shop/SupportViewController.h"
#include "app/storyboards/SceneKit.h"
#include "app/storyboards/Storyboards.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BlurView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

// The shop's row: picture on the left, title, size and cost beside it, the check mark and
// the button that opens the item on the right.
std::shared_ptr<TableViewCell> makeShopCell() {
    // The height of 110 is also the row height set on the shop table, so the two change together.
    // Each box takes 5 points off every side: 110 leaves a holder of 100 and an inner box of 90,
    // and the children must fit in 355 by 90.
    auto cell = std::make_shared<ShopTableViewCell>(Rect{0, 0, 375, 110});
    auto& content = *cell->contentView();
    cell->viewHolderMain = scene::add<View>(content, "viewHolderMain", {5, 5, 365, 100});
    cell->viewHolderInner =
        scene::add<View>(*cell->viewHolderMain, "viewHolderInner", {5, 5, 355, 90});
    auto& inner = *cell->viewHolderInner;
    // No asset is named here, so the picture starts empty, like the blank title, size and cost;
    // these differ from item to item.
    cell->imageViewImage = scene::add<ImageView>(inner, "imageViewImage", {5, 5, 80, 80});
    cell->labelTitle = scene::label(inner, "labelTitle", {95, 5, 200, 25}, "", 15);
    cell->imageViewCheck = scene::image(inner, "imageViewCheck", {315, 5, 30, 30}, "check");
    cell->labelSize = scene::label(inner, "labelSize", {95, 35, 150, 20}, "", 13);
    cell->labelCost = scene::label(inner, "labelCost", {95, 60, 150, 25}, "", 13);
    // Ends at 255 + 90 = 345, the same right edge as the check mark above it (315 + 30).
    cell->btnClick = scene::button(inner, "btnClick", {255, 50, 90, 35}, "View");
    return cell;
}

// One picture filling the whole cell. The 120 by 120 here has to agree with the item size set on
// the list's layout in the detail scene, or the image would no longer match its cell.
std::shared_ptr<CollectionViewCell> makePictureCell() {
    auto cell = std::make_shared<DetailShopCollectionViewCell>(Rect{0, 0, 120, 120});
    cell->imageViewDetaill =
        scene::add<ImageView>(*cell->contentView(), "imageViewDetaill", {0, 0, 120, 120});
    return cell;
}

// A message: sender and date on top, the text, then the attachment button and read mark.
std::shared_ptr<TableViewCell> makeSupportCell() {
    // As tall as the support table's row height of 100; the box inside keeps 5 points free above
    // and below, which gives its 90.
    auto cell = std::make_shared<SupportTableViewCell>(Rect{0, 0, 375, 100});
    cell->mainViewSupport =
        scene::add<View>(*cell->contentView(), "mainViewSupport", {10, 5, 355, 90});
    auto& box = *cell->mainViewSupport;
    cell->labelSender = scene::label(box, "labelSender", {10, 5, 170, 20}, "", 13);
    cell->labelDate = scene::label(box, "labelDate", {185, 5, 160, 20}, "", 11);
    cell->labelTextMesaage = scene::label(box, "labelTextMesaage", {10, 28, 335, 34}, "", 14);
    // Two lines are what the space allows: the text runs from 28 to 62 and the attachment button
    // starts at 65.
    cell->labelTextMesaage->setNumberOfLines(2);
    cell->btnAttach = scene::button(box, "btnAttach", {10, 65, 110, 22}, "Attachment");
    // A new row starts out with the unread picture, so a message that has been read needs another
    // image set when its row is filled.
    cell->iconRead = scene::image(box, "iconRead", {320, 65, 22, 22}, "message_unread");
    return cell;
}

}  // namespace

// Each builder is given the controller whose outlets it fills, so the controller exists before its
// views do. The storyboard and scene names are plain strings here and in the tab functions below;
// a changed name must be changed in both places.
void registerShopScenes() {
    Storyboard::registerScene<MainShopViewController>(
        "MainPageStoryboard", "mainShopViewController",
        [](const std::shared_ptr<MainShopViewController>& c) {
            auto root = scene::root();
            scene::label(*root, "", {20, 30, 200, 30}, "Shop", 20);
            // The title is empty because the button shows only its icon, set on the next line.
            c->btnDownload = scene::button(*root, "btnDownload", {295, 30, 60, 30}, "");
            c->btnDownload->setImage(Image::named("download"));
            c->btnDownload->addTarget(c, "downloadClick", &MainShopViewController::downloadClick,
                                      ControlEvent::touchUpInside);
            c->maximum = scene::label(*root, "maximum", {20, 70, 335, 50}, "", 13);
            c->maximum->setNumberOfLines(2);
            c->tableView = scene::add<TableView>(*root, "tableView", {0, 130, 375, 480});
            c->tableView->setRowHeight(110);
            // Rows are asked for by this reuse identifier, so the string has to be the same one
            // the data source uses.
            c->tableView->registerCell("shopCell", makeShopCell);
            c->tableView->setDataSource(c);
            // Added after the table so that it lies in front of it, and started at once, so the
            // screen opens in its loading state until the controller stops it.
            c->spinner = scene::add<ActivityIndicator>(*root, "spinner", {167, 300, 40, 40});
            c->spinner->startAnimating();
            return root;
        });

    Storyboard::registerScene<DetailShopViewController>(
        "MainPageStoryboard", "shopDetail", [](const std::shared_ptr<DetailShopViewController>& c) {
            auto root = scene::root();
            // The controller has no outlet for this button, so a local variable is enough and the
            // identifier is the action's name.
            auto back = scene::button(*root, "btnBackClick", {20, 30, 60, 30}, "Back");
            back->addTarget(c, "btnBackClick", &DetailShopViewController::btnBackClick,
                            ControlEvent::touchUpInside);
            // Set in addition to the action above, not in its place: the tap is still wired to
            // btnBackClick.
            back->setClosesScreen(true);
            c->imageViewImage = scene::add<ImageView>(*root, "imageViewImage", {20, 80, 120, 120});
            c->labelTitle = scene::label(*root, "labelTitle", {155, 80, 200, 30}, "", 17);
            c->labelSize = scene::label(*root, "labelSize", {155, 115, 200, 22}, "", 13);
            c->labelCost = scene::label(*root, "labelCost", {155, 140, 200, 22}, "", 13);
            c->btnDownload = scene::button(*root, "btnDownload", {155, 165, 200, 35}, "Download");
            c->btnDownload->setImage(Image::named("download"));
            c->btnDownload->addTarget(c, "btnDownloadClick",
                                      &DetailShopViewController::btnDownloadClick,
                                      ControlEvent::touchUpInside);
            c->descriptionTextView =
                scene::add<TextView>(*root, "descriptionTextView", {20, 220, 335, 220});
            c->descriptionTextView->setEditable(false);
            // The strip is 130 high and an item 120, so there is room for a single row, and the
            // pictures run sideways. The local variable keeps the concrete type at hand for the
            // layout calls below.
            auto pictures = scene::add<CollectionView>(*root, "collectionView", {0, 460, 375, 130});
            pictures->collectionViewLayout()->setScrollDirection(ScrollDirection::horizontal);
            pictures->collectionViewLayout()->setItemSize({120, 120});
            pictures->collectionViewLayout()->setMinimumLineSpacing(10);
            pictures->registerCell("cellImageShop", makePictureCell);
            pictures->setDataSource(c);
            // The outlet is called picturesList while the identifier is "collectionView"; a search
            // by identifier has to use the latter.
            c->picturesList = pictures;
            // Shown only while an add is under way, covering the whole screen.
            c->blur = scene::add<BlurView>(*root, "blur", root->bounds());
            // Centred from the root's real size, unlike the fixed frames above: half the side less
            // half of the spinner's 40. On a root 375 wide, x is 187.5 - 20 = 167.5. It is added
            // after the blur so that it stays visible in front of it.
            c->indicator = scene::add<ActivityIndicator>(
                *root, "indicator",
                {root->bounds().size.width / 2 - 20, root->bounds().size.height / 2 - 20, 40, 40});
            c->indicator->setStyle(ActivityIndicatorStyle::whiteLarge);
            c->indicator->startAnimating();
            return root;
        });

    Storyboard::registerScene<SupportViewController>(
        "MainPageStoryboard", "supportViewController",
        [](const std::shared_ptr<SupportViewController>& c) {
            auto root = scene::root();
            auto back = scene::button(*root, "btnBackClick", {20, 30, 60, 30}, "Back");
            back->addTarget(c, "btnBackClick", &SupportViewController::btnBackClick,
                            ControlEvent::touchUpInside);
            back->setClosesScreen(true);  // when presented; on the tab bar it goes to a tab
            scene::label(*root, "", {95, 30, 185, 30}, "Support", 20);
            // The table ends at 75 + 465 = 540, 15 points above the row for writing a message.
            c->tableView = scene::add<TableView>(*root, "tableView", {0, 75, 375, 465});
            c->tableView->setRowHeight(100);
            c->tableView->registerCell("supportCell", makeSupportCell);
            c->tableView->setDataSource(c);
            // The writing row shares y = 555 and a height of 40: this button takes 10 to 70, the
            // text field 75 to 300 and the send button 305 to 365. Widening one means moving its
            // neighbours.
            auto attach = scene::button(*root, "btnAttachClick", {10, 555, 60, 40}, "Attach");
            attach->addTarget(c, "btnAttachClick", &SupportViewController::btnAttachClick,
                              ControlEvent::touchUpInside);
            attach->setOpensImagePicker(true);  // through the sheet that asks where from
            c->textFieldMessage =
                scene::add<TextField>(*root, "textFieldMessage", {75, 555, 225, 40});
            c->textFieldMessage->setPlaceholder("Message");
            auto send = scene::button(*root, "btnSendClick", {305, 555, 60, 40}, "Send");
            send->addTarget(c, "btnSendClick", &SupportViewController::btnSendClick,
                            ControlEvent::touchUpInside);
            // Spins from the start, as on the shop list, because the messages are not there yet
            // when the scene is built.
            c->indicator = scene::add<ActivityIndicator>(*root, "indicator", {167, 290, 40, 40});
            c->indicator->startAnimating();
            return root;
        });
}

// Nothing is cached here: each call asks the storyboard for the screen again and wraps it with its
// tab title.
std::shared_ptr<platform::ViewController> shopTab() {
    return asTab(Storyboard::instantiate<MainShopViewController>("MainPageStoryboard",
                                                                 "mainShopViewController"),
                 "Shop");
}
std::shared_ptr<platform::ViewController> supportTab() {
    return asTab(Storyboard::instantiate<SupportViewController>("MainPageStoryboard",
                                                                "supportViewController"),
                 "Support");
}
