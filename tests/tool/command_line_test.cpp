// The command line's conventions: --name=value as well as --name value, and
// - for standard input and output.
#include <gtest/gtest.h>

#ifdef TESSARY_CLI_PATH

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tool_process.h"

namespace tessary::tooltest {
namespace {

// One stroke command runs twice, with spaced options and with joined ones, and the two files must
// match byte for byte, so a size or colour misread in one spelling shows up as a difference.
TEST(ToolCommandLine, OptionsTakeTheirValueAfterAnEqualsSign) {
    TempDir dir;
    std::vector<uint8_t> rgba, grey;
    for (int k = 0; k < 9 * 7; ++k) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(k * 3), 90, 200, 255});
        // k % 9 is the column and k / 9 the row, so the mask is white in columns 3 to 8 of rows 2
        // to 6. The first white pixel is k = 21: column 3, row 2.
        grey.push_back(static_cast<uint8_t>(k % 9 > 2 && k / 9 > 1 ? 255 : 0));
    }
    WritePng8(dir / "in.png", 9, 7, 4, rgba);
    WritePng8(dir / "mask.png", 9, 7, 1, grey);
    const RunResult spaced = RunTool({"apply", dir / "in.png", dir / "spaced.png", "stroke", "--size", "2",
                                      "--color", "#102030", "--angle-free", "x"});
    EXPECT_EQ(spaced.exitCode, 2);  // an unknown option is refused in either spelling
    const RunResult unknown = RunTool({"apply", dir / "in.png", dir / "spaced.png", "stroke", "--angle-free=x"});
    EXPECT_EQ(unknown.exitCode, 2);
    // The closing quote right after the name checks that the message gives the option without its
    // value.
    EXPECT_NE(unknown.err.find("unknown option '--angle-free'"), std::string::npos) << unknown.err;

    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "spaced.png", "stroke", "--size", "2", "--color", "#102030",
                       "--position", "inside", "--mask", dir / "mask.png", "--max-pixels", "100", "--background",
                       "#000000"})
                  .exitCode,
              0);
    const RunResult joined = RunTool({"apply", dir / "in.png", dir / "joined.png", "stroke", "--size=2",
                                      "--color=#102030", "--position=inside", "--mask=" + (dir / "mask.png"),
                                      "--max-pixels=100", "--background=#000000"});
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(ReadFile(dir / "joined.png"), ReadFile(dir / "spaced.png"));
    // The value itself starts with a dash: -30 has to be taken as the angle in both spellings, not
    // as another option.
    const RunResult negative = RunTool({"apply", dir / "in.png", dir / "angle.png", "gloss", "--angle=-30"});
    EXPECT_EQ(negative.exitCode, 0) << negative.err;
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "angle2.png", "gloss", "--angle", "-30"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "angle.png"), ReadFile(dir / "angle2.png"));
}

TEST(ToolCommandLine, DashIsStandardInputAndOutput) {
    TempDir dir;
    std::vector<uint8_t> rgba;
    for (int k = 0; k < 8 * 6; ++k) rgba.insert(rgba.end(), {40, static_cast<uint8_t>(k * 5), 90, static_cast<uint8_t>(k * 5)});
    WritePng8(dir / "in.png", 8, 6, 4, rgba);
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "want.png", "drop-shadow", "--distance", "2"}).exitCode, 0);
    // An effect at opacity 0 leaves the pixels alone, so this run just converts: in.webp holds the
    // same picture as in.png, and both can be held to the one want.png.
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "in.webp", "color-fill", "--opacity", "0"}).exitCode, 0);

    // PNG on standard output, from a picture on standard input in any format.
    for (const char* in : {"in.png", "in.webp"}) {
        SCOPED_TRACE(in);
        const RunResult piped = RunTool({"apply", "-", "-", "drop-shadow", "--distance", "2"}, dir / in);
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        // Standard output must hold the PNG and nothing else: a line of text mixed in would break
        // the equality.
        EXPECT_EQ(piped.out, ReadFile(dir / "want.png"));
    }
    // The mask from standard input; messages name it.
    const RunResult mask = RunTool({"apply", dir / "in.png", dir / "masked.png", "color-fill", "--mask", "-"},
                                   dir / "want.png");
    EXPECT_EQ(mask.exitCode, 0) << mask.err;
    WriteFile(dir / "text.txt", "not a picture");
    const RunResult bad = RunTool({"apply", "-", dir / "out.png", "color-fill"}, dir / "text.txt");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "tessary: error: standard input is not a picture the tool reads (PNG, JPEG, WebP or TIFF)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

// -- ends the options: a file whose name starts with a dash can be named.
TEST(ToolCommandLine, DoubleDashEndsTheOptions) {
    TempDir dir;
    WritePng8(dir / "-in.png", 4, 3, 4, std::vector<uint8_t>(4 * 3 * 4, 120));
    // A name starts with a dash only when it is given relative to its folder, so the runs need the
    // test folder as the current one. That setting belongs to the whole process, and is put back
    // before the checks and before later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const RunResult dashed = RunTool({"apply", "--size=1", "--", "-in.png", "-out.png", "stroke"});
    const RunResult refused = RunTool({"apply", "-in.png", "out.png", "stroke"});
    std::filesystem::current_path(before);
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_TRUE(ReadPngRgba(dir / "-out.png").has_value());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("unknown option '-in.png'"), std::string::npos) << refused.err;
}

// A picture is not written to a terminal.
TEST(ToolCommandLine, StandardOutputThatIsATerminalIsRefused) {
    TempDir dir;
    WritePng8(dir / "in.png", 4, 3, 4, std::vector<uint8_t>(4 * 3 * 4, 120));
    int master = -1, terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no terminal to be had";
    std::string program = TESSARY_CLI_PATH, apply = "apply", in = dir / "in.png", out = "-", effect = "stroke";
    // execv takes pointers to writable characters, ended by a null one. The strings above own the
    // characters and are built before the fork, so the child has nothing to allocate.
    char* argv[] = {program.data(), apply.data(), in.data(), out.data(), effect.data(), nullptr};
    const std::string errPath = dir / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(terminal, 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execv(argv[0], argv);
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and 127 cannot pass for the expected 1.
        _exit(127);
    }
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(master);
    // WEXITSTATUS means something only once WIFEXITED holds; a tool killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(ReadFile(errPath), "tessary: error: standard output is a terminal; redirect it to a file or a pipe, "
                                 "or name OUT\n");
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
