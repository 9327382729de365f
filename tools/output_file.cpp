#include "output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "error.h"

namespace tessary::cli {

namespace {

// The temporary files a signal handler removes. A handler can reach nothing
// but static storage, so this table is the tool's one piece of process-wide
// state: one slot per file being written (batch writes several at once, one
// per thread), each path copied in before its slot is marked ready and the
// slot freed before the path changes. The handlers are installed with the
// first temporary file and stay: with no file ready a signal takes its
// usual effect as if they were not there.
//
// While the handler runs, the other threads go on: one of them may be
// between creating its temporary file and marking its slot ready, or about
// to create one. So a file is created only while gCreating counts it and
// gStopping is not set, and the handler sets gStopping, waits for gCreating
// to drop to 0 (the counted files are then ready), and only then removes
// the ready files. The creating thread has the signals blocked, so the
// handler never waits on its own thread.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kFree = 0, kFilling = 1, kReady = 2;
struct TempSlot {
    std::atomic<int> state{kFree};
    char path[4096];
};
TempSlot gSlots[kMaxFilesWrittenAtOnce];
struct sigaction gSaved[kSignalCount];
std::once_flag gInstallOnce;
std::atomic<int> gCreating{0};
std::atomic<bool> gStopping{false};

void OnSignal(int Signal) {
    gStopping.store(true);
    while (gCreating.load() != 0) {
    }
    for (TempSlot& slot : gSlots)
        if (slot.state.load() == kReady) unlink(slot.path);
    // The signal's own disposition again, then the signal itself: it is
    // delivered once this handler returns, so the program ends (or the
    // earlier handler runs) as if no handler had been here.
    for (std::size_t k = 0; k < kSignalCount; ++k) {
        if (kSignals[k] == Signal) sigaction(Signal, &gSaved[k], nullptr);
    }
    raise(Signal);
}

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

void InstallHandlers() {
    for (std::size_t k = 0; k < kSignalCount; ++k) {
        struct sigaction current {};
        sigaction(kSignals[k], nullptr, &current);
        // A signal the caller ignores (nohup's SIGHUP) stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction mine {};
        mine.sa_handler = OnSignal;
        sigemptyset(&mine.sa_mask);
        for (int s : kSignals) sigaddset(&mine.sa_mask, s);
        sigaction(kSignals[k], &mine, &gSaved[k]);
    }
}

// Called with the signals blocked; the slot taken, or -1 when every slot is
// in use (the file is then removed on failures but not on signals).
int WatchTemp(const std::string& Path) {
    std::call_once(gInstallOnce, InstallHandlers);
    if (Path.size() >= sizeof gSlots[0].path) return -1;
    for (std::size_t k = 0; k < kMaxFilesWrittenAtOnce; ++k) {
        int expected = kFree;
        if (!gSlots[k].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(gSlots[k].path, Path.c_str(), Path.size() + 1);
        gSlots[k].state.store(kReady);
        return static_cast<int>(k);
    }
    return -1;
}

void UnwatchTemp(int& Slot) {
    if (Slot < 0) return;
    gSlots[Slot].state.store(kFilling);  // no longer ready: the handler leaves it
    gSlots[Slot].state.store(kFree);
    Slot = -1;
}

// The file-creation mask, read once: reading it means setting it, which
// must not race with other threads doing the same.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

[[noreturn]] void CannotWrite(const std::string& Path, int Error) {
    throw RunError("cannot write " + DisplayName(Path, true) + ": " + std::strerror(Error));
}

// Where a chain of symbolic links at Path leads (Path itself when it is not
// one); the end may not exist yet.
std::string FollowLinks(const std::string& Path) {
    std::filesystem::path at = Path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at.string();
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) CannotWrite(Path, ec.value());
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    CannotWrite(Path, ELOOP);
}

}  // namespace

std::string DisplayName(const std::string& Path, bool Output) {
    if (Path == "-") return Output ? "standard output" : "standard input";
    return Path;
}

OutputFile::OutputFile(std::string Path) : path_(std::move(Path)) {
    if (path_ == "-") {
        if (isatty(STDOUT_FILENO)) {
            throw RunError("standard output is a terminal; redirect it to a file or a pipe, or name OUT");
        }
        fd_ = STDOUT_FILENO;
        ownsFd_ = false;
        return;
    }
    target_ = FollowLinks(path_);
    struct stat info {};
    const bool exists = stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) CannotWrite(path_, EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, FIFO or socket: written through, never replaced.
        fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) CannotWrite(path_, errno);
        return;
    }
    SignalsBlocked blocked;
    // Counted as being created from before the file exists until its slot is
    // ready (see OnSignal).
    struct Creating {
        Creating() { gCreating.fetch_add(1); }
        ~Creating() { gCreating.fetch_sub(1); }
    } creating;
    if (gStopping.load()) throw RunError("cannot write " + DisplayName(path_, true) + ": the program is being stopped");
    std::string pattern = target_ + ".tmp-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) CannotWrite(path_, errno);
    tempPath_ = pattern;
    slot_ = WatchTemp(tempPath_);
    // mkstemp makes the file private: give it the permissions of the file it
    // replaces (and, where allowed, its owner), or those of a new file.
    if (exists) {
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Not the owner: the file becomes the caller's, as with any rewrite.
        }
        fchmod(fd_, info.st_mode & 07777);
    } else {
        fchmod(fd_, 0666 & ~ProcessUmask());
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && ownsFd_) close(fd_);
    if (!tempPath_.empty() && !committed_) {
        SignalsBlocked blocked;
        unlink(tempPath_.c_str());
        UnwatchTemp(slot_);
    }
}

void OutputFile::Fail() { CannotWrite(path_, errno); }

void OutputFile::Write(std::span<const uint8_t> Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = write(fd_, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail();
        done += static_cast<std::size_t>(n);
    }
}

void OutputFile::Commit() {
    if (tempPath_.empty()) {
        if (ownsFd_) {
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0) Fail();
        }
        committed_ = true;
        return;
    }
    if (fsync(fd_) != 0) Fail();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail();
    SignalsBlocked blocked;
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail();
    committed_ = true;
    UnwatchTemp(slot_);
}

void WriteWholeFile(const std::string& Path, std::span<const uint8_t> Bytes) {
    OutputFile out(Path);
    out.Write(Bytes);
    out.Commit();
}

void WriteTextFile(const std::string& Path, const std::string& Text) {
    WriteWholeFile(Path, std::span(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()));
}

}  // namespace tessary::cli
