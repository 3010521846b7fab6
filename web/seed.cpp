// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/seed.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/seed/seed.hpp"

namespace {

// The browser's languages, most wanted first, one per line (a tag has no
// line break in it).
EM_JS(char*, tmb_page_languages, (), {
    const tags = (typeof navigator !== 'undefined' && navigator.languages) || [];
    return stringToNewUTF8(Array.from(tags).join('\n'));
});

}  // namespace

namespace web {

void SeedWorkingFolder() {
    char* joined = tmb_page_languages();
    const std::string languages = joined != nullptr ? joined : "";
    std::free(joined);
    std::vector<std::string_view> tags;
    for (std::size_t start = 0; start < languages.size();) {
        const std::size_t end = std::min(languages.find('\n', start), languages.size());
        tags.push_back(std::string_view(languages).substr(start, end - start));
        start = end + 1;
    }
    seed::SeedWorkingFolder(seed::LanguageOfPreferences(tags));
}

}  // namespace web
