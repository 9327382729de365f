#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "error.h"

namespace tessary::cli {

namespace {

// The temporary file a signal handler removes. A handler can reach nothing
// but static storage, so this is the tool's one piece of process-wide state;
// it is set and cleared with the signals blocked, and the handlers are in
// place only while a temporary file exists.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
char gTempPath[8192];
volatile std::sig_atomic_t gHaveTemp = 0;
struct sigaction gSaved[kSignalCount];
bool gInstalled[kSignalCount];

void OnSignal(int Signal) {
    if (gHaveTemp) unlink(gTempPath);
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
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Called with the signals blocked.
void WatchTemp(const std::string& Path) {
    if (Path.size() >= sizeof gTempPath) return;
    std::memcpy(gTempPath, Path.c_str(), Path.size() + 1);
    gHaveTemp = 1;
    for (std::size_t k = 0; k < kSignalCount; ++k) {
        struct sigaction current {};
        sigaction(kSignals[k], nullptr, &current);
        // A signal the caller ignores (nohup's SIGHUP) stays ignored.
        gInstalled[k] = current.sa_handler != SIG_IGN;
        if (!gInstalled[k]) continue;
        struct sigaction mine {};
        mine.sa_handler = OnSignal;
        sigemptyset(&mine.sa_mask);
        for (int s : kSignals) sigaddset(&mine.sa_mask, s);
        sigaction(kSignals[k], &mine, &gSaved[k]);
    }
}

void UnwatchTemp() {
    if (!gHaveTemp) return;
    gHaveTemp = 0;
    for (std::size_t k = 0; k < kSignalCount; ++k) {
        if (gInstalled[k]) sigaction(kSignals[k], &gSaved[k], nullptr);
        gInstalled[k] = false;
    }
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
    std::string pattern = target_ + ".tmp-XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) CannotWrite(path_, errno);
    tempPath_ = pattern;
    WatchTemp(tempPath_);
    // mkstemp makes the file private: give it the permissions of the file it
    // replaces (and, where allowed, its owner), or those of a new file.
    if (exists) {
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Not the owner: the file becomes the caller's, as with any rewrite.
        }
        fchmod(fd_, info.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && ownsFd_) close(fd_);
    if (!tempPath_.empty() && !committed_) {
        SignalsBlocked blocked;
        unlink(tempPath_.c_str());
        UnwatchTemp();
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
    UnwatchTemp();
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
