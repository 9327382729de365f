// tessary: runs the library's effects and styles on picture files, many at
// once with batch, and renders a gallery of all of them. Errors are one
// line on stderr with a non-zero exit status.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "error.h"

int main(int argc, char** argv) {
    using namespace tessary::cli;
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << Usage();
        return 2;
    }
    const std::string& command = all[0];
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    try {
        if (command == "apply") {
            RunApply(rest);
        } else if (command == "style") {
            RunStyle(rest);
        } else if (command == "batch") {
            RunBatch(rest);
        } else if (command == "demo") {
            RunDemo(rest);
        } else if (command == "list") {
            RunList(rest);
        } else if (command == "help" || command == "--help" || command == "-h") {
            RunHelp(rest);
        } else if (command == "--version" || command == "version") {
            RunVersion(rest);
        } else {
            throw UsageError("unknown command '" + command + "'; commands are apply, style, batch, list, demo, help, --version");
        }
    } catch (const UsageError& e) {
        std::cerr << "tessary: error: " << e.what() << "\n";
        return 2;
    } catch (const RunError& e) {
        std::cerr << "tessary: error: " << e.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "tessary: error: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tessary: error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
