#pragma once

#include "cw/cw_decoder.h"

#include <functional>
#include <string>

namespace corvessa {

/// Decodes one sound file with the CW decoder, handing over every event as it is decided.
/// With `progress`, draws a bar on standard error for files longer than a minute. Returns false
/// when the file is no sound or could not be read to its end; `error` then says why, after the
/// events of everything read before the fault.
bool decodeAudioFile(const std::string &path, const cw::Hints &hints, bool progress,
                     const std::function<void(const cw::Event &)> &onEvent, std::string &error);

} // namespace corvessa
