/*
 * Turns the --style argument into a style with its pattern pixels attached. LoadStyle takes either
 * a document, read whole by ReadText and parsed, or a preset loaded by name. AttachPatterns then
 * runs on both kinds, so the style, its shown name and the folder must be set before it. A wrong
 * argument leaves as UsageError, a failed read or load as RunError.
 */
#include "style_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "error.h"
#include "output_file.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

// A style document is text of a few kilobytes; anything past this is not one.
constexpr std::size_t kMostDocumentBytes = 16u << 20;

// Reads until end of file. Descriptor 0 belongs to the process and stays open; one opened here is
// closed on every way out.
std::string ReadText(const std::string& Path, const std::string& Name) {
    const bool standardInput = Path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RunError("cannot read " + Name + ": " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that arrives before any data is no failure, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno before the message is built.
            const int error = errno;
            if (!standardInput) close(fd);
            throw RunError("cannot read " + Name + ": " + std::strerror(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each append, so an endless pipe is given up at most one 64 KiB buffer past
        // the limit; exactly 16 MiB still passes.
        if (text.size() > kMostDocumentBytes) {
            if (!standardInput) close(fd);
            throw RunError(Name + " is larger than any style document (16 MiB)");
        }
    }
    if (!standardInput) close(fd);
    return text;
}

// True for whatever exists and is not a folder, so a pipe or a device can serve as a style
// document too.
bool IsRegularFile(const std::string& Path) {
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string PresetList() { return JoinOr(Library().presets); }

// Reads and attaches the pattern files the style's effects name.
void AttachPatterns(LoadedStyle& L, const std::filesystem::path& Folder, uint64_t MaxPixels) {
    int32_t count = 0;
    VXS_CountEffects(L.style.get(), &count);
    for (int32_t i = 0; i < count; ++i) {
        const EffectInfo* effect = Library().Find(GetStyleOption(L.style.get(), i, "effect"));
        if (!effect) continue;
        for (const OptionInfo& o : effect->options) {
            if (o.kind != ValueKind::Pattern) continue;
            const std::string named = GetStyleOption(L.style.get(), i, o.name);
            if (named.empty() || named.starts_with("@")) continue;  // the library's own tiles
            const std::filesystem::path given = named;
            // Resolved by text alone, without looking at the disk: a document in styles naming
            // ../tiles/b.png gives tiles/b.png.
            const std::string path = given.is_absolute() ? named : (Folder / given).lexically_normal().string();
            const std::string place = L.shown + ": effects[" + std::to_string(i) + "]." + o.name + ": ";
            Picture pattern;
            try {
                pattern = ReadPicture(path, MaxPixels);
            } catch (const RunError& e) {
                throw RunError(place + e.what());
            }
            const Image& img = pattern.image;
            if (VXS_SetPattern(L.style.get(), i, img.pixels.data(), img.width, img.height, img.stride()) !=
                VXS_STATUS_OK)
                throw RunError(place + "the pattern could not be attached (out of memory)");
            L.patternFiles.push_back(path);
            // The size goes before the pixels so that equal bytes in another shape differ: a 2x8
            // and a 4x4 picture start with "2x8:" and "4x4:".
            const std::string size = std::to_string(img.width) + "x" + std::to_string(img.height) + ":";
            L.patternBytes.insert(L.patternBytes.end(), size.begin(), size.end());
            L.patternBytes.insert(L.patternBytes.end(), img.pixels.begin(), img.pixels.end());
        }
    }
}

}  // namespace

LoadedStyle LoadStyle(const std::string& Source, uint64_t MaxPixels) {
    if (Source.empty()) throw UsageError("--style needs a style file or a preset (" + PresetList() + ")");
    LoadedStyle out{StyleHandle(nullptr), "", {}, {}};
    char why[1024];
    std::filesystem::path folder = ".";
    // Files are tried before presets, so a file in the current folder with a preset's name wins
    // over the preset.
    if (Source == "-" || IsRegularFile(Source)) {
        out.shown = DisplayName(Source, false);
        const std::string text = ReadText(Source, out.shown);
        if (Source != "-") folder = std::filesystem::path(Source).parent_path();
        // A bare file name has an empty parent path, which means the current folder.
        if (folder.empty()) folder = ".";
        VXS_Style* parsed = nullptr;
        // ReadText has held the text to 16 MiB, so its length fits in int32_t.
        const VXS_Status s =
            VXS_ParseStyle(text.data(), static_cast<int32_t>(std::min(text.size(), kMostDocumentBytes)), &parsed, why,
                           sizeof why);
        if (s == VXS_STATUS_OUT_OF_MEMORY) throw RunError("out of memory while reading " + out.shown);
        if (s != VXS_STATUS_OK) throw RunError(out.shown + ": " + why);
        out.style = StyleHandle(parsed);
    } else if (Library().IsPreset(Source)) {
        out.shown = "preset " + NormalizeName(Source);
        VXS_Style* loaded = nullptr;
        const VXS_Status s = VXS_LoadPreset(Source.c_str(), &loaded, why, sizeof why);
        if (s != VXS_STATUS_OK) throw RunError(std::string(why));
        out.style = StyleHandle(loaded);
    } else {
        // With an error code is_directory does not throw, and a path that cannot be examined falls
        // through to the message below.
        std::error_code ec;
        if (std::filesystem::is_directory(Source, ec)) throw UsageError("--style " + Source + " is a folder, not a style file");
        throw UsageError("--style " + ShellWord(Source) + ": no such file, and not a preset (" + PresetList() + ")");
    }
    AttachPatterns(out, folder, MaxPixels);
    return out;
}

}  // namespace tessary::cli
