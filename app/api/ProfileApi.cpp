/*
 * Builds the profile request and unpacks its reply into plain texts, plan option lists, user lists
 * and the upgrade history. ProfileReceived::read does the unpacking in one pass, with one row
 * reader shared by the option tables and one helper shared by the user lists.
 */
#include "app/api/ProfileApi.h"

#include <utility>

#include "app/api/DashboardApi.h"
#include "app/shell/StoredSettings.h"

namespace {

// Reads one row of any of the four plan option tables, so a key added here appears in all of them.
void readProfilePlanOptionRow(ReplyFields::RowFields& row) {
    row.text("id");
    row.text("title");
    row.decimalNumber("cost");
}

// User rows carry the hand of their list, whatever the service sent.
void readProfileUserRows(const ReplyFields& reply, std::string_view key, RowList& rows,
                         const char* hand) {
    reply.table(key, rows, [](ReplyFields::RowFields& row) {
        row.text("id");
        row.text("name");
    });
    // Set after the table is read, so each row has a "hand" even if the service sent none.
    // PlanSetSend sends every key of the rows it is given, so this value goes out with any row
    // passed to it.
    for (Row& row : rows) row["hand"] = hand;
}

}  // namespace

ProfileSend::ProfileSend(std::string idText)
    : token(StoredSettings::read(StoredSettings::token)), id(std::move(idText)) {}

platform::json::Object ProfileSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}, {"id", id}};
}

void ProfileReceived::read(const ReplyFields& reply) {
    // Only the first entry spells out std::pair; the others take their type from it. Every field
    // is a std::string, so the compiler cannot notice a key paired with the wrong one.
    for (auto [key, field] : {std::pair{"phone", &phone},
                              {"mail", &mail},
                              {"wallet_erc20", &wallet_erc20},
                              {"wallet_trc20", &wallet_trc20},
                              {"introducer_name", &introducer_name},
                              {"introducer_id", &introducer_id},
                              {"plan", &plan},
                              {"cost", &cost},
                              {"binary_plan", &binary_plan},
                              {"left_plan", &left_plan},
                              {"right_plan", &right_plan},
                              {"allow_upgrade_normal", &allow_upgrade_normal},
                              {"allow_set_binary", &allow_set_binary},
                              {"allow_upgrade_binary", &allow_upgrade_binary},
                              {"allow_set_left", &allow_set_left},
                              {"allow_set_right", &allow_set_right},
                              {"allow_upgrade_left", &allow_upgrade_left},
                              {"allow_upgrade_right", &allow_upgrade_right}})
        reply.text(key, *field);

    reply.table("normal_plan_spin", normal_plan_spin, readProfilePlanOptionRow);
    reply.table("binary_plan_spin", binary_plan_spin, readProfilePlanOptionRow);
    reply.table("left_plan_spin", left_plan_spin, readProfilePlanOptionRow);
    reply.table("right_plan_spin", right_plan_spin, readProfilePlanOptionRow);
    // The hand depends only on the list: binary rows get "1", left rows "3" and right rows "5".
    readProfileUserRows(reply, "binary_user_list", binary_user_list, "1");
    readProfileUserRows(reply, "left_user_list", left_user_list, "3");
    readProfileUserRows(reply, "right_user_list", right_user_list, "5");
    // Unlike the profit history, rows without a "date" stay in this table, so look the key up
    // before using it.
    reply.table("update_history_table", update_history_table, [](ReplyFields::RowFields& row) {
        row.date("date", dateTimePattern());
        row.text("reason");
        row.text("amount");
        row.text("detail");
    });
}
