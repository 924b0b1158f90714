#pragma once
// One fuzz target: a function of the input bytes, built either into libFuzzer's own
// executable (TB_FUZZ_LIBFUZZER) or into the replay runner that feeds it the kept corpus.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tbfuzz {

using Target = std::function<void(const uint8_t* data, size_t size)>;

// Every target of this executable, by name.
inline std::map<std::string, Target>& targets()
{
    static std::map<std::string, Target> all;
    return all;
}

struct Registration {
    Registration(const char* name, Target target) { targets().emplace(name, std::move(target)); }
};

// Sets up what the parsers need (a QApplication for the tree, a temporary program folder).
void initialise();
// A scratch file holding exactly the input, rewritten for each input.
std::string scratchFile(const char* name, const uint8_t* data, size_t size);

} // namespace tbfuzz

#define TB_FUZZ_TARGET(name)                                                                                           \
    static void tbfuzz_##name(const uint8_t* data, size_t size);                                                       \
    static const ::tbfuzz::Registration tbfuzz_registration_##name(#name, tbfuzz_##name);                              \
    static void tbfuzz_##name(const uint8_t* data, size_t size)
