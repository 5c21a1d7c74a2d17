#pragma once

#include <functional>
#include <memory>

#include "platform/dispatch/MainLoop.h"

namespace platform {

// A one-shot or repeating timer on the main loop's clock. The block runs on the main thread.
class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(Duration interval, bool repeats, Block block);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    Duration interval() const { return interval_; }

  private:
    Timer(Duration interval, bool repeats, Block block);
    void fire();

    Duration interval_;
    bool repeats_;
    Block block_;
    TimerId id_ = 0;
    bool valid_ = true;
};

}  // namespace platform
