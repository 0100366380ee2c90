#pragma once

#include <cstdint>
#include <vector>

namespace pekemaru::effects {

inline constexpr int sampleRate = 44100;

// The game's three effects as mono samples at `sampleRate`, peaking at half of full
// scale, starting and ending at silence so that they never click.
std::vector<std::int16_t> newQuestionChime();  // no.wav: two soft bell notes, falling
std::vector<std::int16_t> rightAnswerSound();  // o.wav: a quick bright rising arpeggio
std::vector<std::int16_t> wrongAnswerBuzz();   // x.wav: two low buzzes, the second lower

}  // namespace pekemaru::effects
