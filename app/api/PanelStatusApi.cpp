/*
 * Builds the panel status request around the stored token and copies the reply's timer and message
 * into the received record.
 */
#include "app/api/PanelStatusApi.h"

#include "app/shell/StoredSettings.h"

PanelStatusSend::PanelStatusSend() : token(StoredSettings::read(StoredSettings::token)) {}

platform::json::Object PanelStatusSend::toJson() const {
    return {{"req_type", req_type}, {"token", token}};
}

void PanelStatusReceived::read(const ReplyFields& reply) {
    reply.wholeNumber("timer", timer);
    reply.text("message", message);
}
