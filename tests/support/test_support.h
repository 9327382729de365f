// Shared helpers for the unit tests: guard-page buffers, seeded random
// planes, and an allocation-failure sweep.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "alloc.h"
#include "tessary.h"

namespace tessary::test {

// Bytes whose last byte sits right before an inaccessible page, so reading or
// writing one byte past the end faults. Contents start zeroed.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t Bytes);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    uint8_t& operator[](std::size_t i) { return data_[i]; }
    std::vector<uint8_t> copy() const { return std::vector<uint8_t>(data_, data_ + size_); }
    void assign(const std::vector<uint8_t>& bytes);

private:
    uint8_t* base_ = nullptr;
    std::size_t mapped_ = 0;
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Deterministic random bytes.
std::vector<uint8_t> RandomBytes(std::size_t Count, uint32_t Seed);

// Runs Call with allocation k failing, for k = 1, 2, ... until a run makes
// fewer than k allocations. Each failing run must return 2 and leave no block
// allocated; Check (if given) is called after each failing run. Returns the
// number of allocations a successful run makes.
int SweepAllocationFailures(const std::function<VX_Status()>& Call,
                            const std::function<void()>& Check = {});

}  // namespace tessary::test
