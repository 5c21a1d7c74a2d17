#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "panel_status": whether the service is open, or paused for `timer` seconds.
struct PanelStatusSend {
    std::string req_type = "panel_status";
    std::string token;

    PanelStatusSend();
    platform::json::Object toJson() const;
};

struct PanelStatusReceived : ReplyRecord {
    std::string timer;
    std::string message;

    void read(const ReplyFields& reply);
};

struct PanelStatusApi {
    // The splash screen receives the reply asynchronously on the main queue through its
    // deliverPanelStatusReply and handlePanelStatusReply.
    template <class Screen>
    void request(const PanelStatusSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<PanelStatusReceived>(record.toJson(), std::move(screen),
                                               &Screen::deliverPanelStatusReply,
                                               &Screen::handlePanelStatusReply);
    }
};
