#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

// Small scenes for the display and the screen driver, registered in the storyboard
// "ScreenTestStoryboard": "sample" (one screen with a widget of every kind), "tabs" (a tab bar
// with "first" and "second"), "pinPad" (keys that take a secret).
namespace screentest {

inline const std::string storyboard = "ScreenTestStoryboard";

void registerScenes();

struct RowCell : platform::TableViewCell {
    std::shared_ptr<platform::Label> labelRow;
    std::shared_ptr<platform::Button> btnMore;
};

struct ItemCell : platform::CollectionViewCell {
    std::shared_ptr<platform::Label> labelItem;
};

// Holds background work back until the test opens it (opening twice is harmless).
class Gate {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Every member action leaves a line in `journal`.
class SampleViewController : public platform::ViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::PickerViewDataSource,
                             public platform::PickerViewDelegate,
                             public platform::ImagePickerDelegate {
  public:
    std::shared_ptr<platform::Label> labelTitle;
    std::shared_ptr<platform::ImageView> imageLogo;
    std::shared_ptr<platform::Button> btnSend;
    std::shared_ptr<platform::Button> btnHelp;
    std::shared_ptr<platform::TextField> textFieldName;
    std::shared_ptr<platform::TextField> textFieldPassword;
    std::shared_ptr<platform::SegmentedControl> segmentFilter;
    std::shared_ptr<platform::PickerView> pickerColor;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Label> labelLink;
    std::shared_ptr<platform::Button> btnLoad;
    std::shared_ptr<platform::Button> btnAttach;
    std::shared_ptr<platform::Button> btnOff;
    std::shared_ptr<platform::TextView> textViewNote;
    std::shared_ptr<platform::View> viewCard;
    std::shared_ptr<platform::View> viewSecret;
    std::shared_ptr<platform::Label> labelSecret;
    std::shared_ptr<platform::ActivityIndicator> activityIndicator;
    std::shared_ptr<platform::Label> labelStatus;

    std::vector<std::string> rows{"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    std::vector<std::string> colors{"Red", "Green", "Blue"};
    std::vector<std::string> journal;
    std::vector<int> displayed;  // rows announced by will-display, in order
    // When set, the load's background work waits for it (the load runs through otherwise).
    std::shared_ptr<Gate> loadGate;

    void viewDidLoad() override;

    // Actions.
    void btnSendClick(platform::Button& sender);
    void btnHelpClick();
    void btnLoadClick();
    void btnAttachClick();
    void btnMoreClick(platform::Button& sender);
    void labelLinkTapped();
    void textFieldNameChanged(platform::TextField& sender);
    void textFieldPasswordChanged(platform::TextField& sender);
    void segmentFilterChanged(platform::SegmentedControl& sender);

    // A toast as screens show it: a label "toast" that fades out after 4 seconds.
    void showToast(const std::string& text);

    // Table.
    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAt(platform::TableView& table,
                                                          const platform::IndexPath& path) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&,
                         const platform::IndexPath& path) override;
    void didSelectRowAt(platform::TableView&, const platform::IndexPath& path) override;

    // Picker.
    int numberOfComponents(platform::PickerView&) override { return 1; }
    int numberOfRowsInComponent(platform::PickerView&, int) override;
    std::optional<std::string> titleForRow(platform::PickerView&, int row, int) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;

    // Image picker.
    void imagePickerDidFinishPicking(platform::ImagePicker& picker,
                                     const platform::ImagePickerInfo& info) override;
    void imagePickerDidCancel(platform::ImagePicker& picker) override;
};

class FirstTabViewController : public platform::ViewController {
  public:
    std::shared_ptr<platform::Label> labelFirst;
};

class SecondTabViewController : public platform::ViewController,
                                public platform::CollectionViewDataSource {
  public:
    std::shared_ptr<platform::Label> labelSecond;
    std::shared_ptr<platform::CollectionView> collectionView;
    void viewDidLoad() override;
    int numberOfItemsInSection(platform::CollectionView&, int) override { return 4; }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAt(
        platform::CollectionView& collection, const platform::IndexPath& path) override;
};

class SampleTabBarController : public platform::TabBarController {};

// A PIN pad: the keys btn1 to btn4 inside `keypad` take a secret (View::setSecretInput);
// btnBack does not.
class PinPadViewController : public platform::ViewController {
  public:
    std::shared_ptr<platform::View> keypad;
    std::shared_ptr<platform::Button> btnBack;
    std::string entered;
    // The fourth digit opens the "sample" scene, as a lock's last digit opens the app.
    void keyTapped(platform::Button& sender);
    void btnBackClick() { entered.clear(); }
};

// A tiny PNG picture of the given size, written to a new file.
std::string writePicture(int width, int height);

}  // namespace screentest
