/*
 * Builds the dashboard request from the stored session and reads its reply into a record of
 * strings and row tables. The envelope calls read only when the reply is a JSON object. Each key
 * is taken by its type, and one that is missing or mistyped leaves its field unchanged.
 */
#include "app/api/DashboardApi.h"

#include "app/shell/StoredSettings.h"

namespace {

// The service writes a line break in a profit's detail as the two characters \ and n.
std::string dashboardDetailLines(std::string text) {
    // With the four characters a, \, n, b the match is at 1; two characters become one line break
    // and the search resumes at 2, on b.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at)) {
        text.replace(at, 2, "\n");
        ++at;
    }
    return text;
}

void readDashboardCostRow(ReplyFields::RowFields& row) {
    row.text("source");
    row.decimalNumber("left_cost");
    row.wholeNumber("left_count");
    row.decimalNumber("right_cost");
    row.wholeNumber("right_count");
}

}  // namespace

std::string dateTimePattern() {
    return "Y-m-d H:i:s";
}

DashboardSend::DashboardSend()
    : token(StoredSettings::read(StoredSettings::token)),
      id(StoredSettings::read(StoredSettings::userId)) {}

platform::json::Object DashboardSend::toJson() const {
    // The envelope also looks up req_type to decide whether a lost request may be sent again;
    // "dashboard" is on that list.
    return {{"req_type", req_type}, {"token", token}, {"id", id}};
}

void DashboardReceived::read(const ReplyFields& reply) {
    reply.text("id", id);
    reply.text("type", type);
    reply.text("name", name);
    reply.text("have_message", have_message);
    reply.text("wallet", wallet);
    reply.wholeNumber("invite", invite);
    reply.text("left_hand", left_hand);
    reply.text("right_hand", right_hand);
    const bool dayOnly = true;  // 8-digit days
    // With dayOnly, 20240131 is padded to 20240131000000 before conversion. The profit rows below
    // are converted without padding.
    reply.date("binary_update_date", binary_update_date, "Y-m-d", dayOnly);
    reply.date("binary_weekly_start_date", binary_weekly_start_date, "Y-m-d", dayOnly);
    reply.date("binary_weekly_end_date", binary_weekly_end_date, "Y-m-d", dayOnly);
    reply.wholeNumber("binary_total_count", binary_total_count);
    reply.table("binary_total_table", binary_total_table, readDashboardCostRow);
    reply.wholeNumber("binary_weekly_count", binary_weekly_count);
    reply.table("binary_weekly_table", binary_weekly_table, readDashboardCostRow);
    reply.wholeNumber("binary_profit_count", binary_profit_count);
    reply.table("binary_profit_table", binary_profit_table, [](ReplyFields::RowFields& row) {
        row.date("date", dateTimePattern());
        row.text("amount");
        row.text("detail");
    });
    // Runs once the table is filled. Using find keeps a row without a detail from gaining an empty
    // one.
    for (Row& row : binary_profit_table)
        if (auto detail = row.find("detail"); detail != row.end())
            detail->second = dashboardDetailLines(std::move(detail->second));
    reply.wholeNumber("normal_statistic_count", normal_statistic_count);
    reply.table("normal_statistic_table", normal_statistic_table, [](ReplyFields::RowFields& row) {
        row.wholeNumber("level");
        row.wholeNumber("count");
        row.text("profit");
        row.wholeNumber("today_count");
        row.text("today_profit");
    });
}
