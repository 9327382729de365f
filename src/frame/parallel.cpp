/*
 * Runs each pass as one range, directly on the calling thread.
 */
#include "parallel.h"

namespace tessary {

namespace {

class SerialParallel final : public Parallel {
public:
    int32_t Threads() const override { return 1; }
    // Grain is ignored because 0 is a multiple of any grain.
    void For(int64_t Count, int64_t /*Grain*/, Body Fn, void* Context) const override {
        if (Count > 0) Fn(Context, 0, Count, 0);
    }
};

const SerialParallel kSerial;

}  // namespace

const Parallel& Serial() { return kSerial; }

}  // namespace tessary
