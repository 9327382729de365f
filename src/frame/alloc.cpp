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
}  // namespace

namespace testing {
void FailAllocationAt(int k) {
    gFailAt = k;
    gAttempts = 0;
}
int AllocationAttempts() { return gAttempts; }
int LiveBlocks() { return gLive; }
void ResetAllocationCounters() {
    gFailAt = 0;
    gAttempts = 0;
    gLive = 0;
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
    const std::size_t rounded = (Bytes + 15) & ~static_cast<std::size_t>(15);
#if defined(_WIN32)
    void* block = _aligned_malloc(rounded, 16);
#else
    void* block = nullptr;
    if (posix_memalign(&block, 16, rounded) != 0) block = nullptr;
#endif
#ifdef TESSARY_TEST_HOOKS
    if (block) ++gLive;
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
#endif
#if defined(_WIN32)
    _aligned_free(Block);
#else
    std::free(Block);
#endif
}

}  // namespace tessary
