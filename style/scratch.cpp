#include "scratch.h"

#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#ifdef TESSARY_STYLE_TEST_HOOKS
#include <atomic>
#endif

namespace tessary::style {

#ifdef TESSARY_STYLE_TEST_HOOKS
namespace {
std::atomic<int> gFailAt = 0;
std::atomic<int> gAttempts = 0;
std::atomic<int> gLive = 0;
std::atomic<std::size_t> gLiveBytes = 0;
std::atomic<std::size_t> gPeakBytes = 0;
constexpr std::size_t kHeader = 16;  // each block carries its size
}  // namespace

namespace testing {
void FailAllocationAt(int k) {
    gFailAt = k;
    gAttempts = 0;
}
int AllocationAttempts() { return gAttempts; }
int LiveBlocks() { return gLive; }
std::size_t PeakBytes() { return gPeakBytes; }
void ResetAllocationCounters() {
    gFailAt = 0;
    gAttempts = 0;
    gPeakBytes = gLiveBytes.load();
}
}  // namespace testing
#endif

void* AllocBytes(std::size_t Bytes) {
#ifdef TESSARY_STYLE_TEST_HOOKS
    const int attempt = ++gAttempts;
    if (gFailAt != 0 && attempt == gFailAt) return nullptr;
    if (Bytes == 0 || Bytes > SIZE_MAX - kHeader) return nullptr;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(Bytes + kHeader));
    if (!block) return nullptr;
    ++gLive;
    *reinterpret_cast<std::size_t*>(block) = Bytes;
    const std::size_t live = gLiveBytes += Bytes;
    std::size_t peak = gPeakBytes;
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
#else
    if (Bytes == 0) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A plane of megabytes is touched once per call: in 2 MB pages the
    // kernel faults it in a few hundred times faster than in 4 KB ones.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (Bytes >= 4 * kHuge) {
        const std::size_t rounded = (Bytes + kHuge - 1) & ~(kHuge - 1);
        void* block = std::aligned_alloc(kHuge, rounded);
        if (block) madvise(block, rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    return std::malloc(Bytes);
#endif
}

void FreeBytes(void* Block) {
    if (!Block) return;
#ifdef TESSARY_STYLE_TEST_HOOKS
    unsigned char* base = static_cast<unsigned char*>(Block) - kHeader;
    --gLive;
    gLiveBytes -= *reinterpret_cast<const std::size_t*>(base);
    std::free(base);
#else
    std::free(Block);
#endif
}

}  // namespace tessary::style
