// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/send/http.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "platform/process/command_line.hpp"

namespace listclient {

namespace {

// Sends one HTTP request through libcurl and returns the outcome as an Answer. Post and Get both
// go through Exchange, where a null body pointer means GET. During the transfer libcurl calls
// Collect for the body and Header for each header line, and both write straight into the Answer. A
// failed transfer gives transportError and no body.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
    // Returning 0 for a piece with data makes libcurl abort, so a body past 1,048,576 bytes ends
    // as a transport error.
    auto& body = *static_cast<std::string*>(into);
    // An answer far larger than any of the API's is not one of them.
    if (body.size() + size * count > (1u << 20)) return 0;
    body.append(data, size * count);
    return size * count;
}

std::size_t Header(char* data, std::size_t size, std::size_t count, void* into) {
    std::string_view line(data, size * count);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size()) {
        bool match = true;
        // Only the received line is lowered, so the name above must stay in small letters.
        for (std::size_t i = 0; i < name.size() && match; ++i)
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == name[i];
        if (match) {
            // "Retry-After: 30\r\n" ends up as "30"; a later such header replaces an earlier one.
            line.remove_prefix(name.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
                line.remove_suffix(1);
            *static_cast<std::string*>(into) = line;
        }
    }
    // Header lines of no interest must report their full length too, or libcurl would end the
    // transfer.
    return size * count;
}

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

namespace {

Answer Exchange(const std::string& url, const std::span<const unsigned char>* body,
               const std::vector<std::string>& headers) {
    Answer answer;
    // Runs once per process; a failure is remembered and fails later calls too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlFree> curl(ready ? curl_easy_init() : nullptr);
    if (!curl) {
        answer.transportError = "libcurl could not start";
        return answer;
    }
    std::unique_ptr<curl_slist, CurlFree> list;
    auto add = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        // On failure the old list stays valid and just lacks this header. On success the head is
        // usually the same pointer, so it is released first; reset alone would free the list still
        // in use.
        if (grown != nullptr) {
            (void)list.release();
            list.reset(grown);
        }
    };
    if (body != nullptr) add("Content-Type: application/octet-stream");
    add("Accept: application/json");
    add("Expect:");  // no 100-continue round trip for a few kilobytes
    for (const std::string& line : headers) add(line);
    const std::string agent = "tumbarok/" + std::string(platform::ProgramVersion());
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; its status goes to the caller.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    // The server replays the game before it answers; a queue may stand in
    // front of that.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    if (body != nullptr) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl doesn't copy these bytes, so the caller's span must stay valid until the
        // transfer is over.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body->data()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer.retryAfter);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        answer.transportError = error[0] != '\0' ? error : curl_easy_strerror(result);
        // The body may have arrived in part, so it is dropped.
        answer.body.clear();
        return answer;
    }
    // An HTTP error such as 404 arrives here as a status, not as a transport error.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

}  // namespace

Answer Post(const std::string& url, std::span<const unsigned char> body, const std::vector<std::string>& headers) {
    return Exchange(url, &body, headers);
}

Answer Get(const std::string& url) { return Exchange(url, nullptr, {}); }

}  // namespace listclient
