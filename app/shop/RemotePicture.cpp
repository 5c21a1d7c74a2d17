#include "app/shop/RemotePicture.h"

#include <cctype>
#include <utility>
#include <vector>

#include "app/shell/Functions.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using namespace platform;

bool isShopAddress(const std::string& text) {
    if (!Application::shared().canOpenURL(text)) return false;
    for (unsigned char c : text)
        if (std::isspace(c) || std::iscntrl(c)) return false;
    return true;
}

void loadRemoteImage(const std::string& address, const std::shared_ptr<ImageView>& target,
                     std::function<bool()> stillWanted) {
    if (!isShopAddress(address)) return;
    // The view is only held weakly off the main thread: views live and die on the main queue.
    std::weak_ptr<ImageView> weakTarget = target;
    // Read on the session's own thread, beside every other read and request, so that no
    // thread waits for a slow picture and the end of the program waits for none.
    UrlSession::shared().readWhole(
        address, [weakTarget, stillWanted = std::move(stillWanted)](UrlResult read) mutable {
            if (!read.response || read.response->statusCode != 200 || !read.body) return;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.body->data());
            auto picture =
                Image::fromData(std::vector<std::uint8_t>(bytes, bytes + read.body->size()));
            Queue::main().async(
                [weakTarget, picture = std::move(picture), stillWanted = std::move(stillWanted)] {
                    auto view = weakTarget.lock();
                    if (!view || (stillWanted && !stillWanted())) return;
                    view->setContentMode(ContentMode::scaleAspectFit);
                    view->setImage(picture);
                });
        });
}

std::string shopRowFileUrl(const Row& row, const std::string& idKey, const std::string& extKey) {
    auto id = row.find(idKey);
    auto ext = row.find(extKey);
    if (id == row.end() || ext == row.end()) return {};
    return Functions::fileUrl(id->second, ext->second);
}
