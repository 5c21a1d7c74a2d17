// Another copy of the program on the same data folder: it opens the standard store (in
// MEMBER_APP_DATA_DIR), says "ready" on standard output, waits for a line or the end of
// standard input, then sets the settings given as KEY=VALUE arguments, together, and waits for
// the disk. With ROUNDS=N in the environment it sets them N times, round i's values followed
// by i (a copy that writes often). Status 0 when the file holds them, 1 when not, 2 for
// arguments it cannot use.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/UserDefaults.h"

int main(int argc, char** argv) {
    platform::UserDefaults::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos) return 2;
        settings.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
    }
    const char* roundsText = std::getenv("ROUNDS");
    const int rounds = roundsText ? std::atoi(roundsText) : 1;
    if (rounds < 1) return 2;

    auto& store = platform::UserDefaults::standard();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
    for (int round = 1; round <= rounds; ++round) {
        auto values = settings;
        if (roundsText)
            for (auto& setting : values) setting.second += std::to_string(round);
        store.setStrings(values);
    }
    return store.flush() ? 0 : 1;
}
