// memcpy of an 8-bit plane and of a 32-bit image at each measured size: the
// baseline that every other figure is read against.
#include "bench_support.h"

namespace {

void BM_MemcpyPlane(benchmark::State& State) {
    const auto n = static_cast<std::size_t>(State.range(0));
    tessary::bench::MemcpyBaseline(State, n * n);
}
void BM_MemcpyImage(benchmark::State& State) {
    const auto n = static_cast<std::size_t>(State.range(0));
    tessary::bench::MemcpyBaseline(State, n * n * 4);
}

}  // namespace

BENCHMARK(BM_MemcpyPlane)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyImage)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
