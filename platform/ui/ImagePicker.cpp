/*
 * Turns one user choice into one delegate call. A picked image goes straight to answer(), while a
 * file is first read and probed by Image::fromData; cancel() takes its own path. The two endings
 * share answered_, so whichever comes first wins and later ones do nothing. Source availability is
 * separate, process-wide state behind a mutex, and picking does not consult it.
 */
#include "platform/ui/ImagePicker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "platform/foundation/RegularFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"

namespace platform {

namespace {
std::mutex availabilityMutex;
// Indexed by the enumerator's value (photoLibrary 0, camera 1, savedPhotosAlbum 2), so a new
// source type needs another element here and in resetSourceAvailability().
std::array<bool, 3> availability{true, true, true};
}  // namespace

const char* sourceTypeName(ImagePickerSourceType source) {
    switch (source) {
        case ImagePickerSourceType::photoLibrary:
            return "photoLibrary";
        case ImagePickerSourceType::camera:
            return "camera";
        case ImagePickerSourceType::savedPhotosAlbum:
            return "savedPhotosAlbum";
    }
    return "?";
}

ImagePicker::ImagePicker(ImagePickerSourceType source) : source_(source) {}

std::shared_ptr<ImagePicker> ImagePicker::make(ImagePickerSourceType source) {
    return std::make_shared<ImagePicker>(source);
}

bool ImagePicker::isSourceTypeAvailable(ImagePickerSourceType source) {
    std::lock_guard lock(availabilityMutex);
    return availability[static_cast<std::size_t>(source)];
}

void ImagePicker::setSourceTypeAvailable(ImagePickerSourceType source, bool available) {
    std::lock_guard lock(availabilityMutex);
    availability[static_cast<std::size_t>(source)] = available;
}

void ImagePicker::resetSourceAvailability() {
    std::lock_guard lock(availabilityMutex);
    availability = {true, true, true};
}

void ImagePicker::pick(std::shared_ptr<Image> image) {
    answer(ImagePickerInfo{std::move(image)});
}

void ImagePicker::answer(ImagePickerInfo info) {
    PLATFORM_UI_MAIN_THREAD();
    if (answered_) return;
    // Set before the delegate runs, so a pick or cancel made from inside its callback returns
    // early.
    answered_ = true;
    // The delegate may drop the last outside reference while dismissing; this one keeps the picker
    // alive until the call returns. It requires a picker owned by a shared_ptr, as make() gives.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->imagePickerDidFinishPicking(*this, info);
    } else {
        dismiss(true);  // without a delegate the picker closes itself
    }
}

std::optional<ImagePickerInfo> ImagePicker::pickFile(const std::filesystem::path& path) {
    // Read once, never past the size allowed; a FIFO named instead would hold the main thread.
    std::string problem;
    // Clamped before the cast: with a 32-bit size_t, a maximum of 4294967297 would otherwise wrap
    // to 1.
    auto data = readRegularFile<std::vector<std::uint8_t>>(
        path, static_cast<std::size_t>(std::min<std::uintmax_t>(maximumFileSize_, SIZE_MAX)),
        problem);
    // Leaves answered_ untouched, so another file can still be picked or the picker cancelled.
    if (!data) return std::nullopt;
    ImagePickerInfo info{nullptr, data->size() > maximumFileSize_};
    // Null: not a picture.
    if (!info.fileTooLarge)
        info.originalImage = Image::fromData(std::move(*data), path.filename().string());
    answer(info);
    return info;
}

void ImagePicker::cancel() {
    PLATFORM_UI_MAIN_THREAD();
    if (answered_) return;
    answered_ = true;
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->imagePickerDidCancel(*this);
    } else {
        dismiss(true);
    }
}

void ImagePicker::loadView() {
    const Rect screen = Application::shared().screenBounds();
    auto root = std::make_shared<View>(screen);
    root->setBackgroundColor(Color::black());
    auto label = makeView<Label>("imagePickerSource", Rect{0, 20, screen.width(), 44});
    label->setText(sourceTypeName(source_));
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::center);
    root->addSubview(label);
    // On a screen 568 high the button spans 504 to 548, leaving 20 beneath it.
    auto cancelButton =
        makeView<Button>("imagePickerCancel", Rect{0, screen.height() - 64, 100, 44});
    cancelButton->setTitle("Cancel");
    cancelButton->addAction(Action::make(sharedAs<ImagePicker>(), "cancel",
                                         [](ImagePicker& picker, View&) { picker.cancel(); }),
                            ControlEvent::touchUpInside);
    cancelButton->setClosesScreen(true);  // the delegate, or the picker itself, dismisses it
    root->addSubview(cancelButton);
    setView(root);
}

}  // namespace platform
