// tmbclean: resets a score list to its default contents.
#include <cstdio>

#include "console/language_file.hpp"
#include "platform/audio/audio_speaker.hpp"
#include "platform/terminal/terminal_machine.hpp"
#include "tools/clean/clean_menu.hpp"

int main() {
    std::uint8_t language = 0;
    console::ReadLanguageFile(language);
    if (!platform::TerminalMachine::HasTerminal()) {
        std::fputs("tmbclean: this tool needs a terminal (run it in a terminal window)\n", stderr);
        return 1;
    }
    auto speaker = platform::OpenAudioSpeaker();
    platform::TerminalMachine pc(*speaker);
    console::ToolkitState toolkit;  // quit flag and sound switch start at 0
    console::Io io(pc, toolkit);
    clean::RunCleanMenu(io, language);
    return 0;
}
