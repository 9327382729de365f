// The one place that chooses how grouped pixels are computed. Every grouped
// kernel has a plain scalar statement and, where the processor has SSE2, an
// SSE2 form of the same arithmetic giving the same bytes (and for some an
// AVX2 form, two groups per wide register). Builds for x86 with SSE2 compile
// every form (tests compare them); each call runs the one RunGroupForm picks
// when it starts, passed down to every stage (TESSARY_SCALAR_GROUPS makes the
// scalar statement the build's choice); other processors compile and run the
// scalar statement alone. This header includes no processor header: SSE2
// code includes "sse2.h" and sits inside #if TESSARY_HAVE_SSE2.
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
// here and its kernels beside the others; the stages take the call's form as
// a parameter (tests pass each one).
enum class GroupForm { Scalar, Sse2, Avx2 };

// Whether this build compiles the SSE2 (AVX2) forms at all.
inline constexpr bool kHaveSse2 = TESSARY_HAVE_SSE2 != 0;
inline constexpr bool kHaveAvx2 = TESSARY_HAVE_AVX2 != 0;

// The build's choice, widened to AVX2 at run time where the processor runs it.
#ifdef TESSARY_SCALAR_GROUPS
inline constexpr GroupForm kGroupForm = GroupForm::Scalar;
#else
inline constexpr GroupForm kGroupForm = kHaveSse2 ? GroupForm::Sse2 : GroupForm::Scalar;
#endif

// Whether this processor runs AVX2 code: the instructions present and the
// operating system saving the wide registers (CPUID and XGETBV, asked on the
// first call and kept: the one thing the library keeps between calls).
bool ProcessorRunsAvx2();

// Whether this build has the form and this processor runs it.
bool ProcessorRuns(GroupForm Form);
inline constexpr GroupForm kGroupForms[] = {GroupForm::Scalar, GroupForm::Sse2, GroupForm::Avx2};

// The form of one call's grouped kernels: the build's choice, widened to
// AVX2 where the processor runs it, then narrowed by the environment variable
// TESSARY_SIMD (scalar, sse2 or avx2, in any case: the widest form allowed;
// read once, with the processor; another value limits nothing) and in test
// builds by the cap. The grouped semantics are the same in every form
// (4-pixel groups, 16-byte mask groups, two groups per wide register), so the
// choice changes time, never bytes. Each entry point asks once and passes the
// form down to every stage; functions that take no form ask as an entry
// point would (they serve the tests and benchmarks).
GroupForm RunGroupForm();

// The widest form a value of TESSARY_SIMD allows.
GroupForm ParseSimdLimit(const char* Value);

// The size of Dest from which a compositor writes it with non-temporal
// (streaming) stores, past the caches (see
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
// How many times the processor has been asked about its wide forms, and how
// many times a form has been chosen (RunGroupForm).
int ProcessorQueries();
int FormChoices();
// TESSARY_SIMD read again at the next call (the shipped library reads it once).
void RereadSimdVariable();
}  // namespace testing
#endif

}  // namespace tessary
