#include "decoder/block_decoding.h"

namespace corvessa {

namespace {

bool processorHasBlocks()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#else
    return false;
#endif
}

// Whether the processor allows it, worked out on first use.
bool &blockState()
{
    static bool on = processorHasBlocks();
    return on;
}

} // namespace

bool blockDecodingOn()
{
    return blockState();
}

BlockDecodingScope::BlockDecodingScope(bool blockWise) : m_previous(blockState())
{
    blockState() = blockWise && processorHasBlocks();
}

BlockDecodingScope::~BlockDecodingScope()
{
    blockState() = m_previous;
}

} // namespace corvessa
