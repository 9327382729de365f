// tessary batch: the same bytes as tessary style for every picture, a broken
// picture among good ones, reruns that skip what is up to date, and a batch
// stopped by a signal that leaves no partial file and resumes.
#include <gtest/gtest.h>

#ifdef TESSARY_CLI_PATH

#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>

#include "sha256.h"
#include "tool_process.h"

namespace tessary::tooltest {
namespace {

namespace fs = std::filesystem;

// A small picture with a soft shape, different for each Seed.
void WriteLayer(const std::string& Path, uint32_t Seed, int32_t Width = 28, int32_t Height = 20) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const int inside = std::min({x - 5, y - 4, Width - 6 - x, Height - 5 - y});
            rgba.insert(rgba.end(), {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 120,
                                     static_cast<uint8_t>(std::clamp(128 + 90 * inside, 0, 255))});
        }
    WritePng8(Path, Width, Height, 4, rgba);
}

std::vector<std::string> Files(const std::string& Dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The counts of the summary line: written, up to date, failed.
std::array<int, 3> Summary(const std::string& Err) {
    std::smatch m;
    const std::regex line("(\\d+) written, (\\d+) up to date, (\\d+) failed");
    if (!std::regex_search(Err, m, line)) return {-1, -1, -1};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// Each output is what tessary style makes of its input; a broken picture
// and a missing one are named at the end with their reasons while the
// others are done, and the status says some failed. Inputs come as files,
// folders and lists.
TEST(ToolBatch, EachOutputIsTessaryStylesAndFailuresAreListed) {
    TempDir dir;
    fs::create_directories(dir / "in/more");
    for (int k = 0; k < 3; ++k) WriteLayer(dir / ("in/p" + std::to_string(k) + ".png"), k);
    WriteLayer(dir / "in/more/q.png", 7);
    WriteFile(dir / "in/broken.png", ReadFile(dir / "in/p0.png").substr(0, 60));
    WriteFile(dir / "in/notes.txt", "not a picture, and not taken from the folder");
    WriteFile(dir / "list.txt", "# pictures\n" + (dir / "in/more/q.png") + "\n\n" + (dir / "in/missing.png") + "\n");
    const RunResult run = RunTool({"batch", "--style", "sticker", "--jobs", "3", "--out", dir / "out", dir / "in",
                                   "@" + (dir / "list.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Summary(run.err), (std::array<int, 3>{4, 0, 2})) << run.err;
    const std::string failed = run.err.substr(run.err.find("\nfailed:\n"));
    EXPECT_NE(failed.find("broken.png: "), std::string::npos) << run.err;
    EXPECT_NE(failed.find("corrupt PNG"), std::string::npos) << run.err;
    EXPECT_NE(failed.find("missing.png: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tessary: error: 2 of 6 pictures failed"), std::string::npos) << run.err;
    EXPECT_EQ(Files(dir / "out"), (std::vector<std::string>{"p0.png", "p1.png", "p2.png", "q.png"}));
    for (const char* name : {"p0.png", "p1.png", "p2.png", "more/q.png"}) {
        SCOPED_TRACE(name);
        const std::string in = dir / ("in/" + std::string(name));
        ASSERT_EQ(RunTool({"style", in, dir / "want.png", "--style", "sticker"}).exitCode, 0);
        EXPECT_TRUE(ReadFile(dir / "want.png") == ReadFile(dir / ("out/" + fs::path(name).filename().string())));
    }

    // --format writes another format; the same name twice is refused for the second.
    WriteLayer(dir / "p0.png", 9);
    const RunResult formats = RunTool({"batch", "--style", "neon", "--format", "webp", "--out", dir / "webp", "--quiet",
                                       dir / "in/p0.png", dir / "p0.png"});
    EXPECT_EQ(formats.exitCode, 1);
    EXPECT_NE(formats.err.find("is also that of"), std::string::npos) << formats.err;
    EXPECT_EQ(Files(dir / "webp"), std::vector<std::string>{"p0.webp"});
}

// A rerun skips the outputs that are up to date for the same style and
// settings; a changed input, or another style, is drawn again.
TEST(ToolBatch, RerunSkipsWhatIsUpToDate) {
    TempDir dir;
    fs::create_directories(dir / "in");
    for (int k = 0; k < 4; ++k) WriteLayer(dir / ("in/p" + std::to_string(k) + ".png"), 10 + k);
    const std::vector<std::string> batch = {"batch", "--style", "soft-shadow", "--out", dir / "out", dir / "in"};
    ASSERT_EQ(Summary(RunTool(batch).err), (std::array<int, 3>{4, 0, 0}));
    const auto stamp = fs::last_write_time(dir / "out/p1.png");
    const RunResult again = RunTool(batch);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Summary(again.err), (std::array<int, 3>{0, 4, 0})) << again.err;
    EXPECT_EQ(fs::last_write_time(dir / "out/p1.png"), stamp);

    // A new input file under the same name is drawn again, the others not.
    WriteLayer(dir / "in/p2.png", 99);
    EXPECT_EQ(Summary(RunTool(batch).err), (std::array<int, 3>{1, 3, 0}));
    ASSERT_EQ(RunTool({"style", dir / "in/p2.png", dir / "want.png", "--style", "soft-shadow"}).exitCode, 0);
    EXPECT_TRUE(ReadFile(dir / "want.png") == ReadFile(dir / "out/p2.png"));
    // The threads of a picture decide no byte: up to date, and drawn again
    // on three threads the same.
    std::vector<std::string> threaded = batch;
    threaded.insert(threaded.begin() + 1, {"--threads", "3"});
    EXPECT_EQ(Summary(RunTool(threaded).err), (std::array<int, 3>{0, 4, 0}));
    threaded.insert(threaded.begin() + 1, "--force");
    EXPECT_EQ(Summary(RunTool(threaded).err), (std::array<int, 3>{4, 0, 0}));
    EXPECT_TRUE(ReadFile(dir / "want.png") == ReadFile(dir / "out/p2.png"));
    // Another style, or other settings, draw every picture again.
    std::vector<std::string> other = batch;
    other[2] = "hard-shadow";
    EXPECT_EQ(Summary(RunTool(other).err), (std::array<int, 3>{4, 0, 0}));
    other.insert(other.begin() + 1, {"--pad", "2"});
    EXPECT_EQ(Summary(RunTool(other).err), (std::array<int, 3>{4, 0, 0}));
    EXPECT_EQ(Summary(RunTool(other).err), (std::array<int, 3>{0, 4, 0}));
    other.insert(other.begin() + 1, "--force");
    EXPECT_EQ(Summary(RunTool(other).err), (std::array<int, 3>{4, 0, 0}));
    // Not on a terminal: one line a picture; --quiet prints nothing.
    const RunResult lines = RunTool(batch);
    EXPECT_NE(lines.err.find("[4/4] "), std::string::npos) << lines.err;
    std::vector<std::string> quiet = batch;
    quiet.insert(quiet.begin() + 1, "--quiet");
    const RunResult silent = RunTool(quiet);
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.out, "");
}

// A batch stopped by SIGTERM or SIGINT while it writes leaves only whole
// outputs (no temporary file), and a rerun does the rest, skipping those.
TEST(ToolBatch, StoppedBatchLeavesNoPartialFileAndResumes) {
    TempDir dir;
    fs::create_directories(dir / "in");
    WriteLayer(dir / "one.png", 5, 180, 150);
    // Many names for one picture: each is an input of its own.
    for (int k = 0; k < 400; ++k) fs::create_hard_link(dir / "one.png", dir / ("in/p" + std::to_string(k) + ".png"));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (dir / "out").c_str(), IN_MOVED_TO), 0);
        const int pid = StartTool({"batch", "--style", "glass", "--jobs", "2", "--out", dir / "out", dir / "in"});
        // Stopped once a few outputs are in place, while others are being written.
        alignas(inotify_event) char events[4096];
        int placed = 0;
        bool ended = false;  // the batch stopped by itself before three outputs were in place
        while (placed < 3 && !ended) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 200) == 0) {
                siginfo_t info{};  // left for WaitTool to collect (WNOWAIT)
                ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == pid;
                continue;
            }
            const ssize_t n = read(watch, events, sizeof events);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len && std::string(e->name).ends_with(".png")) ++placed;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        close(watch);
        kill(pid, signal);
        const int exit = WaitTool(pid);
        ASSERT_EQ(exit, 128 + signal) << "the batch finished before it was stopped";
        std::vector<std::string> outputs = Files(dir / "out");
        for (const std::string& f : Files(dir / "out/.tessary-batch")) outputs.push_back(f);
        for (const std::string& f : outputs) EXPECT_EQ(f.find(".tmp-"), std::string::npos) << f;
        const std::size_t done = Files(dir / "out").size();
        EXPECT_GE(done, 3u);
        EXPECT_LT(done, 400u);
        for (const std::string& f : Files(dir / "out")) ASSERT_TRUE(ReadPngRgba(dir / ("out/" + f)).has_value()) << f;

        const RunResult resumed = RunTool({"batch", "--style", "glass", "--jobs", "8", "--out", dir / "out", dir / "in"});
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        const std::array<int, 3> counts = Summary(resumed.err);
        EXPECT_EQ(counts[0] + counts[1], 400);
        // Those in place with their record are skipped (an output whose record
        // the signal cut off is drawn again).
        EXPECT_GE(counts[1], static_cast<int>(done) - 2);
        EXPECT_LE(counts[1], static_cast<int>(done));
        ASSERT_EQ(RunTool({"style", dir / "one.png", dir / "want.png", "--style", "glass"}).exitCode, 0);
        const std::string want = ReadFile(dir / "want.png");
        for (const std::string& f : Files(dir / "out")) EXPECT_TRUE(ReadFile(dir / ("out/" + f)) == want) << f;
        EXPECT_EQ(Files(dir / "out").size(), 400u);
    }
}

// The digest in the records is SHA-256: the standard's examples, and one
// fed in pieces that cross its 64-byte blocks.
TEST(ToolBatch, RecordDigestIsSha256) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, digest] : cases) {
        cli::Sha256 whole;
        whole.Add(text);
        EXPECT_EQ(whole.Hex(), digest) << text.size() << " bytes";
        cli::Sha256 pieces;
        for (std::size_t at = 0; at < text.size(); at += 37) pieces.Add(std::string_view(text).substr(at, 37));
        EXPECT_EQ(pieces.Hex(), digest) << text.size() << " bytes in pieces";
    }
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
