/*
 * Hands out and takes back raw memory blocks through malloc and free. With the test hooks built
 * in, a 16-byte header in front of the caller's bytes keeps the block's size, so FreeBytes can
 * take it off the live total, and atomic counters shared by both functions follow attempts, live
 * blocks and peak bytes.
 */
#include "scratch.h"

#include <cstdlib>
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
    // Counted before the size check, so a refused request for 0 bytes also uses up an attempt.
    const int attempt = ++gAttempts;
    if (gFailAt != 0 && attempt == gFailAt) return nullptr;
    if (Bytes == 0 || Bytes > SIZE_MAX - kHeader) return nullptr;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(Bytes + kHeader));
    if (!block) return nullptr;
    ++gLive;
    *reinterpret_cast<std::size_t*>(block) = Bytes;
    const std::size_t live = gLiveBytes += Bytes;
    std::size_t peak = gPeakBytes;
    // A failed exchange reloads peak, so the loop ends once the stored peak is at least live.
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
#else
    if (Bytes == 0) return nullptr;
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
