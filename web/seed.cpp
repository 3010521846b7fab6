// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/seed.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tools/seed/seed.hpp"

namespace {

// The browser's languages, most wanted first, one per line (a tag has no
// line break in it), cut to fit `size` bytes with their end.
EM_JS(void, tmb_page_languages, (char* buffer, int size), {
    const tags = (typeof navigator !== 'undefined' && navigator.languages) || [];
    stringToUTF8(Array.from(tags).join('\n'), buffer, size);
});

}  // namespace

namespace web {

void SeedWorkingFolder() {
    char joined[512] = "";
    tmb_page_languages(joined, sizeof joined);
    const std::string languages = joined;
    std::vector<std::string_view> tags;
    for (std::size_t start = 0; start < languages.size();) {
        const std::size_t end = std::min(languages.find('\n', start), languages.size());
        tags.push_back(std::string_view(languages).substr(start, end - start));
        start = end + 1;
    }
    seed::SeedWorkingFolder(seed::LanguageOfPreferences(tags));
}

}  // namespace web
