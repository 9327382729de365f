// Compares the table of src/frame/rsqrt_estimate.h, which the WebAssembly
// build multiplies by, with this processor's RSQRTSS over every float (all
// 2^32 bit patterns), and with --print writes the table's step text anew from
// the instruction. Exit status 1 on the first difference.
#include <xmmintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "rsqrt_estimate.h"

namespace {

float Instruction(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

// Copying the bytes is the defined way to see a float's pattern; reading it through a cast pointer
// would break the aliasing rules.
uint32_t Bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float Float(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Samples the instruction at the start of each of 4096 buckets in [1, 2) and in [2, 4), the two
// exponent parities, and keeps only how far the top 12 mantissa bits drop from one bucket to the
// next.
int Print() {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string steps;
    int pending = 0, count = 0;
    for (uint32_t odd = 0; odd < 2; ++odd) {
        // The steps hold differences only, so each half also needs its starting value.
        std::printf("first mantissa of half %u: 0x%03x\n", odd, (Bits(Instruction(Float((127u + odd) << 23))) >> 11) & 0xfff);
        int previous = -1;
        for (uint32_t k = 0; k < 4096; ++k) {
            const int m = static_cast<int>((Bits(Instruction(Float(((127u + odd) << 23) | (k << 11)))) >> 11) & 0xfff);
            if (k > 0) {
                const int step = previous - m;
                if (step < 0 || step > 2) {
                    std::fprintf(stderr, "step %d at bucket %u of half %u does not fit the table\n", step, k, odd);
                    return 1;
                }
                // Three two-bit steps make one digit, the earliest lowest: 1, 0, 2 give 1 + 0 + 32
                // = 33, the digit 'h'. The count runs on across the halves, and 2 * 4095 = 8190
                // steps fill 2730 digits with none left pending.
                pending |= step << (2 * (count % 3));
                if (++count % 3 == 0) {
                    steps += kDigits[pending];
                    pending = 0;
                }
            }
            previous = m;
        }
    }
    for (std::size_t at = 0; at < steps.size(); at += 96) std::printf("    \"%s\"\n", steps.substr(at, 96).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--print") == 0) return Print();
    uint64_t checked = 0;
    // The counter has 64 bits because a 32-bit one would wrap after the last pattern and never end
    // the loop.
    for (uint64_t u = 0; u <= 0xffffffffull; ++u) {
        const float x = Float(static_cast<uint32_t>(u));
        // Compared as bits, since two equal NaNs would differ as floats and zeros of opposite sign
        // would pass.
        const uint32_t want = Bits(Instruction(x)), got = Bits(tessary::ReciprocalSqrtEstimateOf(x));
        if (want != got) {
            std::printf("input %08llx: the processor gives %08x, the table %08x\n", static_cast<unsigned long long>(u),
                        want, got);
            return 1;
        }
        ++checked;
    }
    std::printf("%llu inputs: the table gives the processor's estimate\n", static_cast<unsigned long long>(checked));
    return 0;
}
