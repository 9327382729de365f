// Writing a file the way the tool's users expect of a command-line program:
//   - "-" is standard output (refused when it is a terminal);
//   - a regular file (or a new one) is written to a temporary file beside it
//     and renamed into place only when complete, keeping an existing file's
//     permissions, so a failure never leaves a partial file at the path;
//   - a symbolic link has its target replaced that way, the link kept;
//   - anything else that exists (a device such as /dev/null, a FIFO, a
//     socket) is written through, since renaming over it would destroy it;
//   - SIGINT, SIGTERM and SIGHUP while the temporary file exists remove it
//     before the signal takes its usual effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessary::cli {

class OutputFile {
public:
    // Opens the destination; throws RunError naming Path when it cannot.
    explicit OutputFile(std::string Path);
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws RunError when the bytes cannot be written.
    void Write(std::span<const uint8_t> Bytes);
    // Flushes and, for a temporary file, renames it over the destination.
    void Commit();

private:
    void Fail();
    std::string path_;      // as given, for messages
    std::string target_;    // the file to replace: Path, or where its symbolic links lead
    std::string tempPath_;  // empty when writing through
    int fd_ = -1;
    bool ownsFd_ = true;    // false for standard output
    bool committed_ = false;
};

// Writes Bytes to Path through an OutputFile.
void WriteWholeFile(const std::string& Path, std::span<const uint8_t> Bytes);
void WriteTextFile(const std::string& Path, const std::string& Text);

// Path as messages name it: "standard output" or "standard input" for "-".
std::string DisplayName(const std::string& Path, bool Output);

}  // namespace tessary::cli
