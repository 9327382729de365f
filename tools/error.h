// Failures of the command line: one line for stderr and the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace tessary::cli {

// A command the tool cannot understand: unknown effect or option, a value of
// the wrong type. Exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command that was understood but failed: unreadable input, unwritable
// output, a library status other than 0. Exit status 1.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tessary::cli
