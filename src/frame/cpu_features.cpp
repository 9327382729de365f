// The processor's support for the wide forms, asked when a call starts.
#include "simd.h"

#ifdef TESSARY_TEST_HOOKS
#include <atomic>
#endif

#if TESSARY_HAVE_AVX2
#include <cpuid.h>
#endif

namespace tessary {

namespace {
constexpr unsigned long long kStreamBytes = 16ull << 20;
}

#ifdef TESSARY_TEST_HOOKS
namespace {
// Test builds only, like the allocation hooks.
GroupForm g_cap = GroupForm::Avx2;
std::atomic<unsigned long long> g_streamBytes = kStreamBytes;
}  // namespace
namespace testing {
void CapGroupForm(GroupForm Cap) { g_cap = Cap; }
void SetStreamThreshold(unsigned long long Bytes) { g_streamBytes = Bytes; }
void ResetStreamThreshold() { g_streamBytes = kStreamBytes; }
}  // namespace testing

unsigned long long StreamThresholdBytes() { return g_streamBytes; }
#else
unsigned long long StreamThresholdBytes() { return kStreamBytes; }
#endif

bool ProcessorRunsAvx2() {
#if TESSARY_HAVE_AVX2
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
    // XCR0: the operating system saves the SSE (bit 1) and AVX (bit 2) state.
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6u) != 6u) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & (1u << 5)) != 0;  // AVX2
#else
    return false;
#endif
}

bool ProcessorRuns(GroupForm Form) {
    if (Form == GroupForm::Avx2) return kHaveAvx2 && ProcessorRunsAvx2();
    return Form == GroupForm::Scalar || kHaveSse2;
}

GroupForm RunGroupForm() {
    GroupForm form = kGroupForm;
    if (form == GroupForm::Sse2 && kHaveAvx2 && ProcessorRunsAvx2()) form = GroupForm::Avx2;
#ifdef TESSARY_TEST_HOOKS
    if (static_cast<int>(form) > static_cast<int>(g_cap)) form = g_cap;
#endif
    return form;
}

}  // namespace tessary
