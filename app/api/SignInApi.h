#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "signin": a member signs in with a user name and password.
struct SignInSend {
    std::string req_type = "signin";
    std::string token;
    std::string user;
    std::string pass;

    SignInSend(std::string userText, std::string passText);
    platform::json::Object toJson() const;
};

struct SignInReceived : ReplyRecord {
    std::string id;
    std::string type;

    void read(const ReplyFields& reply);
};

struct SignInApi {
    // The sign-in screen receives the reply asynchronously on the main queue through its
    // deliverSignInReply and handleSignInReply.
    template <class Screen>
    void request(const SignInSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<SignInReceived>(record.toJson(), std::move(screen),
                                          &Screen::deliverSignInReply, &Screen::handleSignInReply);
    }
};
