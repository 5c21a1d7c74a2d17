// The least a signed-in start-up costs on this machine: a program linked with member-app's
// own libraries that starts, trusts the system's certificate authorities and the extra file
// MEMBER_APP_CA_FILE names (the authorities looked up one by one in the system's hashed
// directory, as member-app does, nothing loaded up front), and makes the start-up's requests
// to MEMBER_APP_BASE_URL over two TLS connections, as member-app opens them: the token and
// the panel status on one, the main page's two dashboards on the other. Each reply is parsed.
// Prints "ready" once every reply was usable, then waits for a line on its standard input
// and ends; exits 1 when a request fails.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/ExtraCertificates.h"

namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A handle that keeps its connection for the requests made on it.
EasyHandle connection(const curl_slist* headers, platform::ExtraCertificates& extra,
                      std::string& reply) {
    EasyHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return curl;
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    // The authorities the program trusts, set up as it sets them up.
    if (platform::trustAuthorities(curl.get(), &extra) != CURLE_OK)
        return EasyHandle(nullptr, curl_easy_cleanup);
    return curl;
}

// POSTs `request` and parses the reply; a discarded value when the exchange failed.
nlohmann::json post(CURL* curl, const std::string& url, const nlohmann::json& request,
                    std::string& reply) {
    const std::string body = request.dump();
    reply.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(reply, nullptr, false);
}

bool usable(const nlohmann::json& reply) {
    return reply.is_object() && reply.value("ok", "") == "true";
}

}  // namespace

int main() {
    const char* base = std::getenv("MEMBER_APP_BASE_URL");
    const char* caFile = std::getenv("MEMBER_APP_CA_FILE");
    if (!base) {
        std::fprintf(stderr, "start-up floor: MEMBER_APP_BASE_URL is not set\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = std::string(base) + "/api/index.php";
    platform::ExtraCertificates extra(caFile ? caFile : "");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
    std::string reply;
    EasyHandle first = connection(headers.get(), extra, reply);
    EasyHandle second = connection(headers.get(), extra, reply);
    if (!headers || !first || !second) return 1;

    const auto token = post(first.get(), url, {{"req_type", "login"}}, reply);
    bool ok = usable(token) && token.contains("token") && token.at("token").is_string();
    if (ok) {
        const auto given = token.at("token").get<std::string>();
        ok =
            usable(post(first.get(), url, {{"req_type", "panel_status"}, {"token", given}}, reply));
        for (int dashboard = 0; ok && dashboard < 2; ++dashboard)
            ok = usable(post(second.get(), url,
                             {{"req_type", "dashboard"}, {"token", given}, {"id", "15"}}, reply));
    }
    std::printf("%s\n", ok ? "ready" : "a request failed");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    first.reset();
    second.reset();
    curl_global_cleanup();
    return ok ? 0 : 1;
}
