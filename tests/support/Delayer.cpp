/*
 * Starts the delayer as a child on a port picked just beforehand and, once it is stopped, reads
 * its connection count back from the output it left.
 */
#include "tests/support/Delayer.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/Loopback.h"

namespace support {

Delayer::Delayer(int targetPort, std::chrono::milliseconds oneWay,
                 const std::filesystem::path& folder)
    : output_(folder / "delayer.log") {
    std::string problem;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // A new port for each attempt: another process can take one before the child binds it.
        port_ = freeLoopbackPort();
        if (process_.start(
                DELAYER_PROGRAM,
                {std::to_string(port_), std::to_string(targetPort), std::to_string(oneWay.count())},
                {port_}, output_, problem))
            return;
    }
    throw std::runtime_error("the delayer did not start: " + problem);
}

long Delayer::stop() {
    process_.stop();
    const std::string printed = contentOf(output_);
    const auto at = printed.find("connections ");
    if (at == std::string::npos) return -1;
    // The 12 skips "connections " itself, so "connections 5" gives 4.
    return std::atol(printed.c_str() + at + 12) - 1;
}

}  // namespace support
