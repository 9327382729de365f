// The colour fill against a memcpy of the same image (memcpy_bench.cpp) and,
// where pixman is available, against its OVER and MULTIPLY of a solid colour
// through an a8 mask on buffers of the same size.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "tessary.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using tessary::bench::ShapeMask;
using tessary::bench::TestImage;

enum MaskKind { kShape = 0, kPartial = 1 };

// Shape: an anti-aliased shape over about 40% of the image, 0 elsewhere.
// Partial: every level strictly between 0 and 255, so every pixel divides.
std::vector<uint8_t> Mask(int n, int kind) {
    if (kind == kShape) return ShapeMask(n, n, 0.4);
    std::vector<uint8_t> mask(static_cast<std::size_t>(n) * n);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(1 + (i * 37 + i / n * 11) % 254);
    return mask;
}

// Args: size, blend mode, mask kind.
void BM_FillWithColor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const std::vector<uint8_t> src = TestImage(n, n), mask = Mask(n, static_cast<int>(state.range(2)));
    std::vector<uint8_t> dest(src.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            VX_FillWithColor(src.data(), dest.data(), mask.data(), n, n, 4 * n, mode, 50, 40, 120, 220));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

#ifdef TESSARY_HAVE_PIXMAN
// Args: size, pixman operator, mask kind, copy. pixman paints in place, so
// the source image is copied into the destination before every pass: with
// copy 0 that reset runs with the timer paused (pixman alone), with copy 1 it
// is timed too (the same bytes read and written as the fill's Src -> Dest).
void BM_PixmanSolidThroughA8(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto op = static_cast<pixman_op_t>(state.range(1));
    std::vector<uint8_t> src = TestImage(n, n), mask = Mask(n, static_cast<int>(state.range(2)));
    std::vector<uint8_t> dest(src.size());
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(dest.data()), 4 * n);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, n, n, reinterpret_cast<uint32_t*>(mask.data()), n);
    const pixman_color_t colour = {0xDC00, 0x7800, 0x2800, 0x7F7F};  // 50% alpha
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const bool timedCopy = state.range(3) != 0;
    for (auto _ : state) {
        if (!timedCopy) state.PauseTiming();
        std::memcpy(dest.data(), src.data(), src.size());
        if (!timedCopy) state.ResumeTiming();
        pixman_image_composite32(op, solid, msk, dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
#endif

void FillArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1024, 4096}) {
        b->Args({n, 0, kShape});
        b->Args({n, 0, kPartial});
        for (int mode : {3, 13, 6}) {
            b->Args({n, mode, kShape});
            b->Args({n, mode, kPartial});
        }
    }
}

}  // namespace

BENCHMARK(BM_FillWithColor)->Apply(FillArgs)->ArgNames({"n", "mode", "partial"})->Unit(benchmark::kMillisecond);
#ifdef TESSARY_HAVE_PIXMAN
BENCHMARK(BM_PixmanSolidThroughA8)
    ->ArgNames({"n", "op", "partial", "copy"})
    ->ArgsProduct({{1024, 4096}, {PIXMAN_OP_OVER}, {kShape, kPartial}, {0, 1}})
    ->Args({1024, PIXMAN_OP_MULTIPLY, kShape, 0})
    ->Args({4096, PIXMAN_OP_MULTIPLY, kShape, 0})
    ->Unit(benchmark::kMillisecond);
#endif
