// The fuzz seed corpus of the entry points and the regressions kept from
// fuzzing, built into the programs that replay them (the reliability tests
// and the cross-build digest, which also runs under wine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessary::scenario {

struct CorpusEntry {
    const char* name;
    const uint8_t* data;
    std::size_t size;
};

std::span<const CorpusEntry> Corpus();

}  // namespace tessary::scenario
