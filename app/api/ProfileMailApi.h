#pragma once

#include <memory>
#include <string>

#include "app/api/ProfileEdit.h"

// "profile_mail": the first step of an e-mail change: the new address with the security PIN; the
// service mails an activation code.
struct ProfileMailSend {
    std::string req_type = "profile_mail";
    std::string token;
    std::string id;
    std::string mail;
    std::string pin;

    ProfileMailSend(std::string idText, std::string mailText, std::string pinText);
    platform::json::Object toJson() const;
};

struct ProfileMailReceived : ProfileEditReceived {
    std::string sentMail;  // the address this request sent
};

struct ProfileMailApi {
    // The profile screen receives the reply, with the edit page's cell, through
    // deliverProfileMailReply, which waits on the session's queue while handleProfileMailReply runs
    // on the main queue.
    template <class Screen>
    void request(const ProfileMailSend& record, std::shared_ptr<ProfileCollectionViewCell> cell,
                 std::shared_ptr<Screen> screen) const {
        requestProfileEdit<ProfileMailReceived>(
            record.toJson(), std::move(cell), std::move(screen), &Screen::deliverProfileMailReply,
            &Screen::handleProfileMailReply,
            [mail = record.mail](ProfileMailReceived& reply) { reply.sentMail = mail; });
    }
};
