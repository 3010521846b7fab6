// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// What the terminal front end needs to know of the terminal, read from its
// terminfo entry.
#pragma once

#include "platform/hosts/terminal/pc_colours.hpp"

namespace platform {

// What the renderer needs to know of the terminal: capability strings in
// terminfo notation (cup, setaf and setab are expanded with tiparm) and flags.
struct TerminalCaps {
    const char* cup = "\033[%i%p1%d;%p2%dH";
    const char* sgr0 = "\033[0m";
    const char* bold = "\033[1m";
    const char* blink = "\033[5m";
    const char* reverse = "\033[7m";
    const char* clear = "\033[H\033[2J";
    const char* civis = "\033[?25l";
    const char* cnorm = "\033[?25h";
    const char* setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    const char* setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    const char* hpa = "\033[%i%p1%dG";  // column on this row; null when missing
    const char* cuf = "\033[%p1%dC";    // that many columns right; null when missing
    const char* cub = "\033[%p1%dD";    // that many columns left; null when missing
    const char* cud1 = "\n";            // one row down (the output does no CR with it)
    // Inserting a character, for the last cell where writing it would scroll:
    // one blank (ich1), n blanks (ich) or insert mode (smir/rmir); null when missing.
    const char* ich1 = "\033[@";
    const char* ich = "\033[%p1%d@";
    const char* smir = "\033[4h";
    const char* rmir = "\033[4l";
    const char* smcup = "\033[?1049h";
    const char* rmcup = "\033[?1049l";
    const char* smkx = "\033[?1h\033=";
    const char* rmkx = "\033[?1l\033>";
    // The line-drawing set, for terminals that are not UTF-8; null: none.
    const char* acsc = nullptr;
    const char* smacs = nullptr;
    const char* rmacs = nullptr;
    bool autoMargins = true;      // am: writing the last column may wrap
    bool newlineGlitch = true;    // xenl: ... but only at the next character
    bool backColourErase = false; // bce: clear fills with the current background
    bool moveInStandout = true;   // msgr: cup is safe with attributes on
    int colours = 8;
    int pairs = 64;

    // The terminal named by TERM (or `name`), through terminfo; plain ANSI
    // where a capability is missing. False when terminfo knows no such terminal.
    static bool Load(const char* name, TerminalCaps& caps);
    // Frees what Load took.
    static void Unload();
    // The colour mode the capabilities allow: a table by the number of
    // colours (and pairs), in pc_colours.hpp's order.
    ColourMode Mode() const;
};

}  // namespace platform
