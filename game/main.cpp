// tumbgame: the game program.
#include <cstdio>

#include "console/language_file.hpp"
#include "game/flow/program.hpp"
#include "platform/audio/audio_speaker.hpp"
#include "platform/terminal/terminal_machine.hpp"

int main() {
    static game::ProgramState state;
    // The language file comes first: a missing one ends the program before
    // anything is drawn, terminal or not.
    console::ReadLanguageFile(state.Language);
    if (!platform::TerminalMachine::HasTerminal()) {
        std::fputs("tumbgame: this game needs a terminal (run it in a terminal window)\n", stderr);
        return 1;
    }
    auto speaker = platform::OpenAudioSpeaker();
    platform::TerminalMachine pc(*speaker);
    game::RunProgram(pc, state);
    return 0;
}
