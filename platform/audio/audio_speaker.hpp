// SPDX-License-Identifier: GPL-2.0-or-later
// The audio: the speaker on the computer's sound output.
#pragma once

#include <memory>

#include "platform/seam/machine.hpp"

namespace platform {

// The speaker through the computer's audio output; silent when there is none.
std::unique_ptr<Speaker> OpenAudioSpeaker();

}  // namespace platform
