#pragma once

#include <memory>
#include <string>

#include "app/api/Envelope.h"

// "dashboard": everything the main page shows, in one exchange.
struct DashboardSend {
    std::string req_type = "dashboard";
    std::string token;
    std::string id;

    // With the stored token and member id, read when the record is made.
    DashboardSend();
    platform::json::Object toJson() const;
};

// Counts are whole numbers, the three dates 8-digit days; the tables' rows keep only the
// keys of their kind (see read()).
struct DashboardReceived : ReplyRecord {
    std::string name;
    std::string id;
    std::string type;
    std::string have_message;
    std::string wallet;
    std::string invite;
    std::string left_hand;
    std::string right_hand;
    std::string binary_update_date;
    std::string binary_weekly_start_date;
    std::string binary_weekly_end_date;
    std::string binary_total_count;
    RowList binary_total_table;  // "source", "left_cost", "left_count", "right_cost", "right_count"
    std::string binary_weekly_count;
    RowList binary_weekly_table;  // as the total table
    std::string binary_profit_count;
    RowList binary_profit_table;  // "date", "amount", "detail"
    std::string normal_statistic_count;
    RowList normal_statistic_table;  // "level", "count", "profit", "today_count", "today_profit"

    void read(const ReplyFields& reply);
};

// The pattern of the service's dates shown with their time.
std::string dateTimePattern();

struct DashboardApi {
    // The main page receives the reply through its deliverDashboardReply (on the session's
    // queue) and handleDashboardReply.
    template <class Screen>
    void request(const DashboardSend& record, std::shared_ptr<Screen> screen) const {
        envelope::request<DashboardReceived>(record.toJson(), std::move(screen),
                                             &Screen::deliverDashboardReply,
                                             &Screen::handleDashboardReply);
    }
};
