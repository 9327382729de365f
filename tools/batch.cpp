// tessary batch: one style on many pictures, side by side on several
// threads, each output written as tessary style writes it.
//
// Up-to-date outputs are skipped, so a batch that was stopped resumes: beside
// the outputs, OUT/.tessary-batch/NAME.record holds the SHA-256 of what
// decides an output's bytes (the style's canonical JSON, its pattern pixels,
// the pad, the output settings and the tool's version) and the size and
// modification time of the input it was made from. An output is up to date
// when its record holds the same digest and input, and it is not older than
// the input. (A record beside the file rather than in it, so every format is
// covered and the output's bytes are exactly those of tessary style.)
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "commands.h"
#include "error.h"
#include "help_text.h"
#include "output_file.h"
#include "pipeline.h"
#include "sha256.h"
#include "style_render.h"
#include "style_source.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

namespace fs = std::filesystem;

// The leading dot makes AddPath pass over this name when an output folder is itself given as
// input.
constexpr const char* kRecordFolder = ".tessary-batch";

// Lower-cases only A to Z, independent of the locale, so "A.JPG" counts as a picture. Used for the
// entries of a folder; a path given by name is taken whatever its extension.
bool IsPictureName(const fs::path& Path) {
    std::string ext = Path.extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp" || ext == ".tif" || ext == ".tiff";
}

// One picture to make. The list is complete before the threads start and is only read afterwards,
// so workers use it without a lock. A missing input becomes a job too, with empty output and
// record and its reason in refusal, so that it is counted and reported like other failures.
struct Job {
    std::string input;
    std::string output;
    std::string record;
    std::string refusal;  // why it fails before any work, when it does
};

// What became of one picture; a worker starts from Failed and changes it only after success.
enum class Outcome { Written, UpToDate, Failed };

// Gathers what AddPath finds. Problems are kept as data instead of thrown, so one bad path doesn't
// stop the batch.
struct Inputs {
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> missing;  // path, reason
    std::vector<std::string> emptyFolders;
};

void AddPath(const std::string& Path, Inputs& Out) {
    std::error_code ec;
    // Follows symbolic links, so a link to a folder is treated as a folder.
    const fs::file_status status = fs::status(Path, ec);
    if (ec || !fs::exists(status)) {
        Out.missing.emplace_back(Path, "cannot read " + Path + ": no such file or folder");
        return;
    }
    if (!fs::is_directory(status)) {
        Out.paths.push_back(Path);
        return;
    }
    std::vector<std::string> found;
    // Looks at one level only and doesn't enter subfolders. If the folder can't be opened, the
    // iterator equals the end, the loop is skipped and ec tells why below.
    for (const fs::directory_entry& entry : fs::directory_iterator(Path, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || !IsPictureName(entry.path())) continue;
        // Separate from ec, so an entry that can't be examined is left out without making the
        // whole folder look unreadable.
        std::error_code e2;
        if (entry.is_regular_file(e2)) found.push_back(entry.path().string());
    }
    if (ec) {
        Out.missing.emplace_back(Path, "cannot read the folder " + Path + ": " + ec.message());
        return;
    }
    // A folder lists its entries in no fixed order. Sorting keeps the job order steady between
    // runs, and with it which of two inputs with the same output name is accepted.
    std::sort(found.begin(), found.end());
    if (found.empty()) Out.emptyFolders.push_back(Path);
    Out.paths.insert(Out.paths.end(), found.begin(), found.end());
}

// "@LIST": one path a line (blank lines and lines starting with # left out),
// relative to the current folder as on the command line; "@-" reads the
// list from standard input.
void AddList(const std::string& List, Inputs& Out) {
    std::istringstream fromFile;
    std::ifstream file;
    // The @ is already removed by RunBatch, so "@-" arrives as "-" and leaves this pointing at
    // standard input.
    std::istream* in = &std::cin;
    if (List != "-") {
        file.open(List);
        if (!file) throw RunError("cannot read the list " + List);
        in = &file;
    }
    std::string line;
    while (std::getline(*in, line)) {
        // Drops the carriage return of a list with Windows line ends. It must come before the
        // blank-line test, or an empty line would be taken as a path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("#")) continue;
        // A line may name a folder, but one beginning with @ is taken as a plain path: lists don't
        // nest.
        AddPath(line, Out);
    }
}

// The processor cores this process may run on.
int AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores in the process's affinity mask, which can be fewer than the machine has. If
    // the call fails, hardware_concurrency is used, and since that may return 0 the result is held
    // to at least 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Size and modification time stand for the input's content, so checking a picture needs no reading
// of its pixels.
struct InputStamp {
    uint64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const InputStamp&) const = default;
};

// On failure returns false and leaves Out as it was.
bool Stamp(const std::string& Path, InputStamp& Out) {
    struct stat info {};
    if (stat(Path.c_str(), &info) != 0) return false;
    Out = {static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return true;
}

// Used both to write a record and to check one, and UpToDate compares the whole text, so any
// change to this layout makes existing records stale and their pictures are drawn again.
std::string RecordText(const std::string& Digest, const std::string& Input, const InputStamp& S) {
    return "style-sha256 " + Digest + "\ninput " + Input + "\ninput-size " + std::to_string(S.size) +
           "\ninput-mtime " + std::to_string(S.seconds) + "." + std::to_string(S.nanoseconds) + "\n";
}

// Answers false whenever something is missing or differs, so doubt costs a redraw, never a stale
// output. A missing input also gives false, and the reading that follows then reports the reason.
bool UpToDate(const Job& J, const std::string& Digest) {
    InputStamp input;
    if (!Stamp(J.input, input)) return false;
    std::ifstream record(J.record);
    if (!record) return false;
    std::stringstream text;
    text << record.rdbuf();
    // The path is made absolute and normal, so "a.png" and "./a.png" from the same folder match
    // the same record.
    if (text.str() != RecordText(Digest, fs::absolute(J.input).lexically_normal().string(), input)) return false;
    // The record vouches only for the input and settings, so the output itself must still exist as
    // a regular file. Equal times count as up to date.
    struct stat out {};
    if (stat(J.output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return false;
    // Not older than the input.
    return std::make_pair(out.st_mtim.tv_sec, out.st_mtim.tv_nsec) >= std::make_pair(input.seconds, input.nanoseconds);
}

std::string Clock(double Seconds) {
    // Written as a negation so that NaN is caught along with negative values. The limit, 359999
    // seconds, is 99:59:59.
    if (!(Seconds >= 0) || Seconds > 359999) return "--:--";
    const long s = std::lround(Seconds);
    char text[32];
    // 3725 seconds give "1:02:05" and 65 give "1:05".
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Notes of many pictures: each kind of note once, with how many more there
// were. A note's kind is its text with the picture's names taken out.
class NoteBook {
public:
    // Called by several workers at once. The key is built from local data before the lock is
    // taken, which keeps the locked part short.
    void Note(const std::string& Text, const std::string& In, const std::string& Out) {
        std::string key;
        // Walks the text and puts one control character in place of each input or output name.
        // With inputs a.png and b.png, "a.png: no profile" and "b.png: no profile" get the same
        // key and count as one kind.
        for (std::size_t at = 0; at < Text.size();) {
            const std::string_view rest = std::string_view(Text).substr(at);
            if (!In.empty() && rest.starts_with(In)) {
                key += '\x01';
                at += In.size();
            } else if (!Out.empty() && rest.starts_with(Out)) {
                key += '\x02';
                at += Out.size();
            } else {
                key += Text[at++];
            }
        }
        std::lock_guard lock(mutex_);
        // The first text of a kind is kept as its example; later ones only raise the count, which
        // starts at 0 and is incremented right after.
        auto [entry, fresh] = notes_.try_emplace(key, Text, 0);
        ++entry->second.second;
        if (fresh) order_.push_back(key);
    }
    // Takes no lock, so it must run after the workers are joined. A kind seen 3 times prints its
    // first text with "(and 2 more like it)".
    void Print() const {
        for (const std::string& key : order_) {
            const auto& [text, count] = notes_.at(key);
            PrintNote(text + (count > 1 ? " (and " + std::to_string(count - 1) + " more like it)" : ""));
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<std::string, int>> notes_;
    // Keys in order of first appearance, which the map, sorted by key, doesn't keep.
    std::vector<std::string> order_;
};

int TerminalWidth(int Fd) {
    struct winsize size {};
    // Falls back to 80 when Fd is no terminal or reports a width of 0.
    if (ioctl(Fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

std::string BatchUsage() {
    // The defaults named in this text are plain words; keep them in step with the variables at the
    // top of RunBatch.
    return "usage: tessary batch --style FILE|PRESET [--jobs N] [--threads N] [--out DIR] [--pad auto|N] [--format EXT]\n"
           "                     [--quiet] [--force] [--background COLOR] [--quality 1..100] [--strip] [--max-pixels N]\n"
           "                     IN...\n\n" +
           Wrap("Draws one style on many pictures, several at once, each as tessary style IN OUT --style ... --pad "
                "... would. IN is a picture, a folder (its pictures: .png, .jpg, .jpeg, .webp, .tif, .tiff) or "
                "@LIST, a file of paths one a line (@- reads them from standard input). Each output is "
                "OUT/NAME.EXT, NAME the input's name without its extension and EXT the input's, or that of "
                "--format (png, jpg, webp or tiff); OUT is --out, styled by default, made when missing.\n"
                "--jobs N pictures are drawn side by side (default: the processor cores this process may use), "
                "each with --threads N threads (default 1, as the pictures already share the cores; auto: the "
                "cores; the bytes are the same for every N). A "
                "progress bar shows on a terminal; elsewhere one line a picture; --quiet prints only failures. A "
                "picture that fails is listed at the end with its reason while the others go on, and the exit "
                "status is then 1.\n"
                "Every output is written whole or not at all, also when the batch is stopped (Ctrl-C, SIGTERM). A "
                "rerun skips the outputs that are up to date: OUT/.tessary-batch/ keeps a record per output with "
                "the SHA-256 of the style and settings that made it and the input's size and time; --force draws "
                "every picture again.",
                HelpWidth());
}

// Parses and checks, loads the style once, plans the jobs, lets the workers draw them while this
// thread shows progress, then reports. Trouble with the command or style throws at once; trouble
// with one picture is collected and throws only at the end.
void RunBatch(const std::vector<std::string>& Args) {
    std::string styleSource, outDir = "styled", format;
    OutputSettings output;
    int32_t pad = VXS_PAD_AUTO;
    // 0 means not given and is replaced by the core count once the options are read.
    int jobs = 0;
    int32_t pictureThreads = 1;
    bool quiet = false, force = false;
    std::vector<std::string> inputArgs;
    ArgScanner scan(Args);
    while (scan.Next()) {
        if (scan.Positional()) {
            inputArgs.push_back(scan.Text());
            continue;
        }
        const std::string& name = scan.Name();
        if (name == "--help" || name == "-h") {
            std::cout << BatchUsage();
            return;
        } else if (output.Take(scan)) {
        } else if (name == "--style") {
            styleSource = scan.Value();
        } else if (name == "--out") {
            outDir = scan.Value();
        } else if (name == "--pad") {
            pad = ParsePad(scan.Value());
        } else if (name == "--format") {
            format = NormalizeName(scan.Value());
            // ".jpeg" becomes "jpeg" and then "jpg", so each format has one spelling in the output
            // names.
            if (format.starts_with(".")) format.erase(0, 1);
            if (format == "jpeg") format = "jpg";
            if (format == "tif") format = "tiff";
            if (format != "png" && format != "jpg" && format != "webp" && format != "tiff")
                throw UsageError("--format " + ShellWord(format) + ": expects png, jpg, webp or tiff");
        } else if (name == "--jobs" || name == "-j") {
            const std::string text = scan.Value();
            char* end = nullptr;
            // The end pointer shows whether the whole text was a number: "4x" stops at the x and
            // is refused, as are 0 and negative counts.
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || n < 1)
                throw UsageError("--jobs " + ShellWord(text) + ": expects a number of pictures at once from 1 up");
            // Limited while still a long, so a huge number can't wrap when narrowed to int.
            jobs = static_cast<int>(std::min<long>(n, static_cast<long>(kMaxFilesWrittenAtOnce)));
            if (n > jobs) PrintNote("--jobs " + text + " is above " + std::to_string(jobs) + "; " + std::to_string(jobs) + " used");
        } else if (name == "--threads") {
            pictureThreads = ParseThreads(scan.Value());
        } else if (name == "--quiet" || name == "-q") {
            scan.NoValue();
            quiet = true;
        } else if (name == "--force") {
            scan.NoValue();
            force = true;
        } else {
            throw UsageError("unknown option '" + scan.Text() + "' of batch; see tessary batch --help");
        }
    }
    if (styleSource.empty()) throw UsageError("batch needs --style FILE or --style PRESET; see tessary batch --help");
    if (inputArgs.empty()) throw UsageError("batch needs the pictures: files, folders or @LIST; see tessary batch --help");
    output.Check();
    // Loaded a single time and shared by the workers, which pass the same style pointer to
    // RenderStyle.
    const LoadedStyle style = LoadStyle(styleSource, output.maxPixels);
    SetThreads(style.style.get(), pictureThreads);  // before the pictures share the style

    Inputs inputs;
    for (const std::string& a : inputArgs) {
        if (a.starts_with("@")) AddList(a.substr(1), inputs);
        else AddPath(a, inputs);
    }
    if (!quiet)
        for (const std::string& f : inputs.emptyFolders) PrintNote("the folder " + f + " holds no pictures");

    std::error_code ec;
    // One call makes both the output folder and the record folder in it; folders that already
    // exist are no error.
    fs::create_directories(fs::path(outDir) / kRecordFolder, ec);
    if (ec) throw RunError("cannot make the folder " + outDir + ": " + ec.message());

    // What decides the bytes of an output, all in one digest.
    Sha256 hash;
    // The tool's version goes in first, so outputs made by another version are drawn again.
    hash.Add(std::string("tessary batch 1\n") + TESSARY_VERSION_STRING + "\n");
    hash.Add(StyleText(style.style.get()));
    hash.Add("\npatterns\n");
    hash.Add(std::span<const uint8_t>(style.patternBytes));
    // Labels and line breaks keep neighbouring values apart. A new setting that changes the
    // output's bytes must be added here, or a rerun would take old outputs for current ones.
    hash.Add("\npad " + std::to_string(pad) + "\nbackground " + output.background + "\nquality " +
             std::to_string(output.quality) + "\nstrip " + (output.strip ? "yes" : "no") + "\n");
    const std::string digest = hash.Hex();

    // The jobs, refusing the ones whose output is known to be wrong now.
    std::vector<Job> list;
    std::map<std::string, std::string> outputs;  // output path -> the input it is made from
    for (const auto& [path, reason] : inputs.missing) list.push_back({path, "", "", reason});
    for (const std::string& in : inputs.paths) {
        Job j;
        j.input = in;
        const fs::path p(in);
        // With no --format the input's extension is kept as spelled: a/x.jpg goes to styled/x.jpg,
        // or to styled/x.png with --format png.
        const std::string ext = format.empty() ? p.extension().string() : "." + format;
        j.output = (fs::path(outDir) / (p.stem().string() + ext)).string();
        // Keeps the output's extension in the name, so x.png and x.jpg have separate records.
        j.record = (fs::path(outDir) / kRecordFolder / (p.stem().string() + ext + ".record")).string();
        try {
            FormatForPath(j.output);
        } catch (const UsageError&) {
            j.refusal = "cannot tell the format to write from the name " + p.filename().string() +
                        "; give --format png, jpg, webp or tiff";
        }
        if (j.refusal.empty()) {
            // The first input to claim an output name keeps it. With a/x.png and b/x.png, the
            // second is refused with the first named as the reason, so two workers never write the
            // same path.
            const auto [at, fresh] = outputs.emplace(j.output, in);
            if (!fresh)
                j.refusal = "its output " + j.output + " is also that of " + at->second + "; batch them to different --out folders";
        }
        std::error_code e2;
        // Compares the files rather than their spelling, so links are seen through. An output that
        // doesn't exist yet yields false with an error in e2, which is ignored on purpose.
        if (j.refusal.empty() && fs::equivalent(j.output, in, e2))
            j.refusal = "its output " + j.output + " is the input itself; give another --out";
        for (const std::string& pattern : style.patternFiles)
            if (j.refusal.empty() && fs::equivalent(j.output, pattern, e2))
                j.refusal = "its output " + j.output + " is the style's pattern " + pattern;
        list.push_back(std::move(j));
    }
    // Includes the refused jobs, so the counts in the progress and summary add up to everything
    // asked for.
    const std::size_t total = list.size();
    if (total == 0) throw UsageError("batch: no pictures among " + JoinOr(inputArgs));
    if (jobs == 0) jobs = AvailableCores();
    // More threads than pictures would have nothing to do. total is at least 1 here, so jobs is
    // too.
    jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), total));

    // Every picture takes and gives back the same few megabytes on each
    // thread (the picture read, the result, the style's planes). The C
    // library would hand blocks of that size back to the kernel when they
    // are freed and fault fresh pages in for the next picture (about 800
    // faults a picture of 512 x 512, all threads queueing on the process's
    // memory map); kept, they are reused.
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The call above keeps blocks under 32 MiB in the heap instead of giving each its own mapping;
    // this one lets up to 256 MiB of free memory stay at the heap's top before it is returned.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif

    // The work, side by side.
    NoteBook notes;
    std::mutex mutex;  // the counts, the failures and what is printed
    std::condition_variable changed;
    std::size_t done = 0, written = 0, upToDate = 0;
    std::vector<std::pair<std::string, std::string>> failures;
    // Hands out job indexes. fetch_add returns the value before the addition, so no two workers
    // get the same picture, and a worker ends when its index reaches total.
    std::atomic<std::size_t> next{0};
    const bool bar = !quiet && isatty(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    // Exceptions are caught inside the loop: one leaving a thread would end the whole process, and
    // the remaining pictures must go on.
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < total;) {
            const Job& j = list[k];
            Outcome outcome = Outcome::Failed;
            // A reason known from planning skips the drawing but still passes through the counting
            // below.
            std::string reason = j.refusal;
            if (reason.empty()) {
                try {
                    if (!force && UpToDate(j, digest)) {
                        outcome = Outcome::UpToDate;
                    } else {
                        const std::string inName = j.input, outName = j.output;
                        // The names go along with each note so that NoteBook can take them out of
                        // the text.
                        const NoteSink sink = [&](const std::string& t) { notes.Note(t, inName, outName); };
                        const LayerInput layer = ReadLayer(j.input, "", output.maxPixels, sink);
                        RenderInput render;
                        render.style = style.style.get();
                        render.layer = &layer.picture.image;
                        render.shape = &layer.shape;
                        render.pad = pad;
                        // One at a time, each picture draws noise from the
                        // generator a fresh process starts with, as tessary
                        // style does.
                        if (jobs == 1) std::srand(1);
                        InputStamp stamp;
                        // Without a stamp no record is written, and the next run draws the picture
                        // again.
                        const bool stamped = Stamp(j.input, stamp);
                        // The output comes before its record. If the batch is stopped between the
                        // two, no new record claims the output and the rerun redraws it.
                        WriteOutput(j.output, RenderStyle(render), layer.picture.metadata, output, j.input, sink);
                        if (stamped)
                            WriteTextFile(j.record,
                                          RecordText(digest, fs::absolute(j.input).lexically_normal().string(), stamp));
                        outcome = Outcome::Written;
                    }
                } catch (const std::bad_alloc&) {
                    reason = "out of memory";
                } catch (const std::exception& e) {
                    reason = e.what();
                }
            }
            // Held to the end of the round, so the counts change together and lines from different
            // workers don't mix.
            std::lock_guard lock(mutex);
            ++done;
            if (outcome == Outcome::Written) ++written;
            if (outcome == Outcome::UpToDate) ++upToDate;
            if (outcome == Outcome::Failed) failures.emplace_back(j.input, reason);
            // With a bar, only the main thread draws progress.
            if (!quiet && !bar) {
                char count[64];
                std::snprintf(count, sizeof count, "[%zu/%zu] ", done, total);
                if (outcome == Outcome::Written) std::cerr << count << "wrote " << j.output << "\n";
                if (outcome == Outcome::UpToDate) std::cerr << count << "up to date: " << j.output << "\n";
                if (outcome == Outcome::Failed) std::cerr << count << "failed: " << j.input << ": " << reason << "\n";
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t) threads.emplace_back(work);
    {
        // This thread draws nothing itself: it holds the lock while reading the counts and gives
        // it up only inside wait_for.
        std::unique_lock lock(mutex);
        for (;;) {
            // Taken once a round, so the final bar with its line end is drawn before the loop is
            // left.
            const bool finished = done == total;
            if (bar) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Finished pictures of any outcome count, including skipped ones. With 40 of 100
                // done in 20 s the rate is 2 a second, and the 60 left show as "0:30"; before the
                // first is done, -1 makes Clock print "--:--".
                const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
                const std::string time =
                    finished ? Clock(seconds) : Clock(rate > 0 ? static_cast<double>(total - done) / rate : -1);
                char figures[160], failed[48] = "";
                if (!failures.empty()) std::snprintf(failed, sizeof failed, "  %zu failed", failures.size());
                std::snprintf(figures, sizeof figures, " %zu/%zu  %.1f/s  %s %s%s", done, total, rate, time.c_str(),
                              finished ? "in all" : "left", failed);
                // Fits the bar between 10 and 40 cells, leaving 3 columns for the brackets and a
                // spare. A width of 50 with 30 characters of figures leaves 17.
                const int room = std::max(10, std::min(40, TerminalWidth(STDERR_FILENO) - static_cast<int>(std::strlen(figures)) - 3));
                // Multiplies before dividing, so 3 of 8 in 40 cells fills 15. done never exceeds
                // total, which keeps room - filled from going negative.
                const int filled = static_cast<int>(room * done / total);
                // Returns to the start of the line and erases it before redrawing, so a shorter
                // text leaves no remains.
                std::cerr << "\r\033[K[" << std::string(static_cast<std::size_t>(filled), '#')
                          << std::string(static_cast<std::size_t>(room - filled), '.') << "]" << figures
                          << (finished ? "\n" : "") << std::flush;
            }
            if (finished) break;
            // The time limit keeps the clock moving while a long picture is drawn; an early
            // wake-up merely redraws.
            changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    // After the join no worker is left, so the counts, failures and notes are read below without
    // the lock.
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet) {
        notes.Print();
        char summary[256];
        std::snprintf(summary, sizeof summary, "batch: %zu pictures in %.1f s: %zu written, %zu up to date, %zu failed\n",
                      total, seconds, written, upToDate, failures.size());
        std::cerr << summary;
    }
    if (!failures.empty()) {
        // Failures arrive in the order the threads finish; sorting by path makes the list steady.
        // It is printed even with --quiet.
        std::sort(failures.begin(), failures.end());
        std::cerr << "failed:\n";
        for (const auto& [path, reason] : failures) std::cerr << "  " << path << ": " << reason << "\n";
        throw RunError(std::to_string(failures.size()) + " of " + std::to_string(total) +
                       " pictures failed (listed above); the others are done");
    }
}

}  // namespace tessary::cli
