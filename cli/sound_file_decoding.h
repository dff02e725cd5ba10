#pragma once

#include "cw/cw_decoder.h"

#include <atomic>
#include <functional>
#include <string>

namespace corvessa {

/// How far decoding a sound file has come.
struct SoundProgress
{
    double share = -1;   ///< share of the file decoded, 0 to 1; -1 when its length is not known
    double decodedS = 0; ///< seconds of sound decoded
    double lengthS = 0;  ///< the file's length in seconds, 0 when not known
};

/// What came of decoding a sound file.
struct SoundResult
{
    std::string error;    ///< empty when the file was read to its end, else "<path>: <why>"
    bool opened = false;  ///< the file is sound and could be opened
    bool stopped = false; ///< the stop flag ended it: what was still pending was not decided
    double decodedS = 0;  ///< seconds of sound decoded
    /// "N samples were ... read as silence" when the file held bad samples, else empty
    std::string badSampleNote;
    /// "nothing keyed near the tone hinted (2400 Hz) ..." when hints were given and nothing
    /// keyed near them for most of the file, else empty
    std::string hintNote;
};

/// What is said when nothing keyed near the hints: "nothing keyed near the tone hinted
/// (2400 Hz) for most of the recording".
std::string unheardHintNote(const cw::Hints &hints);

/// Decodes the sound file at `path` with the CW decoder: every event goes to `onEvent` as it is
/// decided, and `onProgress` (when set) hears after each block. The file is read ahead on a
/// thread of its own; both callbacks run on the caller's thread. Once `*stop` is true, returns
/// after the block at hand. After a read fault, what was heard before it is still decided and
/// handed over.
SoundResult decodeSoundFile(const std::string &path, const cw::Hints &hints,
                            const std::function<void(const cw::Event &)> &onEvent,
                            const std::function<void(const SoundProgress &)> &onProgress = {},
                            const std::atomic<bool> *stop = nullptr);

} // namespace corvessa
