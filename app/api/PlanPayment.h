#pragma once

#include <string>

#include "app/api/Envelope.h"

// What the seven plan operations share: the payment after `req_type` and `token`, the user
// list of the three set operations, and a reply of the status and a message.

// The payment as the member gives it on a plan screen.
struct PlanPayment {
    std::string id;           // the stored "USER_ID"
    std::string plan;         // the chosen option's "id"
    std::string way;          // the payment way's index in decimal
    std::string transaction;  // as typed
    std::string approval;     // as typed
};

// The upgrade and increase requests. Every key is sent, also when its value is empty.
struct PlanPaymentSend {
    std::string req_type;
    std::string token;
    std::string id;
    std::string plan;
    std::string way;
    std::string transaction;
    std::string approval;

    platform::json::Object toJson() const;

  protected:
    // Reads "TOKEN" now.
    PlanPaymentSend(std::string reqType, PlanPayment payment);
};

// The set and activation requests also carry the members placed in hands, every row with all
// its keys as it stands (an empty list is an empty array).
struct PlanSetSend : PlanPaymentSend {
    RowList user;

    platform::json::Object toJson() const;

  protected:
    PlanSetSend(std::string reqType, PlanPayment payment, RowList users);
};

// Every plan reply: the status fields and the service's "message".
struct PlanReplyRecord : ReplyRecord {
    std::string message;

    void read(const ReplyFields& reply);
};
