/*
 * Places each buffer so that its end meets a page without access, builds byte vectors from a seed,
 * and repeats a call while its allocations fail one after another. The buffer rounds its size up
 * to whole pages, maps one page more and closes that last page. The sweep first counts the
 * allocations of a clean run, then uses that count as the bound of its loop.
 */
#include "test_support.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessary::test {

namespace {
std::size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}
}  // namespace

// With pages of 4096 bytes, 100 bytes take a body of 4096, and data_ starts 3996 bytes into it, so
// byte 100 is the first of the closed page. The start is therefore not aligned for wider types,
// and a few bytes before data_ can be touched without a fault.
GuardedBuffer::GuardedBuffer(std::size_t Bytes) : size_(Bytes) {
    const std::size_t page = PageSize();
    const std::size_t body = (Bytes + page - 1) / page * page;
    mapped_ = body + page;
#if defined(_WIN32)
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (base_) VirtualProtect(base_ + body, page, PAGE_NOACCESS, &old);
#else
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (base_) mprotect(base_ + body, page, PROT_NONE);
#endif
    if (!base_) throw std::bad_alloc();
    data_ = base_ + body - Bytes;
}

GuardedBuffer::~GuardedBuffer() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, mapped_);
#endif
}

// The shorter of the two lengths is copied; a short input leaves the tail of the buffer as it was.
void GuardedBuffer::assign(const std::vector<uint8_t>& bytes) {
    std::memcpy(data_, bytes.data(), bytes.size() < size_ ? bytes.size() : size_);
}

std::vector<uint8_t> RandomBytes(std::size_t Count, uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::vector<uint8_t> out(Count);
    for (auto& b : out) b = static_cast<uint8_t>(rng() >> 24);
    return out;
}

int SweepAllocationFailures(const std::function<VX_Status()>& Call, const std::function<void()>& Check) {
    namespace th = tessary::testing;
    th::ResetAllocationCounters();
    th::FailAllocationAt(0);
    // This run has to succeed, since the number of attempts it makes becomes the bound of the loop
    // below.
    EXPECT_EQ(Call(), VX_STATUS_OK);
    const int needed = th::AllocationAttempts();
    EXPECT_EQ(th::LiveBlocks(), 0);
    for (int k = 1; k <= needed; ++k) {
        th::ResetAllocationCounters();
        th::FailAllocationAt(k);
        EXPECT_EQ(Call(), VX_STATUS_OUT_OF_MEMORY) << "allocation " << k << " of " << needed << " failed";
        EXPECT_EQ(th::LiveBlocks(), 0) << "leak after allocation " << k << " failed";
        if (Check) Check();
    }
    th::ResetAllocationCounters();
    return needed;
}

}  // namespace tessary::test
