// The emulated PC's speaker: the tone it sounds is kept as its state (there is
// no sound device behind it).
#pragma once

#include <cstdint>

void speaker_tone(int32_t hertz);  // 0 silences the speaker
int32_t speaker_frequency();       // the tone sounding now; 0 when silent
