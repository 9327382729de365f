// The form of each call's grouped kernels: what the processor runs, asked
// once and kept, narrowed by the TESSARY_SIMD environment variable (read at
// the same time) and, in test builds, by the cap.
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string_view>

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

#ifdef TESSARY_TEST_HOOKS
// Test builds only, like the allocation hooks.
std::atomic<int> g_cap{static_cast<int>(GroupForm::Avx2)};
std::atomic<unsigned long long> g_streamBytes{kStreamBytes};
std::atomic<int> g_queries{0};
std::atomic<int> g_choices{0};
std::atomic<int> g_override{-1};  // -1: TESSARY_SIMD not read yet
#endif

// CPUID and XGETBV: the AVX2 instructions present and the operating system
// saving the wide registers.
bool AskProcessorForAvx2() {
#ifdef TESSARY_TEST_HOOKS
    ++g_queries;
#endif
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

GroupForm ReadSimdVariable() {
    const char* value = std::getenv("TESSARY_SIMD");
    return value ? ParseSimdLimit(value) : GroupForm::Avx2;
}

GroupForm SimdLimit() {
#ifdef TESSARY_TEST_HOOKS
    int limit = g_override;
    if (limit < 0) g_override = limit = static_cast<int>(ReadSimdVariable());
    return static_cast<GroupForm>(limit);
#else
    static const GroupForm limit = ReadSimdVariable();
    return limit;
#endif
}

GroupForm Narrower(GroupForm A, GroupForm B) { return static_cast<int>(A) < static_cast<int>(B) ? A : B; }

}  // namespace

GroupForm ParseSimdLimit(const char* Value) {
    char word[8] = {};
    std::size_t n = 0;
    for (; Value[n] != '\0'; ++n) {
        if (n == sizeof word - 1) return GroupForm::Avx2;  // longer than any form's name
        word[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(Value[n])));
    }
    const std::string_view w(word, n);
    if (w == "scalar") return GroupForm::Scalar;
    if (w == "sse2") return GroupForm::Sse2;
    return GroupForm::Avx2;  // "avx2", or a value this library does not know: no limit
}

bool ProcessorRunsAvx2() {
    static const bool runs = AskProcessorForAvx2();  // thread-safe, asked once
    return runs;
}

bool ProcessorRuns(GroupForm Form) {
    if (Form == GroupForm::Avx2) return kHaveAvx2 && ProcessorRunsAvx2();
    return Form == GroupForm::Scalar || kHaveSse2;
}

GroupForm RunGroupForm() {
#ifdef TESSARY_TEST_HOOKS
    ++g_choices;
#endif
    GroupForm form = kGroupForm;
    if (form == GroupForm::Sse2 && kHaveAvx2 && ProcessorRunsAvx2()) form = GroupForm::Avx2;
    form = Narrower(form, SimdLimit());
#ifdef TESSARY_TEST_HOOKS
    form = Narrower(form, static_cast<GroupForm>(g_cap.load()));
#endif
    return form;
}

#ifdef TESSARY_TEST_HOOKS
namespace testing {
void CapGroupForm(GroupForm Cap) { g_cap = static_cast<int>(Cap); }
void SetStreamThreshold(unsigned long long Bytes) { g_streamBytes = Bytes; }
void ResetStreamThreshold() { g_streamBytes = kStreamBytes; }
int ProcessorQueries() { return g_queries; }
int FormChoices() { return g_choices; }
void RereadSimdVariable() { g_override = -1; }
}  // namespace testing

unsigned long long StreamThresholdBytes() { return g_streamBytes; }
#else
unsigned long long StreamThresholdBytes() { return kStreamBytes; }
#endif

}  // namespace tessary
