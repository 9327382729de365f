// Every entry point gives the bytes of round-to-nearest arithmetic whatever
// floating-point mode the host has set (another rounding direction, flush to
// zero, the x87 precision a graphics runtime may set), and gives the host its
// mode back: the corpus of the entry points and random calls of all ten.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <functional>
#include <vector>

#include "corpus_data.h"
#include "scenario.h"
#include "simd.h"
#include "test_support.h"

// WebAssembly has one rounding mode and no floating-point environment to set.
#if !defined(__EMSCRIPTEN__)

#if TESSARY_HAVE_SSE2
#include <xmmintrin.h>
#endif

using namespace tessary;

namespace {

// What the host has set: the rounding direction of the C library and, on x86,
// the whole SSE control register and the x87 control word.
struct HostEnv {
    int rounding;
    unsigned csr = 0;
    unsigned short x87 = 0;
};

HostEnv Current() {
    HostEnv e{std::fegetround()};
#if TESSARY_HAVE_SSE2
    e.csr = _mm_getcsr();
#endif
#if defined(__i386__)
    __asm__ volatile("fnstcw %0" : "=m"(e.x87));
#endif
    return e;
}

#if defined(__i386__)
void SetX87Precision(unsigned short Bits) {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0300) | Bits);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
#endif

struct HostMode {
    const char* name;
    std::function<void()> set;
};

std::vector<HostMode> HostModes() {
    std::vector<HostMode> modes = {
        {"upward", [] { std::fesetround(FE_UPWARD); }},
        {"downward", [] { std::fesetround(FE_DOWNWARD); }},
        {"toward zero", [] { std::fesetround(FE_TOWARDZERO); }},
    };
#if TESSARY_HAVE_SSE2
    // Flush to zero and denormals as zero, with the overflow exception unmasked
    // (the library never overflows a float) and rounding upward.
    modes.push_back({"flush to zero", [] {
                         std::fesetround(FE_UPWARD);
                         _mm_setcsr((_mm_getcsr() | 0x8040) & ~0x0400u);
                     }});
#endif
#if defined(__i386__)
    // Single-precision x87 significands, as some graphics runtimes set them.
    modes.push_back({"x87 single precision", [] {
                         std::fesetround(FE_DOWNWARD);
                         SetX87Precision(0x0000);
                     }});
#endif
    return modes;
}

TEST(FloatEnv, EveryCallGivesTheDefaultBytesUnderEveryHostMode) {
    using namespace scenario;
    std::vector<Call> calls;
    for (const CorpusEntry& e : Corpus()) calls.push_back(Decode(e.data, e.size));
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomBytes(64 + seed % 200, seed);
        calls.push_back(Decode(bytes.data(), bytes.size()));
    }
    std::vector<Outcome> plain;
    int succeeded[kEntryCount] = {};
    for (Call& c : calls) {
        MakeRuntimeIndependent(c);
        plain.push_back(scenario::Run(LinkedApi(), c));
        if (plain.back().status == 0) ++succeeded[static_cast<int>(c.entry)];
    }
    for (int e = 0; e < kEntryCount; ++e)
        EXPECT_GT(succeeded[e], 0) << EntryName(static_cast<Entry>(e)) << " never succeeds here";

    const HostEnv start = Current();
    for (const HostMode& mode : HostModes()) {
        mode.set();
        const HostEnv host = Current();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Outcome o = scenario::Run(LinkedApi(), calls[i]);
            const HostEnv after = Current();
            // Back to the test's own mode before anything is checked.
            std::fesetround(start.rounding);
#if TESSARY_HAVE_SSE2
            _mm_setcsr(start.csr);
#endif
#if defined(__i386__)
            __asm__ volatile("fldcw %0" : : "m"(start.x87));
#endif
            ASSERT_EQ(o.status, plain[i].status) << mode.name << ": " << Describe(calls[i]);
            ASSERT_TRUE(o.output == plain[i].output) << mode.name << ": " << Describe(calls[i]);
            ASSERT_EQ(after.rounding, host.rounding) << mode.name << ": " << Describe(calls[i]);
            // The control bits as the host set them (the exception flags may
            // have been raised by the test's own arithmetic in between).
            ASSERT_EQ(after.csr & ~0x3Fu, host.csr & ~0x3Fu) << mode.name << ": " << Describe(calls[i]);
            ASSERT_EQ(after.x87, host.x87) << mode.name << ": " << Describe(calls[i]);
            mode.set();
        }
        std::fesetround(start.rounding);
#if TESSARY_HAVE_SSE2
        _mm_setcsr(start.csr);
#endif
#if defined(__i386__)
        __asm__ volatile("fldcw %0" : : "m"(start.x87));
#endif
    }
}

}  // namespace

#endif  // !__EMSCRIPTEN__
