/*
 * Keeps the last frequency set; it starts at 0, silent.
 */
#include "dos/pc_speaker.h"

namespace {

int32_t frequency = 0;

}  // namespace

void speaker_tone(int32_t hertz) { frequency = hertz; }

int32_t speaker_frequency() { return frequency; }
