#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_erc20": a new ERC20 wallet address, confirmed by the security PIN.
struct ProfileErc20Send {
    std::string req_type = "profile_erc20";
    std::string token;
    std::string id;
    std::string address;
    std::string pin;

    ProfileErc20Send(std::string idText, std::string addressText, std::string pinText);
    platform::json::Object toJson() const;
};

struct ProfileErc20Received : ProfileEditReceived {};

struct ProfileErc20Api {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfileErc20Reply, which waits on the session's queue while handleProfileErc20Reply
    // runs on the main queue.
    template <class Screen>
    void request(const ProfileErc20Send& record, std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfileErc20Received>(
            record.toJson(), std::move(cell), std::move(screen), &Screen::deliverProfileErc20Reply,
            &Screen::handleProfileErc20Reply);
    }
};
