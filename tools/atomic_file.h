// A file written beside its final path and renamed into place when complete,
// so a failure never leaves a partial file at the path.
#pragma once

#include <cstdio>
#include <string>

namespace tessary::cli {

class AtomicFile {
public:
    // Creates the temporary file next to Path; throws RunError if it cannot.
    explicit AtomicFile(std::string Path);
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* file() { return file_; }
    // Flushes, closes and renames over Path; throws RunError on any failure.
    void Commit();

private:
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// Writes Text to Path through an AtomicFile.
void WriteTextFile(const std::string& Path, const std::string& Text);

}  // namespace tessary::cli
