#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_trc20": a new TRC20 wallet address, confirmed by the security PIN.
struct ProfileTrc20Send {
    std::string req_type = "profile_trc20";
    std::string token;
    std::string id;
    std::string address;
    std::string pin;

    ProfileTrc20Send(std::string idText, std::string addressText, std::string pinText);
    platform::json::Object toJson() const;
};

struct ProfileTrc20Received : ProfileEditReceived {};

struct ProfileTrc20Api {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfileTrc20Reply, which waits on the session's queue while handleProfileTrc20Reply
    // runs on the main queue.
    template <class Screen>
    void request(const ProfileTrc20Send& record, std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfileTrc20Received>(
            record.toJson(), std::move(cell), std::move(screen), &Screen::deliverProfileTrc20Reply,
            &Screen::handleProfileTrc20Reply);
    }
};
