#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_information": the member's full name, phone number and, when not empty, a new password.
struct ProfileInformationSend {
    std::string req_type = "profile_information";
    std::string token;
    std::string id;
    std::string name;
    std::string phone;
    std::string pass;

    ProfileInformationSend(std::string idText, std::string nameText, std::string phoneText,
                           std::string passText);
    platform::json::Object toJson() const;
};

struct ProfileInformationReceived : ProfileEditReceived {
    // The name and phone this request sent.
    std::string sentName;
    std::string sentPhone;
};

struct ProfileInformationApi {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfileInformationReply, which waits on the session's queue while
    // handleProfileInformationReply runs on the main queue.
    template <class Screen>
    void request(const ProfileInformationSend& record,
                 std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfileInformationReceived>(
            record.toJson(), std::move(cell), std::move(screen),
            &Screen::deliverProfileInformationReply, &Screen::handleProfileInformationReply,
            [name = record.name, phone = record.phone](ProfileInformationReceived& reply) {
                reply.sentName = name;
                reply.sentPhone = phone;
            });
    }
};
