// The one place that chooses how grouped pixels are computed. Every grouped
// kernel has a plain scalar statement and, where the processor has SSE2, an
// SSE2 form of the same arithmetic giving the same bytes. Builds for x86 with
// SSE2 compile both (tests compare them) and run SSE2 unless the build selects
// the scalar statement (TESSARY_SCALAR_GROUPS); other processors compile and
// run the scalar statement alone. This header includes no processor header:
// SSE2 code includes "sse2.h" and sits inside #if TESSARY_HAVE_SSE2.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TESSARY_HAVE_SSE2 1
#else
#define TESSARY_HAVE_SSE2 0
#endif

// The AVX2 forms: compiled into every x86 build with a compiler that can
// target them function by function (TESSARY_AVX2 marks such functions), and
// run only where the processor and the operating system support them (see
// RunGroupForm). The rest of the library stays on SSE2 code. TESSARY_NO_AVX2
// leaves them out (the benchmarks' SSE2 build).
#if TESSARY_HAVE_SSE2 && (defined(__GNUC__) || defined(__clang__)) && !defined(TESSARY_SCALAR_GROUPS) && \
    !defined(TESSARY_NO_AVX2)
#define TESSARY_HAVE_AVX2 1
#define TESSARY_AVX2 __attribute__((target("avx2")))
#else
#define TESSARY_HAVE_AVX2 0
#define TESSARY_AVX2
#endif

// Everything between these two marks is compiled for AVX2 (the row templates
// included there as well): GCC takes a target pragma, clang an attribute
// applied to every function of the region.
#if defined(__clang__)
#define TESSARY_AVX2_REGION_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define TESSARY_AVX2_REGION_END _Pragma("clang attribute pop")
#else
#define TESSARY_AVX2_REGION_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define TESSARY_AVX2_REGION_END _Pragma("GCC pop_options")
#endif

namespace tessary {

// The forms a grouped kernel comes in. A new instruction set adds an entry
// here and its kernels beside the others; the operations take the form as a
// parameter (tests pass each one) and default to kGroupForm.
enum class GroupForm { Scalar, Sse2, Avx2 };

// Whether this build compiles the SSE2 (AVX2) forms at all.
inline constexpr bool kHaveSse2 = TESSARY_HAVE_SSE2 != 0;
inline constexpr bool kHaveAvx2 = TESSARY_HAVE_AVX2 != 0;

// The build's choice, made once.
#ifdef TESSARY_SCALAR_GROUPS
inline constexpr GroupForm kGroupForm = GroupForm::Scalar;
#else
inline constexpr GroupForm kGroupForm = kHaveSse2 ? GroupForm::Sse2 : GroupForm::Scalar;
#endif

inline constexpr bool kUseSse2Groups = kGroupForm == GroupForm::Sse2;

// Whether this processor runs AVX2 code: the instructions present and the
// operating system saving the wide registers (CPUID and XGETBV, asked on every
// call; nothing is kept).
bool ProcessorRunsAvx2();

// Whether this build has the form and this processor runs it.
bool ProcessorRuns(GroupForm Form);
inline constexpr GroupForm kGroupForms[] = {GroupForm::Scalar, GroupForm::Sse2, GroupForm::Avx2};

// The form a kernel with an AVX2 version runs in: the build's choice, widened
// to AVX2 where the processor runs it. The grouped semantics are the same in
// every form (4-pixel groups, 16-byte mask groups, two groups per wide
// register), so the choice changes time, never bytes. Entry points ask once
// per call.
GroupForm RunGroupForm();

// The size of Dest from which a compositor writes it past the caches (see
// StreamsDest): 16 MiB, larger than the last-level cache of the machines the
// benchmarks ran on. Test builds can lower it, so that every form's streamed
// rows are compared on small images.
unsigned long long StreamThresholdBytes();

#ifdef TESSARY_TEST_HOOKS
namespace testing {
// Caps the form RunGroupForm returns (GroupForm::Sse2 forces the SSE2 kernels
// on a processor with AVX2); GroupForm::Avx2 lifts the cap.
void CapGroupForm(GroupForm Cap);
// Sets the size StreamThresholdBytes returns; ResetStreamThreshold restores
// the shipped one.
void SetStreamThreshold(unsigned long long Bytes);
void ResetStreamThreshold();
}  // namespace testing
#endif

}  // namespace tessary

// The kernel of the build's form: the SSE2 expression where the build runs
// SSE2, the scalar one otherwise (the SSE2 expression is not even compiled
// where the processor lacks it).
#if TESSARY_HAVE_SSE2
#define TESSARY_GROUP_KERNEL(Sse2Form, ScalarForm) \
    do {                                           \
        if constexpr (::tessary::kUseSse2Groups)   \
            Sse2Form;                              \
        else                                       \
            ScalarForm;                            \
    } while (0)
#else
#define TESSARY_GROUP_KERNEL(Sse2Form, ScalarForm) \
    do {                                           \
        ScalarForm;                                \
    } while (0)
#endif
