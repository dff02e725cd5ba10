#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

/// Recognising sound files by their content, whatever their names.
namespace audio {

/// True when the first bytes of a file (a few hundred suffice) start a sound file Corvessa reads:
/// WAV (RIFF, RIFX, RF64), FLAC, Ogg, MP3 (an ID3 tag or two consecutive MPEG audio frame
/// headers), AIFF, AU or CAF. Text, in any encoding, is never taken for sound.
bool looksLikeAudio(std::span<const unsigned char> head);

/// Zeros or other junk before the first frame that players skip: a few kB at most.
inline constexpr std::size_t MaxJunkBytes = 4096;
/// Bytes of a file's start that soundStarts() looks at.
inline constexpr std::size_t HeadBytes = MaxJunkBytes + 8192;

/// Offsets in `head`, a file's start (at most MaxJunkBytes in), where looksLikeAudio holds, first
/// first: where a sound file may start after junk. A file that ends inside its first MPEG frame
/// starts at 0.
std::vector<std::size_t> soundStarts(std::span<const unsigned char> head);

/// True when `head` reads as text: UTF-8 (a character cut off at its end allowed) without NUL
/// bytes and with hardly any other control characters.
bool looksLikeText(std::span<const unsigned char> head);

/// Length in bytes of the MPEG audio frame whose header starts at `at`; 0 when there is none.
std::size_t mpegFrameLength(std::span<const unsigned char> head, std::size_t at);

/// True when the regular file at `path` is sound: a sound decoder reads it, or it starts like
/// sound (after junk of at most MaxJunkBytes) and is no text, so that the reader can say what is
/// wrong with it. A text log that merely starts like sound is text. False when the file cannot be
/// read or is no regular file (a pipe or a device is never taken for sound).
bool isAudioFile(const std::string &path);

} // namespace audio
