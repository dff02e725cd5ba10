#pragma once

// Internal to the decoder, its tests, benchmarks and fuzz targets; the programs never switch.

namespace corvessa {

/// Whether the block-wise (SIMD) decoding of UTF-16 text runs now. It is on wherever the
/// processor has the instructions (SSSE3), unless a BlockDecodingScope has switched it off.
bool blockDecodingOn();

/// Switches the block-wise decoding on or off for as long as it lives, then restores the
/// previous choice: tests compare it with the plain decoding, which stays the reference.
class BlockDecodingScope
{
public:
    /// Asks for block-wise decoding (true) or the plain one (false) within the scope.
    explicit BlockDecodingScope(bool blockWise);
    ~BlockDecodingScope();
    BlockDecodingScope(const BlockDecodingScope &) = delete;
    BlockDecodingScope &operator=(const BlockDecodingScope &) = delete;
    BlockDecodingScope(BlockDecodingScope &&) = delete;
    BlockDecodingScope &operator=(BlockDecodingScope &&) = delete;

    /// Whether the block-wise decoding runs within the scope: false when the plain one was asked
    /// for, and on a processor without the instructions.
    bool blockWise() const { return blockDecodingOn(); }

private:
    bool m_previous;
};

} // namespace corvessa
