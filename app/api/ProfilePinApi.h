#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_pin": the current security PIN; the service mails a new one.
struct ProfilePinSend {
    std::string req_type = "profile_pin";
    std::string token;
    std::string id;
    std::string pin;

    ProfilePinSend(std::string idText, std::string pinText);
    platform::json::Object toJson() const;
};

struct ProfilePinReceived : ProfileEditReceived {};

struct ProfilePinApi {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfilePinReply, which waits on the session's queue while handleProfilePinReply runs
    // on the main queue.
    template <class Screen>
    void request(const ProfilePinSend& record, std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfilePinReceived>(record.toJson(), std::move(cell), std::move(screen),
                                               &Screen::deliverProfilePinReply,
                                               &Screen::handleProfilePinReply);
    }
};
