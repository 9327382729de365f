// The ten entry points as a hostile host would call them: the fuzz corpus and
// random calls against the rules every call keeps, every allocation failing
// in turn, and many threads at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <random>
#include <functional>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

#include "alloc.h"
#include "corpus_data.h"
#include "scenario.h"
#include "test_support.h"

namespace tessary::scenario {
namespace {

// Runs Body(t) for t = 0 .. Count - 1, each on a thread of its own. The
// Windows toolchain's standard library has no std::thread.
void RunThreads(int Count, const std::function<void(int)>& Body) {
    struct Arg {
        const std::function<void(int)>* body;
        int index;
    };
    // Filled completely before the first thread starts, because each thread keeps a pointer into
    // it. All threads are waited for before the function returns, so args and Body outlive their
    // use.
    std::vector<Arg> args(static_cast<std::size_t>(Count));
    for (int t = 0; t < Count; ++t) args[t] = {&Body, t};
#if defined(_WIN32)
    // CreateThread takes a plain function and a single pointer, so the body and its index travel
    // together in one Arg.
    struct Start {
        static DWORD WINAPI Run(LPVOID p) {
            const Arg* a = static_cast<const Arg*>(p);
            (*a->body)(a->index);
            return 0;
        }
    };
    std::vector<HANDLE> handles;
    for (Arg& a : args) handles.push_back(CreateThread(nullptr, 0, &Start::Run, &a, 0, nullptr));
    // TRUE waits for all the threads, not just the first to end. One wait takes at most 64
    // handles, so Count must stay within that.
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    for (HANDLE h : handles) CloseHandle(h);
#else
    std::vector<std::thread> threads;
    for (Arg& a : args) threads.emplace_back([&a] { (*a.body)(a.index); });
    for (std::thread& th : threads) th.join();
#endif
}

// Decode takes the entry from byte 0 modulo kEntryCount, so writing E there fixes the entry and
// leaves the rest random. 96 bytes are enough for any entry: the longest, BevelAndEmboss, reads at
// most 45, so the zeros a Reader gives past its end never come into play.
std::vector<uint8_t> RandomInput(std::mt19937& Rng, Entry E) {
    std::vector<uint8_t> bytes(96);
    for (auto& b : bytes) b = static_cast<uint8_t>(Rng() >> 24);
    bytes[0] = static_cast<uint8_t>(E);
    return bytes;
}

// Up to Count calls of E that succeed with valid pointers and give the same
// bytes on every runtime (no noise, no dissolve), found among random ones.
std::vector<Call> SucceedingCalls(Entry E, int Count, uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::vector<Call> found;
    // Stops after 3000 attempts, so the result can hold fewer than Count calls, or none; callers
    // have to allow for that.
    for (int attempt = 0; attempt < 3000 && static_cast<int>(found.size()) < Count; ++attempt) {
        const std::vector<uint8_t> bytes = RandomInput(rng, E);
        Call c = Decode(bytes.data(), bytes.size());
        c.nullPointer = -1;
        MakeRuntimeIndependent(c);
        if (E == Entry::GetCurveTable) {
            const Outcome o = scenario::Run(LinkedApi(), c);
            // With no status to go by, a changed buffer stands for success. A table that happens
            // to equal the starting curve is skipped too.
            if (o.output == c.curve) continue;  // no table written
        } else if (scenario::Run(LinkedApi(), c).status != VX_STATUS_OK) {
            continue;
        }
        found.push_back(std::move(c));
    }
    return found;
}

TEST(HostileCalls, CorpusAndRandomCallsKeepEveryRule) {
    const Api api = LinkedApi();
    for (const CorpusEntry& e : Corpus()) {
        const Call c = Decode(e.data, e.size);
        EXPECT_EQ(CheckCall(api, c), "") << e.name << ": " << Describe(c);
    }
    std::mt19937 rng(77);
    for (int k = 0; k < 1500; ++k) {
        // Lengths run from 8 to 127 bytes, so some inputs end in the middle of a call and its
        // remaining fields decode from zeros.
        std::vector<uint8_t> bytes(static_cast<std::size_t>(8 + rng() % 120));
        for (auto& b : bytes) b = static_cast<uint8_t>(rng() >> 24);
        const Call c = Decode(bytes.data(), bytes.size());
        const std::string broken = CheckCall(api, c);
        ASSERT_EQ(broken, "") << "random call " << k << ": " << Describe(c);
    }
}

TEST(HostileCalls, EveryAllocationFailureLeavesTheOutputAndFreesEverything) {
    namespace th = tessary::testing;
    for (int e = 0; e < kEntryCount; ++e) {
        const Entry entry = static_cast<Entry>(e);
        SCOPED_TRACE(EntryName(entry));
        const std::vector<Call> calls = SucceedingCalls(entry, 2, 900u + e);
        if (calls.empty()) {
            ADD_FAILURE() << "no call of " << EntryName(entry) << " succeeded";
            continue;
        }
        for (const Call& c : calls) {
            SCOPED_TRACE(Describe(c));
            // What the output buffer holds before the call. Run works on copies, so this reference
            // into c stays valid as the reference bytes through every repeat.
            const std::vector<uint8_t>& before = entry == Entry::GetCurveTable     ? c.curve
                                                 : entry == Entry::GetAlphaChannel ? c.alpha
                                                                                   : c.dest;
            if (entry == Entry::GetCurveTable) {  // no status: a failure writes no table
                th::ResetAllocationCounters();
                scenario::Run(LinkedApi(), c);
                // An undisturbed run counts the allocations; each is then made to fail in a run of
                // its own. With needed = 3 the call runs three more times, failing allocation 1, 2
                // and 3.
                const int needed = th::AllocationAttempts();
                for (int k = 1; k <= needed; ++k) {
                    th::ResetAllocationCounters();
                    th::FailAllocationAt(k);
                    EXPECT_EQ(scenario::Run(LinkedApi(), c).output, before) << "allocation " << k;
                    EXPECT_EQ(th::LiveBlocks(), 0);
                }
                th::ResetAllocationCounters();
                continue;
            }
            // Kept outside both lambdas: the first returns only the status to the sweep, and the
            // second still needs the output of that same run.
            Outcome last;
            const int points = test::SweepAllocationFailures(
                [&] {
                    last = scenario::Run(LinkedApi(), c);
                    return static_cast<VX_Status>(last.status);
                },
                [&] { EXPECT_EQ(last.output, before) << "output written after a failed allocation"; });
            std::printf("%-20s %dx%d: %d allocation points swept\n", EntryName(entry), c.width, c.height, points);
        }
    }
}

TEST(HostileCalls, SixteenThreadsGiveTheBytesOfSingleCalls) {
    struct Job {
        Call call;
        uint64_t alone;
    };
    std::vector<Job> jobs;
    for (int e = 0; e < kEntryCount; ++e) {
        for (Call& c : SucceedingCalls(static_cast<Entry>(e), 3, 4000u + e)) {
            // Digested before the push, because std::move empties the call's buffers.
            const uint64_t alone = Digest(scenario::Run(LinkedApi(), c));
            jobs.push_back({std::move(c), alone});
        }
    }
    ASSERT_FALSE(jobs.empty());
    std::atomic<int> mismatches = 0;
    RunThreads(16, [&](int t) {
        for (int round = 0; round < 3; ++round)
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                // Each thread starts 7 jobs further on than the one before, so different entry
                // points overlap in time. With 30 jobs, thread 5 starts at 35 % 30 = 5. Each
                // thread still runs every job once per round.
                const Job& j = jobs[(k + static_cast<std::size_t>(t) * 7) % jobs.size()];
                // Threads only count differences; the assertion comes after they have all ended.
                if (Digest(scenario::Run(LinkedApi(), j.call)) != j.alone) ++mismatches;
            }
    });
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace tessary::scenario
