#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "profile": the member's profile, plan state and permissions, the plan screens' option and
// user lists, and the upgrade history.
struct ProfileSend {
    std::string req_type = "profile";
    std::string token;
    std::string id;

    explicit ProfileSend(std::string idText);
    platform::json::Object toJson() const;
};

// Texts are taken only as strings. Plan option rows hold "id", "title" and "cost" (the
// option's number as decimal text; an option without a number has no "cost"); user rows
// "id", "name" and the list's own "hand"; history rows "date" (through "Y-m-d H:i:s"; an
// entry without a text date has none), "reason", "amount" and "detail".
struct ProfileReceived : ReplyRecord {
    std::string phone;
    std::string mail;
    std::string wallet_erc20;
    std::string wallet_trc20;
    std::string introducer_name;
    std::string introducer_id;
    std::string plan;
    std::string cost;
    std::string binary_plan;
    std::string left_plan;
    std::string right_plan;
    std::string allow_upgrade_normal;
    std::string allow_set_binary;
    std::string allow_upgrade_binary;
    std::string allow_set_left;
    std::string allow_set_right;
    std::string allow_upgrade_left;
    std::string allow_upgrade_right;
    RowList normal_plan_spin;
    RowList binary_plan_spin;
    RowList left_plan_spin;
    RowList right_plan_spin;
    RowList binary_user_list;
    RowList left_user_list;
    RowList right_user_list;
    RowList update_history_table;

    void read(const ReplyFields& reply);
};

struct ProfileApi {
    // The profile screen receives the reply through deliverProfileReply, which waits on the
    // session's queue while handleProfileReply runs on the main queue.
    template <class Screen>
    void request(const ProfileSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<ProfileReceived>(record.toJson(), std::move(screen),
                                           &Screen::deliverProfileReply,
                                           &Screen::handleProfileReply);
    }
};
