#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/api/RowList.h"
#include "platform/ui/ImageView.h"

// Whether a built address can be read or opened: a scheme, and no character that an address
// cannot hold (spaces, control characters).
bool isShopAddress(const std::string& text);

// Reads the picture at the address whole on the URL session, then on the main queue shows it
// aspect-fit in the target (bytes that are no picture clear it) while `stillWanted` answers
// true: a reused cell that shows another row by then is left alone. A failed read changes
// nothing. An address that does not parse reads nothing.
void loadRemoteImage(const std::string& address, const std::shared_ptr<platform::ImageView>& target,
                     std::function<bool()> stillWanted);

// The file address of a row's picture or attachment; "" (no address) when the row lacks the
// id or the extension.
std::string shopRowFileUrl(const Row& row, const std::string& idKey, const std::string& extKey);
