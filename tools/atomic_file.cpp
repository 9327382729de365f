/*
 * Writes a file under a temporary name and moves it to its final path only on Commit. The
 * constructor opens the temporary, callers write through file(), and Commit must come last.
 * Without it, the destructor discards the temporary.
 */
#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "error.h"

namespace tessary::cli {

namespace {

[[noreturn]] void CannotWrite(const std::string& Path) {
    throw RunError("cannot write " + Path + ": " + std::strerror(errno));
}

}  // namespace

AtomicFile::AtomicFile(std::string Path) : path_(std::move(Path)) {
    std::string pattern = path_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) CannotWrite(path_);
    tempPath_ = pattern;
    // mkstemp makes the file private; give it the permissions of a new file.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value goes back at once; 022 gives mode
    // 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int saved = errno;
        close(fd);
        // A throwing constructor runs no destructor, so the cleanup happens here.
        std::remove(tempPath_.c_str());
        errno = saved;
        CannotWrite(path_);
    }
}

AtomicFile::~AtomicFile() {
    if (file_) std::fclose(file_);
    if (!committed_) std::remove(tempPath_.c_str());
}

void AtomicFile::Commit() {
    const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    const int saved = errno;
    const bool closed = std::fclose(file_) == 0;
    // Cleared so that the destructor does not close it twice.
    file_ = nullptr;
    if (!flushed) errno = saved;
    if (!flushed || !closed) CannotWrite(path_);
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) CannotWrite(path_);
    committed_ = true;
}

void WriteTextFile(const std::string& Path, const std::string& Text) {
    AtomicFile out(Path);
    if (std::fwrite(Text.data(), 1, Text.size(), out.file()) != Text.size()) CannotWrite(Path);
    out.Commit();
}

}  // namespace tessary::cli
