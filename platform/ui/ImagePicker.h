#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace platform {

class ImagePicker;

enum class ImagePickerSourceType { photoLibrary, camera, savedPhotosAlbum };

// What the member picked. `originalImage` is null when the picked item is not a picture, and
// when it is a file larger than the picker's maximum, which is not read (`fileTooLarge`).
struct ImagePickerInfo {
    std::shared_ptr<Image> originalImage;
    bool fileTooLarge = false;
};

class ImagePickerDelegate {
  public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerDidFinishPicking(ImagePicker& picker, const ImagePickerInfo& info) {}
    virtual void imagePickerDidCancel(ImagePicker& picker) {}
};

// The camera or photo album screen, presented by the screen that wants a picture. The
// answer comes from the display's `image PATH` command or from a test: a picture (or a file)
// is picked, or the picker is cancelled; the delegate hears it and dismisses the picker.
// The view has a label "imagePickerSource" with the source's name.
class ImagePicker : public ViewController {
  public:
    explicit ImagePicker(ImagePickerSourceType source = ImagePickerSourceType::photoLibrary);
    static std::shared_ptr<ImagePicker> make(ImagePickerSourceType source);

    std::string className() const override { return "ImagePicker"; }

    // Which sources the device offers (all, unless a test says otherwise). Main thread.
    static bool isSourceTypeAvailable(ImagePickerSourceType source);
    static void setSourceTypeAvailable(ImagePickerSourceType source, bool available);
    static void resetSourceAvailability();

    ImagePickerSourceType sourceType() const { return source_; }
    void setSourceType(ImagePickerSourceType source) { source_ = source; }
    std::shared_ptr<ImagePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ImagePickerDelegate>& delegate) { delegate_ = delegate; }

    // The largest file the picker reads (unlimited unless the presenter sets one).
    std::uintmax_t maximumFileSize() const { return maximumFileSize_; }
    void setMaximumFileSize(std::uintmax_t bytes) { maximumFileSize_ = bytes; }

    // Answers: the delegate is told (a picture, or an item that is not one: null).
    void pick(std::shared_ptr<Image> image);
    // Reads the file whole; a file that is not a picture is picked as such (no picture), and
    // so is one larger than the maximum, unread. The answer given, or none when the file
    // cannot be read (nothing is answered then).
    std::optional<ImagePickerInfo> pickFile(const std::filesystem::path& path);
    void cancel();
    bool hasAnswered() const { return answered_; }

    void loadView() override;

  private:
    void answer(ImagePickerInfo info);

    ImagePickerSourceType source_;
    std::uintmax_t maximumFileSize_ = UINTMAX_MAX;
    std::weak_ptr<ImagePickerDelegate> delegate_;
    bool answered_ = false;
};

const char* sourceTypeName(ImagePickerSourceType source);

}  // namespace platform
