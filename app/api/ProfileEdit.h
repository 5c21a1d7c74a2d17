#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "app/api/Envelope.h"

class ProfileCollectionViewCell;

// What the six edits of the profile's edit page share: a reply of the status fields alone,
// carrying back the edit page's cell the request was made from.
struct ProfileEditReceived : ReplyRecord {
    std::shared_ptr<ProfileCollectionViewCell> cell;

    void read(const ReplyFields&) {}
};

// Posts an edit and brings its reply, with the cell and what `stamp` adds of the request, to
// the screen. The cell goes with the reply alone, so it is let go where the reply is: on the
// main queue.
template <class Received, class Screen>
void requestProfileEdit(const platform::json::Object& body,
                        std::shared_ptr<ProfileCollectionViewCell> cell,
                        std::shared_ptr<Screen> screen, void (Screen::*deliver)(Received),
                        void (Screen::*handle)(const Received&),
                        std::function<void(Received&)> stamp = {}) {
    envelope::request<Received>(body, std::move(screen), deliver, handle,
                                [cell = std::move(cell), stamp](Received& reply) mutable {
                                    reply.cell = std::move(cell);
                                    if (stamp) stamp(reply);
                                });
}
