#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_mail_activation": the second step of an e-mail change: the address of the first step
// with the activation code mailed to it.
struct ProfileMailActivationSend {
    std::string req_type = "profile_mail_activation";
    std::string token;
    std::string id;
    std::string mail;
    std::string activation;

    ProfileMailActivationSend(std::string idText, std::string mailText, std::string activationText);
    platform::json::Object toJson() const;
};

struct ProfileMailActivationReceived : ProfileEditReceived {};

struct ProfileMailActivationApi {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfileMailActivationReply, which waits on the session's queue while
    // handleProfileMailActivationReply runs on the main queue.
    template <class Screen>
    void request(const ProfileMailActivationSend& record,
                 std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfileMailActivationReceived>(
            record.toJson(), std::move(cell), std::move(screen),
            &Screen::deliverProfileMailActivationReply, &Screen::handleProfileMailActivationReply);
    }
};
