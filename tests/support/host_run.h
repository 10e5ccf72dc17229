// The sorrel_host command run as a child process, as an operator runs it:
// its arguments, a text on its standard input, and what it printed on
// standard output and error together.
#pragma once

#include <string>
#include <vector>

namespace host_test {

struct HostRun {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // standard output and error, in the order written
    // The output's lines, without their line feeds.
    std::vector<std::string> Lines() const;
};

// Runs the built sorrel_host with args: words separated by blanks, where a
// word in single quotes ('a b') is one argument. input is its standard input
// (empty: an empty file, so the host reads nothing from the terminal).
HostRun RunHostCommand(const std::string& args, const std::string& input = {});

// The words of args as RunHostCommand splits them.
std::vector<std::string> SplitArguments(const std::string& args);

}  // namespace host_test
