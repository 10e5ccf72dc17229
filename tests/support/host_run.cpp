/*
 * Runs the host command as a child process and collects its exit status and printed text.
 * RunHostCommand splits the argument string, writes the input to a scratch file and hands both to
 * Run, which has one form for Windows and one for other systems. Both forms quote the words so
 * that the child gets them back unchanged, and both leave the status at -1 when the child cannot
 * be started. On Windows the output passes through a second scratch file, elsewhere through a
 * pipe.
 */
#include "host_run.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>

#include <cstdio>
#endif

namespace host_test {

namespace {

// A scratch directory of this run, removed afterwards.
class Scratch {
public:
    Scratch() {
        std::random_device device;
        // A random number mixed with this object's address, to keep runs at the same time out of
        // each other's directory.
        const unsigned token = device() ^ static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this));
        path_ = std::filesystem::temp_directory_path() / ("sorrel_run_" + std::to_string(token));
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form reports a failed removal there instead of throwing out of a
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path File(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)

// One argument as the C run-time's command-line parser reads it back.
std::string Quoted(const std::string& word) {
    // An empty word must go on to be quoted, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they need doubling. One
    // backslash before a quote becomes 1 * 2 + 1 = 3 and then the quote; before a letter it stays
    // one.
    std::size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

HostRun Run(const std::vector<std::string>& words, const std::filesystem::path& in, const std::filesystem::path& out) {
    HostRun run;
    std::string program = words.front();
    for (char& c : program)
        if (c == '/') c = '\\';
    std::string line = Quoted(program);
    for (std::size_t i = 1; i < words.size(); ++i) line += " " + Quoted(words[i]);

    // The TRUE makes the two file handles inheritable; the child gets them only together with the
    // TRUE passed to CreateProcessA.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = CreateFileA(in.string().c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE output = CreateFileA(out.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return run;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    // The same handle as standard output, so both streams share one file position and do not
    // overwrite each other.
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(input);
    CloseHandle(output);
    if (!started) return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code))
        // An exception that ended the process (0xC0000005 and the like) is no exit.
        run.status = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.output = ReadAll(out);
    return run;
}

#else

// One argument for the shell, in single quotes.
std::string Quoted(const std::string& word) {
    // Within single quotes the shell takes everything literally except the quote itself, so that
    // one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

HostRun Run(const std::vector<std::string>& words, const std::filesystem::path& in, const std::filesystem::path&) {
    HostRun run;
    std::string command;
    for (const std::string& word : words) command += Quoted(word) + " ";
    // popen's pipe carries standard output alone, so standard error is joined to it here.
    command += "< " + Quoted(in.string()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    // Read to the end before pclose, since a child with more to print than the pipe holds would
    // otherwise wait for a reader.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) run.output.append(chunk, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

#endif

}  // namespace

// A line feed at the very end adds no empty line, but one in the middle does: "a\n\nb\n" gives
// "a", "" and "b". A last line without a line feed is kept.
std::vector<std::string> HostRun::Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitArguments(const std::string& args) {
    std::vector<std::string> words;
    std::string word;
    // inWord is separate from the text so that '' counts as an empty argument. Quotes may also sit
    // inside a word: a'b c'd gives the one word ab cd. An unclosed quote runs to the end of the
    // string.
    bool inWord = false, quoted = false;
    for (char c : args) {
        if (quoted) {
            if (c == '\'') quoted = false;
            else word += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

HostRun RunHostCommand(const std::string& args, const std::string& input) {
    // Lives until the return, after Run has read the output; only then is the directory removed.
    Scratch scratch;
    // The unnamed stream closes at the end of this statement, so the input is fully written before
    // the child opens it.
    std::ofstream(scratch.File("input.txt"), std::ios::binary) << input;
    std::vector<std::string> words{HostCommandPath()};
    for (std::string& word : SplitArguments(args)) words.push_back(std::move(word));
    return Run(words, scratch.File("input.txt"), scratch.File("output.txt"));
}

}  // namespace host_test
