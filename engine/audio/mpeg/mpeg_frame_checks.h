#pragma once
// The forbidden values that make a frame undecodable: in Layer III side information big_values
// above 288 or a window-switching block of type 0; in Layer II a joint-stereo bound above the
// frame's subband limit; in Layer I an allocation code of 15 or a scale factor index of 63.
#include "engine/audio/mpeg/mpeg_header.h"

#include <cstdint>

// True when the frame (header included) has none of them; a frame too short for its side
// information has one.
bool CheckForbiddenValues(const MpegHeader& header, const std::uint8_t* frame, int bytes);
