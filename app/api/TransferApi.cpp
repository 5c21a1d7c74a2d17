/*
 * Requests one page of transfers, lets the shared wallet page reader fill the record, and then
 * turns the written line breaks in each row's user into real ones.
 */
#include "app/api/TransferApi.h"

#include <utility>

#include "app/shell/StoredSettings.h"

namespace {

// The service writes a line break in a member's text as backslash and "n".
std::string transferUserLines(const std::string& text) {
    std::string lines;
    // The result is never longer than the text, since each pair shrinks to one character.
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes before text[i + 1] is looked at; a backslash at the very end is
        // copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines += '\n';
            // Steps over the "n" as well: the four characters a, backslash, n, b come out as
            // three.
            ++i;
        } else {
            lines += text[i];
        }
    }
    return lines;
}

}  // namespace

TransferSend::TransferSend(std::string idText, std::string pageText, std::string offsetText)
    : token(StoredSettings::read(StoredSettings::token)),
      id(std::move(idText)),
      page(std::move(pageText)),
      offset(std::move(offsetText)) {}

platform::json::Object TransferSend::toJson() const {
    return {
        {"req_type", req_type}, {"token", token}, {"id", id}, {"page", page}, {"offset", offset}};
}

void TransferReceived::read(const ReplyFields& reply) {
    readPage(reply, [](ReplyFields::RowFields& row) {
        row.date("date", kDatePattern);
        row.text("amount");
        row.text("user");
    });
    // Has to follow readPage, which fills the rows. The lookup uses find because [] would add an
    // empty "user" to a row that has none.
    for (Row& row : result_table)
        if (auto user = row.find("user"); user != row.end())
            user->second = transferUserLines(user->second);
}
