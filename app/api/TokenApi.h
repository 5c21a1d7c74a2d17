#pragma once

#include <concepts>
#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "login": the application's own sign-in to the service, for a session token.
struct TokenModelSend {
    std::string req_type = "login";
    std::string username;
    std::string password;

    // With the connection settings' user name and password, read anew for every record.
    TokenModelSend();
    platform::json::Object toJson() const;
};

struct TokenModelReceived : ReplyRecord {
    std::string token;

    void read(const ReplyFields& reply);
};

// Any screen that renews its token: it gets every reply, good or bad, with the tag it sent.
template <class Receiver>
concept TokenReplyReceiver = requires(Receiver& receiver, const TokenModelReceived& reply,
                                      const std::string& tag) {
    receiver.handleTokenReply(reply, tag);
};

struct TokenApi {
    // The reply reaches handleTokenReply on the session's queue, with no move to the main
    // queue; a record that cannot be encoded reaches it at once, before request returns.
    // The receiver is held until its callback has returned.
    template <TokenReplyReceiver Receiver>
    void request(const TokenModelSend& record, std::string tag,
                 std::shared_ptr<Receiver> receiver) const {
        auto handOver = [receiver, tag](const TokenModelReceived& reply) mutable {
            receiver->handleTokenReply(reply, tag);
            envelope::releaseOnMain(std::move(receiver));
        };
        if (!envelope::post<TokenModelReceived>(record.toJson(), handOver)) {
            TokenModelReceived failed;
            envelope::setNotEncodable(failed);
            handOver(failed);
        }
    }
};
