// The service double as a program: answers the application by a scenario file when it is run
// by hand, and prints each request it receives.

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ServiceDouble.h"

namespace {

// Exit status for bad arguments and unusable input, scenario files included; failures while
// setting up or running the service give 1 instead.
constexpr int kBadUse = 2;

const char* const kUsage =
    "usage: service-double --scenario FILE [--scenario FILE ...] [--port N] [--port-file FILE]\n"
    "                      [--files DIR] [--tls DIR]\n"
    "  --scenario FILE   replies by req_type: {\"login\": {\"status\": 200, \"body\": {...}}, "
    "...};\n"
    "                    a list gives one-shot replies, the last one standing;\n"
    "                    {\"pages\": [reply, ...]} answers a request for page \"N\" with the Nth;\n"
    "                    a later file replaces the replies it names and keeps the others;\n"
    "                    a reply's \"delay_ms\": N holds its answer back N milliseconds,\n"
    "                    so that the program's busy state can be seen\n"
    "  --port N          port on 127.0.0.1 (0 or absent: any free port)\n"
    "  --port-file FILE  also write the port number to FILE\n"
    "  --files DIR       answer GET requests with the files below DIR\n"
    "  --tls DIR         serve HTTPS with a certificate made in DIR (DIR/cert.pem to trust)\n";

struct Arguments {
    std::vector<std::filesystem::path> scenarios;  // in the order given
    int port = 0;
    std::optional<std::filesystem::path> portFile;
    std::optional<std::filesystem::path> files;
    std::optional<std::filesystem::path> tls;
};

// Returns the exit status so that main can print the message and leave in one statement.
int badUse(const std::string& message) {
    std::cerr << "service-double: " << message << "\n" << kUsage;
    return kBadUse;
}

// Gives nullopt for a file that cannot be opened. An empty file gives an empty string, which main
// then reports as not JSON.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

// Written under another name first, so that a script waiting for the file never reads half of it.
bool writePortFile(const std::filesystem::path& file, int port) {
    // The suffix keeps the temporary file in the same folder, so the rename replaces the target in
    // one step: "port.txt" is first written as "port.txt.tmp".
    auto temporary = file;
    temporary += ".tmp";
    {
        // The inner block closes the stream before the rename. Output is buffered, so a full disk
        // may show only at the flush, which is why that is tested.
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

// Puts a body on one line. Spaces between JSON tokens go, while a body that does not parse becomes
// a JSON string: a line break in it prints as \n, an empty body as "", and invalid UTF-8 is
// replaced where dump would otherwise throw.
std::string compactBody(const support::ReceivedRequest& request) {
    // In the order the client sent the keys.
    auto parsed = nlohmann::ordered_json::parse(request.body, nullptr, false);
    if (!parsed.is_discarded()) return parsed.dump();
    // Not JSON: quoted, so that one request stays one line.
    return nlohmann::json(request.body)
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A POST to the API path with reqType "login" prints as "request login" and its body; an empty
// reqType prints as "-", so the body stays the third field. Other requests print method and path,
// as in "GET /a.png", with a body only if there is one.
std::string describe(const support::ReceivedRequest& request) {
    if (request.method == "POST" && request.path == "/api/index.php")
        return "request " + (request.reqType.empty() ? std::string("-") : request.reqType) + " " +
               compactBody(request);
    std::string line = request.method + " " + request.path;
    if (!request.body.empty()) line += " " + compactBody(request);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Every option from here on takes a value, so this test comes before the names are
        // compared: an unknown option in last place is reported as missing its value.
        if (i + 1 >= argc) return badUse("missing value for " + std::string(option));
        std::string value = argv[++i];
        if (option == "--scenario") {
            arguments.scenarios.push_back(value);
        } else if (option == "--port") {
            int port = -1;
            // The whole value must be a number: "80x" stops before its end and is refused, "70000"
            // parses but fails the range check, and 0 passes.
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port < 0 ||
                port > 65535)
                return badUse("not a port: " + value);
            arguments.port = port;
        } else if (option == "--port-file") {
            arguments.portFile = value;
        } else if (option == "--files") {
            arguments.files = value;
        } else if (option == "--tls") {
            arguments.tls = value;
        } else {
            return badUse("unknown option " + std::string(option));
        }
    }
    if (arguments.scenarios.empty()) return badUse("--scenario is required");

    std::vector<nlohmann::json> scenarios;
    for (const auto& file : arguments.scenarios) {
        auto text = readWhole(file);
        if (!text) {
            std::cerr << "service-double: cannot read " << file.string() << "\n";
            return kBadUse;
        }
        // With exceptions turned off, a syntax error gives a discarded value, so the message can
        // name the file.
        scenarios.push_back(nlohmann::json::parse(*text, nullptr, false));
        if (scenarios.back().is_discarded()) {
            std::cerr << "service-double: " << file.string() << " is not JSON\n";
            return kBadUse;
        }
    }
    if (arguments.files && !std::filesystem::is_directory(arguments.files.value())) {
        std::cerr << "service-double: not a folder: " << arguments.files->string() << "\n";
        return kBadUse;
    }

    // Taken by sigwait below; blocked before any thread starts so that none of them gets them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask from the thread that starts them. A signal that comes during the
    // setup below stays pending and is taken by sigwait once setup is done.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        std::mutex output;  // outlives the double, whose threads print under it
        support::ServiceDoubleOptions options;
        options.port = arguments.port;
        if (arguments.tls) options.certificate = support::TestCertificate::make(*arguments.tls);
        support::ServiceDouble service(options);
        // Loaded in the order given, because a later file replaces the replies it names. The index
        // also finds the file name for the error message.
        for (std::size_t i = 0; i < scenarios.size(); ++i) {
            // Caught here, apart from the outer handler, so that a scenario with unusable content
            // counts as bad input and ends with kBadUse rather than 1.
            try {
                service.loadScenario(scenarios[i]);
            } catch (const std::invalid_argument& error) {
                std::cerr << "service-double: " << arguments.scenarios[i].string() << ": "
                          << error.what() << "\n";
                return kBadUse;
            }
        }
        if (arguments.files) service.serveFiles(*arguments.files);

        // Installed before the port is announced, so a client that learns the port from the file
        // or the "listening" line has its requests printed.
        service.onRequest([&output](const support::ReceivedRequest& request) {
            std::lock_guard lock(output);
            // The lock keeps lines from different threads whole, and endl flushes each one, so a
            // reader on a pipe sees it at once.
            std::cout << describe(request) << std::endl;
        });
        // Asks the service for the port, since the one in the arguments may be 0.
        if (arguments.portFile && !writePortFile(*arguments.portFile, service.port())) {
            std::cerr << "service-double: cannot write " << arguments.portFile->string() << "\n";
            return 1;
        }
        {
            std::lock_guard lock(output);
            std::cout << "listening on " << service.baseUrl() << std::endl;
        }

        int signal = 0;
        // A nonzero result is an error, not a signal, so the wait is repeated. SIGINT and SIGTERM
        // both end the program with status 0.
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        // The service double stops and joins its threads as it goes out of scope.
    } catch (const std::exception& error) {
        std::cerr << "service-double: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
