#include "thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <vector>

#if defined(__EMSCRIPTEN__)
#define TESSARY_POOL_THREADS 0
#elif defined(_WIN32)
#define TESSARY_POOL_THREADS 1
#include <windows.h>
#else
#define TESSARY_POOL_THREADS 1
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace tessary::style {

namespace {

#if TESSARY_POOL_THREADS && defined(_WIN32)
// The Windows toolchain's runtime has no std::thread or std::mutex: a slim
// reader/writer lock, a condition variable and Win32 threads.
class Lock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
class Cond {
public:
    // The caller must hold L exclusively, which is what the final 0 tells Windows. Wakeups can be
    // spurious, so callers wait in a loop that tests their condition again.
    void wait(Lock& L) { SleepConditionVariableSRW(&cv_, L.native(), INFINITE, 0); }
    void notify_all() { WakeAllConditionVariable(&cv_); }

private:
    CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};
using ThreadId = DWORD;
ThreadId Self() { return GetCurrentThreadId(); }
#elif TESSARY_POOL_THREADS
class Lock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};
class Cond {
public:
    void wait(Lock& L) {
        // The caller already owns the mutex, so it is adopted here, not locked again. The
        // release() below hands it back still locked; without it the destructor of held would
        // unlock it and the caller's Hold would unlock it a second time.
        std::unique_lock<std::mutex> held(L.native(), std::adopt_lock);
        cv_.wait(held);
        held.release();
    }
    void notify_all() { cv_.notify_all(); }

private:
    std::condition_variable cv_;
};
using ThreadId = std::thread::id;
ThreadId Self() { return std::this_thread::get_id(); }
#endif

#if TESSARY_POOL_THREADS
class Hold {
public:
    explicit Hold(Lock& L) : lock_(L) { lock_.lock(); }
    ~Hold() { lock_.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Lock& lock_;
};
#endif

}  // namespace

int32_t AvailableCores() {
    int64_t n = 1;
#if defined(__EMSCRIPTEN__)
    n = 1;
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        n = 0;
        // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011
        // becomes 1010, 1000, 0, which counts 3.
        for (; process; process &= process - 1) ++n;
    } else {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        n = info.dwNumberOfProcessors;
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = CPU_COUNT(&set);
    else
        n = std::thread::hardware_concurrency();
#endif
    // The lower bound matters too: hardware_concurrency() may return 0 when the count is unknown.
    return static_cast<int32_t>(std::clamp<int64_t>(n, 1, kMaxThreads));
}

// Negative settings count as 0, and 300 becomes 256.
int32_t ResolveThreads(int32_t Setting) { return Setting <= 0 ? AvailableCores() : std::min(Setting, kMaxThreads); }

#if TESSARY_POOL_THREADS

struct ThreadPool::State {
    int32_t threads = 1;
    Lock lock;
    Cond wake, done;
    // The job of the For() in progress (written under the lock).
    Body fn = nullptr;
    void* context = nullptr;
    int64_t count = 0, chunk = 1;
    std::atomic<int64_t> next{0};
    // Goes up by one for each split job. A worker compares it with its own seen value, so a
    // spurious wakeup runs nothing and no job is run twice by the same worker.
    uint64_t generation = 0;
    int32_t running = 0;  // workers not yet done with the current job
    bool stop = false;
    std::exception_ptr error;
    std::atomic<bool> busy{false};  // a For() in progress

    struct Worker {
        State* state = nullptr;
        int32_t slot = 0;
        uint64_t seen = 0;
#if defined(_WIN32)
        HANDLE handle = nullptr;
#else
        std::thread thread;
#endif
        ThreadId id{};
    };
    std::vector<Worker> workers;  // capacity threads - 1, reserved: never moves

    // Takes chunks of the current job until none is left.
    void RunChunks(int32_t Slot) {
        for (;;) {
            // Each fetch_add claims a separate range, so no lock is needed per chunk. Relaxed
            // order is enough because the job fields were published through the lock. With count
            // 1000 and chunk 60 the last claim starts at 960 and is cut to 1000 below.
            const int64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count) return;
            try {
                fn(context, begin, std::min(count, begin + chunk), Slot);
            } catch (...) {
                next.store(count, std::memory_order_relaxed);  // hand out nothing more
                Hold h(lock);
                if (!error) error = std::current_exception();
                return;
            }
        }
    }

    void WorkerLoop(Worker& W) {
        for (;;) {
            {
                Hold h(lock);
                while (!stop && generation == W.seen) wake.wait(lock);
                if (stop) return;
                W.seen = generation;
            }
            RunChunks(W.slot);
            // Checks in even when it got no chunk, since running counts every started worker.
            // Taking the lock also makes the Body's writes visible to the thread waiting in For().
            Hold h(lock);
            if (--running == 0) done.notify_all();
        }
    }

#if defined(_WIN32)
    static DWORD WINAPI Entry(LPVOID P) {
        Worker& w = *static_cast<Worker*>(P);
        w.state->WorkerLoop(w);
        return 0;
    }
#endif

    // Starts workers until Wanted run (or one cannot be started). Called
    // by the thread that owns the pool, between jobs.
    void Start(int32_t Wanted) {
        // The capacity test keeps emplace_back from reallocating, which would leave running
        // threads with dangling references to their Worker.
        while (static_cast<int32_t>(workers.size()) < Wanted && workers.size() < workers.capacity()) {
            // Held until the entry is complete, id included: the new thread blocks on this lock
            // before it reads its fields.
            Hold h(lock);
            Worker& w = workers.emplace_back();
            w.state = this;
            w.slot = static_cast<int32_t>(workers.size());
            // Starts level with the current generation, so a worker created after earlier jobs
            // waits for the next one and does not take a finished job for a new one.
            w.seen = generation;
#if defined(_WIN32)
            DWORD id = 0;
            w.handle = CreateThread(nullptr, 0, &Entry, &w, 0, &id);
            if (!w.handle) {
                workers.pop_back();
                return;
            }
            w.id = id;
#else
            try {
                w.thread = std::thread([this, &w] { WorkerLoop(w); });
            } catch (const std::system_error&) {
                workers.pop_back();
                return;
            }
            w.id = w.thread.get_id();
#endif
        }
    }

    // The slot of the calling thread: a worker's, else the owner's (0).
    int32_t SlotOfCaller() const {
        const ThreadId me = Self();
        for (const Worker& w : workers)
            if (w.id == me) return w.slot;
        return 0;
    }
};

ThreadPool::ThreadPool(int32_t Threads) {
    state_ = std::make_unique<State>();
    state_->threads = std::clamp(Threads, 1, kMaxThreads);
    try {
        state_->workers.reserve(static_cast<std::size_t>(state_->threads - 1));
    } catch (const std::bad_alloc&) {
        state_->threads = 1;  // no room to keep workers: the calling thread alone
    }
}

ThreadPool::~ThreadPool() {
    State& s = *state_;
    {
        Hold h(s.lock);
        // Set under the lock so that a worker cannot test stop, miss the notification and then
        // sleep forever.
        s.stop = true;
    }
    s.wake.notify_all();
    for (State::Worker& w : s.workers) {
#if defined(_WIN32)
        WaitForSingleObject(w.handle, INFINITE);
        CloseHandle(w.handle);
#else
        w.thread.join();
#endif
    }
}

int32_t ThreadPool::Threads() const { return state_->threads; }

int32_t ThreadPool::StartedWorkers() const {
    Hold h(state_->lock);
    return static_cast<int32_t>(state_->workers.size());
}

void ThreadPool::For(int64_t Count, int64_t Grain, Body Fn, void* Context) const {
    if (Count <= 0) return;
    State& s = *state_;
    Grain = std::max<int64_t>(1, Grain);
    // Rounds up without adding Count and Grain, which could overflow. For Count 1000, Grain 10 and
    // 4 threads: 100 grains, 4 sharers, 100 / 16 = 6 grains a chunk, 17 chunks of 60 indices, the
    // last one of 40.
    const int64_t grains = (Count - 1) / Grain + 1;
    const int64_t sharers = std::min<int64_t>(s.threads, grains);
    // A few chunks a thread, so that uneven ranges even out.
    const int64_t chunkGrains = std::max<int64_t>(1, grains / (4 * sharers));
    const int64_t chunks = (grains - 1) / chunkGrains + 1;
    // The exchange comes last, so busy is set only by a call that goes on to split. A nested call
    // finds it set and leaves it for the outer For() to clear.
    if (s.threads == 1 || chunks < 2 || s.busy.exchange(true)) {
        // One thread, one chunk, or a For() inside a Body: all of it here.
        Fn(Context, 0, Count, s.SlotOfCaller());
        return;
    }
    // One fewer than the chunks, because the caller takes a share itself. Workers from earlier
    // calls are kept, and a later call with more chunks can add to them.
    s.Start(static_cast<int32_t>(std::min<int64_t>(s.threads, chunks) - 1));
    {
        Hold h(s.lock);
        s.fn = Fn;
        s.context = Context;
        s.count = Count;
        s.chunk = chunkGrains * Grain;
        s.next.store(0, std::memory_order_relaxed);
        s.error = nullptr;
        s.running = static_cast<int32_t>(s.workers.size());
        ++s.generation;
    }
    s.wake.notify_all();
    s.RunChunks(0);
    std::exception_ptr error;
    {
        Hold h(s.lock);
        while (s.running > 0) s.done.wait(s.lock);
        error = s.error;
        s.error = nullptr;
    }
    // Cleared before the rethrow, so the pool can split again after a Body has thrown.
    s.busy.store(false);
    if (error) std::rethrow_exception(error);
}

#else  // one thread

struct ThreadPool::State {
    int32_t threads = 1;
};

ThreadPool::ThreadPool(int32_t) : state_(std::make_unique<State>()) {}
ThreadPool::~ThreadPool() = default;
int32_t ThreadPool::Threads() const { return 1; }
int32_t ThreadPool::StartedWorkers() const { return 0; }
// The grain has no effect here: the whole range is one call with slot 0, and an exception passes
// straight to the caller.
void ThreadPool::For(int64_t Count, int64_t, Body Fn, void* Context) const {
    if (Count > 0) Fn(Context, 0, Count, 0);
}

#endif

}  // namespace tessary::style
