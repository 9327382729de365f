#include "float_env.h"

#if defined(TESSARY_FLOAT_ENV_SSE)
#include <xmmintrin.h>
#endif

namespace tessary {

#if defined(TESSARY_FLOAT_ENV_SSE)
namespace {
// Round to nearest, every exception masked, no flush to zero, flags clear.
constexpr unsigned int kDefaultCsr = 0x1F80;
#if defined(__i386__) || defined(_M_IX86)
// Round to nearest, 64-bit significands, every exception masked (what FNINIT
// sets, and what the 32-bit Windows programs start with).
constexpr unsigned short kDefaultX87 = 0x037F;
#endif
}  // namespace

DefaultFloatEnv::DefaultFloatEnv() : HostCsr_(_mm_getcsr()) {
    _mm_setcsr(kDefaultCsr);
#if defined(__i386__) || defined(_M_IX86)
    __asm__ volatile("fnstcw %0" : "=m"(HostX87_));
    const unsigned short x87 = kDefaultX87;
    __asm__ volatile("fldcw %0" : : "m"(x87));
#endif
}

DefaultFloatEnv::~DefaultFloatEnv() {
#if defined(__i386__) || defined(_M_IX86)
    __asm__ volatile("fldcw %0" : : "m"(HostX87_));
#endif
    _mm_setcsr(HostCsr_);
}
#elif defined(TESSARY_FLOAT_ENV_C)
DefaultFloatEnv::DefaultFloatEnv() {
    std::fegetenv(&Host_);
    std::fesetenv(FE_DFL_ENV);
}

DefaultFloatEnv::~DefaultFloatEnv() { std::fesetenv(&Host_); }
#else
DefaultFloatEnv::DefaultFloatEnv() = default;
DefaultFloatEnv::~DefaultFloatEnv() = default;
#endif

}  // namespace tessary
