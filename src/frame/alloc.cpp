#include "alloc.h"

#include <cstdlib>
#ifdef TESSARY_TEST_HOOKS
#include <atomic>
#endif
#include <cstring>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace tessary {

#ifdef TESSARY_TEST_HOOKS
namespace {
// Test-only counters, compiled out of the shipped library; atomic because the
// concurrency tests call the library from many threads at once.
std::atomic<int> gFailAt = 0;
std::atomic<int> gAttempts = 0;
std::atomic<int> gLive = 0;
std::atomic<std::size_t> gLiveBytes = 0;
std::atomic<std::size_t> gPeakBytes = 0;
// Each block carries its size in a 16-byte header so the release can count it.
constexpr std::size_t kHeader = 16;

void CountIn(std::size_t Bytes) {
    const std::size_t live = gLiveBytes += Bytes;
    std::size_t peak = gPeakBytes;
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}
}  // namespace

namespace testing {
void FailAllocationAt(int k) {
    gFailAt = k;
    gAttempts = 0;
}
int AllocationAttempts() { return gAttempts; }
int LiveBlocks() { return gLive; }
std::size_t LiveBytes() { return gLiveBytes; }
std::size_t PeakBytes() { return gPeakBytes; }
void ResetPeakBytes() { gPeakBytes = gLiveBytes.load(); }
void ResetAllocationCounters() {
    gFailAt = 0;
    gAttempts = 0;
    gLive = 0;
    // The byte count stays exact across resets (blocks live now are still
    // released later); the peak starts again from it.
    gPeakBytes = gLiveBytes.load();
}
}  // namespace testing
#endif

void* AllocBytes(std::size_t Bytes) {
#ifdef TESSARY_TEST_HOOKS
    const int attempt = ++gAttempts;
    if (gFailAt != 0 && attempt == gFailAt) return nullptr;
#endif
    if (Bytes == 0) return nullptr;
    // Round up so the block is a whole number of 16-byte units.
    if (Bytes > SIZE_MAX - 15) return nullptr;
    std::size_t rounded = (Bytes + 15) & ~static_cast<std::size_t>(15);
#ifdef TESSARY_TEST_HOOKS
    if (rounded > SIZE_MAX - kHeader) return nullptr;
    rounded += kHeader;
#endif
#if defined(_WIN32)
    void* block = _aligned_malloc(rounded, 16);
#else
    void* block = nullptr;
    if (posix_memalign(&block, 16, rounded) != 0) block = nullptr;
#endif
#ifdef TESSARY_TEST_HOOKS
    if (!block) return nullptr;
    ++gLive;
    *static_cast<std::size_t*>(block) = Bytes;
    CountIn(Bytes);
    block = static_cast<unsigned char*>(block) + kHeader;
#endif
    return block;
}

void* AllocZeroed(std::size_t Bytes) {
    void* block = AllocBytes(Bytes);
    if (block) std::memset(block, 0, Bytes);
    return block;
}

void FreeBytes(void* Block) {
    if (!Block) return;
#ifdef TESSARY_TEST_HOOKS
    --gLive;
    Block = static_cast<unsigned char*>(Block) - kHeader;
    gLiveBytes -= *static_cast<const std::size_t*>(Block);
#endif
#if defined(_WIN32)
    _aligned_free(Block);
#else
    std::free(Block);
#endif
}

}  // namespace tessary
