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

namespace tessary {

// The forms a grouped kernel comes in. A new instruction set adds an entry
// here and its kernels beside the others; the operations take the form as a
// parameter (tests pass each one) and default to kGroupForm.
enum class GroupForm { Scalar, Sse2 };

// Whether this build compiles the SSE2 forms at all.
inline constexpr bool kHaveSse2 = TESSARY_HAVE_SSE2 != 0;

// The build's choice, made once.
#ifdef TESSARY_SCALAR_GROUPS
inline constexpr GroupForm kGroupForm = GroupForm::Scalar;
#else
inline constexpr GroupForm kGroupForm = kHaveSse2 ? GroupForm::Sse2 : GroupForm::Scalar;
#endif

inline constexpr bool kUseSse2Groups = kGroupForm == GroupForm::Sse2;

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
