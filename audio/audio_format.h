#pragma once

#include <cstddef>
#include <span>
#include <string>

// Recognising sound files by their content, whatever their names.
namespace audio {

// True when the first bytes of a file (a few hundred suffice) start a sound file Corvessa reads:
// WAV (RIFF, RIFX, RF64), FLAC, Ogg, MP3 (an ID3 tag or two consecutive MPEG audio frame
// headers), AIFF, AU or CAF. Text, in any encoding, is never taken for sound.
bool looksLikeAudio(std::span<const unsigned char> head);

// Reads the start of the regular file at `path` and applies looksLikeAudio; false when it cannot
// be read or is no regular file (a pipe or a device is never taken for sound).
bool isAudioFile(const std::string &path);

} // namespace audio
