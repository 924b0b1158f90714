// libFuzzer's entry points for one target, chosen at build time (TB_FUZZ_TARGET_NAME).
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tbfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const tbfuzz::Target& target = tbfuzz::targets().at(TB_FUZZ_TARGET_NAME);
    target(data, size);
    return 0;
}
