#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "platform/foundation/UrlSession.h"

namespace support {

// Runs one exchange on the session and waits (real time) for its completion; none when it has
// not come within the limit. Header only: the session's own tests link no more than it.
inline std::optional<platform::UrlResult> performExchange(platform::UrlSession& session,
                                                          platform::UrlRequest request,
                                                          std::chrono::milliseconds limit) {
    // Shared with the completion, which may come after a wait that gave up.
    auto promise = std::make_shared<std::promise<platform::UrlResult>>();
    auto future = promise->get_future();
    session.dataTask(std::move(request), [promise](platform::UrlResult result) {
        promise->set_value(std::move(result));
    });
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace support
