// One big picture on every core: styles of one effect (colour, gradient and
// pattern fill, drop shadow, inner shadow, stroke, bevel) and the four-effect
// style of style_bench.cpp on an 8192 x 8192 layer (pad 0, its own alpha),
// drawn on 1, 2, 4, 8 threads and all the cores this process may use
// (VXS_SetThreads), each beside a memcpy of the same bytes split over the
// same threads, and the peer pipelines of effects_bench.cpp and
// peer_mask_bench.cpp with their threads on (OpenCV's own pool set to the
// same count, pixman's composite split into as many row bands on threads of
// ours, on the same buffers). Wall-clock time throughout. The last benchmark
// prints the speed-up table: each row's time on one thread over its time on
// N.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "tessary.h"
#include "tessary_style.h"

#if defined(TESSARY_HAVE_OPENCV) && defined(TESSARY_HAVE_PIXMAN)
#include <pixman.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#define TESSARY_THREADS_PEERS 1
#endif

namespace {

constexpr int kSide = 8192;
constexpr std::size_t kImageBytes = std::size_t(kSide) * kSide * 4;

int Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<int64_t> ThreadCounts() {
    std::vector<int64_t> counts = {1, 2, 4, 8};
    const int cores = Cores();
    if (std::find(counts.begin(), counts.end(), cores) == counts.end()) counts.push_back(cores);
    return counts;
}

const char* const kStyles[][2] = {
    {"colour fill", R"({"effect": "color-fill", "color": "#3060c0", "opacity": 80})"},
    {"gradient fill", R"({"effect": "gradient-fill", "gradient": "blue-red-yellow", "blend-mode": "overlay"})"},
    {"pattern fill", R"({"effect": "pattern-fill", "scale": 75, "blend-mode": "overlay"})"},
    {"drop shadow", R"({"effect": "drop-shadow", "distance": 5, "size": 10})"},
    {"inner shadow", R"({"effect": "inner-shadow", "size": 10})"},
    {"stroke", R"({"effect": "stroke", "size": 3, "color": "#ffffff"})"},
    {"bevel", R"({"effect": "bevel", "size": 5})"},
    {"four effects", R"({"effect": "drop-shadow", "distance": 5, "size": 5},
        {"effect": "color-fill", "color": "#3060c0", "opacity": 80},
        {"effect": "bevel", "size": 5},
        {"effect": "stroke", "size": 3, "color": "#ffffff"})"},
};
constexpr int kStyleCount = static_cast<int>(std::size(kStyles));

struct Inputs {
    std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide, 0.4);
    std::vector<uint8_t> layer = tessary::bench::ColoursWithAlpha(alpha);
    std::vector<uint8_t> dest = std::vector<uint8_t>(layer.size());
};

Inputs& Shared() {
    static Inputs in;
    return in;
}

// Seconds an iteration by thread count, for the table; rows in the order
// first timed.
struct Row {
    std::string name;
    std::map<int64_t, double> seconds;
};
std::vector<Row>& Times() {
    static std::vector<Row> rows;
    return rows;
}
void File(const std::string& Name, int64_t Threads, double Seconds) {
    std::vector<Row>& rows = Times();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& R) { return R.name == Name; });
    if (row == rows.end()) row = rows.insert(rows.end(), Row{Name, {}});
    row->seconds[Threads] = Seconds;
}

// Times Call per iteration (wall clock) and files the mean under Row.
template <typename F>
void Timed(benchmark::State& State, const std::string& Row, int64_t Threads, F&& Call) {
    double total = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        Call();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (State.iterations() > 0) File(Row, Threads, total / static_cast<double>(State.iterations()));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(kImageBytes));
    State.SetLabel(Row + ", " + std::to_string(Threads) + " threads");
}

// Runs Body(Begin, End) over [0, Count) in Threads bands, one thread each
// (the calling one among them).
template <typename F>
void Bands(int64_t Count, int64_t Threads, F&& Body) {
    std::vector<std::thread> workers;
    for (int64_t t = 1; t < Threads; ++t)
        workers.emplace_back([&, t] { Body(Count * t / Threads, Count * (t + 1) / Threads); });
    Body(0, Count / Threads);
    for (std::thread& w : workers) w.join();
}

void BM_StyleThreads(benchmark::State& State) {
    Inputs& in = Shared();
    const auto& c = kStyles[State.range(0)];
    const int64_t threads = State.range(1);
    const std::string text = std::string(R"({"tessary-style": 1, "effects": [)") + c[1] + "]}";
    VXS_Style* style = nullptr;
    char msg[256];
    if (VXS_ParseStyle(text.c_str(), -1, &style, msg, sizeof msg) != 0 ||
        VXS_SetThreads(style, static_cast<int32_t>(threads)) != 0) {
        State.SkipWithError(msg);
        VXS_FreeStyle(style);
        return;
    }
    VXS_Status status = 0;
    Timed(State, c[0], threads, [&] {
        status |= VXS_Render(style, in.layer.data(), kSide, kSide, 4 * kSide, nullptr, 0, in.dest.data(), kSide,
                             kSide, 4 * kSide, nullptr, 0, 0, 0, nullptr, 0);
    });
    if (status != 0) State.SkipWithError("VXS_Render failed");
    VXS_FreeStyle(style);
}

void BM_StyleThreadsMemcpy(benchmark::State& State) {
    Inputs& in = Shared();
    const int64_t threads = State.range(0);
    Timed(State, "memcpy", threads, [&] {
        Bands(static_cast<int64_t>(kImageBytes), threads, [&](int64_t Begin, int64_t End) {
            std::memcpy(in.dest.data() + Begin, in.layer.data() + Begin, static_cast<std::size_t>(End - Begin));
        });
        benchmark::DoNotOptimize(in.dest.data());
    });
}

#if TESSARY_THREADS_PEERS
// The colour through Mask onto Image in place, in Threads row bands.
void Paint(uint8_t* Image, uint8_t* Mask, pixman_op_t Op, const pixman_color_t& Colour, int64_t Threads) {
    Bands(kSide, Threads, [&](int64_t Begin, int64_t End) {
        const int rows = static_cast<int>(End - Begin);
        if (rows <= 0) return;
        pixman_image_t* dst = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, kSide, rows, reinterpret_cast<uint32_t*>(Image + Begin * 4 * kSide), 4 * kSide);
        pixman_image_t* mask =
            pixman_image_create_bits(PIXMAN_a8, kSide, rows, reinterpret_cast<uint32_t*>(Mask + Begin * kSide), kSide);
        pixman_image_t* colour = pixman_image_create_solid_fill(&Colour);
        pixman_image_composite32(Op, colour, mask, dst, 0, 0, 0, 0, 0, 0, kSide, rows);
        pixman_image_unref(colour);
        pixman_image_unref(mask);
        pixman_image_unref(dst);
    });
}

// The drop shadow of effects_bench.cpp: the mask shifted, a Gaussian blur,
// the colour behind the image.
void BM_StyleThreadsPeerDropShadow(benchmark::State& State) {
    Inputs& in = Shared();
    const int64_t threads = State.range(0);
    cv::setNumThreads(static_cast<int>(threads));
    std::vector<uint8_t> shifted(in.alpha.size()), blurred(in.alpha.size());
    Timed(State, "peer drop shadow", threads, [&] {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data()), s(kSide, kSide, CV_8UC1, shifted.data()),
            b(kSide, kSide, CV_8UC1, blurred.data());
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2, 0, 1, -4);
        cv::warpAffine(a, s, shift, a.size(), cv::INTER_NEAREST);
        cv::GaussianBlur(s, b, cv::Size(0, 0), 10 / 2.0);
        std::memcpy(in.dest.data(), in.layer.data(), in.layer.size());
        Paint(in.dest.data(), blurred.data(), PIXMAN_OP_OVER_REVERSE, {0, 0, 0, 0xBFFF}, threads);
    });
    cv::setNumThreads(-1);
}

// The outside stroke of peer_mask_bench.cpp: dilate by the disc, minus the
// shape, the colour over the image.
void BM_StyleThreadsPeerStroke(benchmark::State& State) {
    Inputs& in = Shared();
    const int64_t threads = State.range(0);
    cv::setNumThreads(static_cast<int>(threads));
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    cv::Mat band(kSide, kSide, CV_8UC1);
    Timed(State, "peer stroke", threads, [&] {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data());
        cv::dilate(a, band, disc);
        cv::subtract(band, a, band);
        std::memcpy(in.dest.data(), in.layer.data(), in.layer.size());
        Paint(in.dest.data(), band.data, PIXMAN_OP_OVER, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, threads);
    });
    cv::setNumThreads(-1);
}
#endif

// The speed-up table of the rows timed above in this run.
void BM_StyleThreadsTable(benchmark::State& State) {
    for (auto _ : State) {
    }
    const std::vector<int64_t> counts = ThreadCounts();
    std::printf("\nSpeed-up over one thread, %d x %d: ms on 1 thread, then time(1) / time(N) for N threads\n",
                kSide, kSide);
    std::printf("%-18s %10s", "", "ms, N=1");
    for (int64_t n : counts)
        if (n > 1) std::printf(" %8s", ("N=" + std::to_string(n)).c_str());
    std::printf("\n");
    for (const Row& r : Times()) {
        const std::string& row = r.name;
        const std::map<int64_t, double>& byThreads = r.seconds;
        const auto one = byThreads.find(1);
        if (one == byThreads.end()) continue;
        std::printf("%-18s %10.1f", row.c_str(), one->second * 1e3);
        for (int64_t n : counts) {
            if (n == 1) continue;
            const auto t = byThreads.find(n);
            if (t == byThreads.end())
                std::printf(" %8s", "-");
            else
                std::printf(" %8.2f", one->second / t->second);
        }
        std::printf("\n");
    }
    std::printf("(%d cores available to this process)\n\n", Cores());
    std::fflush(stdout);
}

void StyleArgs(benchmark::internal::Benchmark* B) {
    for (int s = 0; s < kStyleCount; ++s)
        for (int64_t n : ThreadCounts()) B->Args({s, n});
}
void ThreadArgs(benchmark::internal::Benchmark* B) {
    for (int64_t n : ThreadCounts()) B->Arg(n);
}

}  // namespace

BENCHMARK(BM_StyleThreadsMemcpy)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StyleThreads)->Apply(StyleArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
#if TESSARY_THREADS_PEERS
BENCHMARK(BM_StyleThreadsPeerDropShadow)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StyleThreadsPeerStroke)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_StyleThreadsTable)->Iterations(1);
