// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/enlarge_request.hpp"

#include "console/io.hpp"

namespace console {

using namespace platform::literals;

namespace {

constexpr Texts Request{
    "Maak de terminal groter, tot 80 x 25"_pc,
    "Agranda el terminal hasta 80 x 25"_pc,
    "Please enlarge the terminal to 80 x 25"_pc,
    "Bitte das Terminal auf 80 x 25 vergrößern"_pc,
    "Meitsje de terminal grutter, oant 80 x 25"_pc,
};
constexpr Texts SizeNow{"nu"_pc, "ahora mide"_pc, "it is now"_pc, "jetzt"_pc, "no"_pc};

platform::EnlargeRequest FromLanguage(const void* language) {
    return EnlargeRequestFor(*static_cast<const std::uint8_t*>(language));
}

}  // namespace

platform::EnlargeRequest EnlargeRequestFor(std::uint8_t language) {
    // A code outside 1 to 5 writes no game text, but the terminal must still
    // say what is wrong.
    if (Request.For(language).empty()) language = lang::English;
    return {Request.For(language), SizeNow.For(language)};
}

void AskToEnlargeIn(platform::Machine& machine, const std::uint8_t& language) {
    machine.SetEnlargeRequest(FromLanguage, &language);
}

}  // namespace console
