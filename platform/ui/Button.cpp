/*
 * Stores titles, colours and images per control state and copies the values for the current state
 * into a label and an image view that fill the button. The setters for these, and the state
 * changes, end in refreshContent, which picks the value with the normal state as fallback. The
 * getters that take a state report just what was stored for it.
 */
#include "platform/ui/Button.h"

#include "platform/ui/MainThread.h"

namespace platform {

namespace {
// Uses find so that asking does not add an entry, which matters because refreshContent tests
// whether the maps are empty. A missing state gives an empty optional or a null pointer.
template <class Map>
auto lookup(const Map& map, ControlState state) -> typename Map::mapped_type {
    auto it = map.find(state);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}
// Each state falls back to the normal state's value.
template <class Map>
auto forState(const Map& map, ControlState state) -> typename Map::mapped_type {
    auto value = lookup(map, state);
    // A stored empty value falls back just like a missing one. With "Go" for normal and nothing
    // for selected, a selected button shows "Go"; clearing the selected title brings "Go" back
    // too.
    if (!value && state != ControlState::normal) value = lookup(map, ControlState::normal);
    return value;
}
}  // namespace

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(Rect frame, ButtonType type)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setTextColor(type == ButtonType::system ? Color::fromRgb(0, 122, 255)
                                                         : Color::white());
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Both children must exist before this call, as it sizes them. The qualified name shows that
    // the constructor runs this class's version, not a subclass's.
    Button::setFrame(frame);
}

std::string Button::displayText() const {
    return titleLabel_->text();
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    PLATFORM_UI_MAIN_THREAD();
    // Passing no title stores an empty entry and does not erase the key, so titles_ counts as
    // filled from then on.
    titles_[state] = std::move(title);
    refreshContent();
}

std::optional<std::string> Button::title(ControlState state) const {
    return lookup(titles_, state);
}

std::optional<std::string> Button::currentTitle() const {
    return forState(titles_, state());
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    PLATFORM_UI_MAIN_THREAD();
    titleColors_[state] = color;
    refreshContent();
}

std::optional<Color> Button::titleColor(ControlState state) const {
    return lookup(titleColors_, state);
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    PLATFORM_UI_MAIN_THREAD();
    images_[state] = std::move(image);
    refreshContent();
}

std::shared_ptr<Image> Button::image(ControlState state) const {
    return lookup(images_, state);
}

std::shared_ptr<Image> Button::currentImage() const {
    return forState(images_, state());
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    PLATFORM_UI_MAIN_THREAD();
    // Neither child shows the background image, so there is nothing to refresh.
    backgroundImages_[state] = std::move(image);
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const {
    return lookup(backgroundImages_, state);
}

void Button::setEnabled(bool enabled) {
    // The base class goes first, because refreshContent reads state() to choose what to show. The
    // same order holds for selected and highlighted.
    Control::setEnabled(enabled);
    refreshContent();
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    refreshContent();
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    refreshContent();
}

void Button::setFrame(Rect frame) {
    Control::setFrame(frame);
    const Rect inside{0, 0, frame.width(), frame.height()};
    titleLabel_->setFrame(inside);
    imageView_->setFrame(inside);
}

// Shows the current state's title and image. Text written straight into the title label
// stays while no title has been set for the state.
void Button::refreshContent() {
    // The test is on the whole map: once a title is stored for some state, each refresh overwrites
    // the label, with empty text when neither the current state nor normal has one.
    if (!titles_.empty()) titleLabel_->setText(currentTitle().value_or(""));
    // With no colour for this state or for normal, the label keeps the colour it has.
    if (auto color = forState(titleColors_, state())) titleLabel_->setTextColor(*color);
    if (!images_.empty()) imageView_->setImage(currentImage());
}

}  // namespace platform
