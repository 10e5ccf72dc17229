// sorrel_host: the test host as a command.
//
//   sorrel_host [options] [+command args ...]
//
// Order of work: load the module; the + commands in order; the -script
// lines; standard input (when it is not a terminal); then -frames or
// -seconds of game time. Without either, the host stops after its input,
// unless -realtime keeps it running until "quit".
//
// Exit status: 0 clean; 1 bad command line; 2 module not loaded or bound;
// 3 a map or a saved game failed to load; 4 the module broke an engine invariant (engine
// errors were recorded); 5 a fatal engine error ended the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "runtime.h"
#include "server.h"
#include "system.h"

namespace {

struct CommandLine {
    host::Options options;
    long frames = -1;
    double seconds = -1.0;
    bool realtime = false;
    int bots = 0;
    std::string script;
    std::vector<std::string> commands;  // "+name args" joined as lines
};

// The edict limit -num_edicts may set (900 without it).
constexpr long kFewestEdicts = 64;
constexpr long kMostEdicts = 8192;

void Usage() {
    std::fprintf(stderr,
                 "usage: sorrel_host [-game DIR] [-module PATH] [-maxplayers N] [-seed N] [-fps N]\n"
                 "                   [-frames N | -seconds S] [-realtime] [-bots N] [-script FILE] [-quiet]\n"
                 "                   [-num_edicts N] [-clock SECONDS]\n"
                 "                   [+command args ...]\n");
}

bool ReadLong(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = value;
    return true;
}

// The options, so that a "+command" argument starting with '-' (a negative
// number) is told apart from the next option.
constexpr const char* kOptions[] = {"-game", "-module", "-maxplayers", "-seed",   "-fps",   "-frames",
                                    "-seconds", "-realtime", "-bots",  "-script", "-quiet", "-num_edicts",
                                    "-clock"};

bool IsOption(const char* word) {
    for (const char* option : kOptions)
        if (std::strcmp(word, option) == 0) return true;
    return false;
}

bool Parse(int argc, char** argv, CommandLine& line) {
    line.options.quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg[0] == '+') {
            std::string command = arg.substr(1);
            while (i + 1 < argc && argv[i + 1][0] != '+' && !IsOption(argv[i + 1])) {
                // Arguments keep their grouping: quote any with blanks.
                const std::string next = argv[++i];
                command += next.find_first_of(" \t;") != std::string::npos ? " \"" + next + "\"" : " " + next;
            }
            line.commands.push_back(command);
            continue;
        }
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sorrel_host: %s needs a value\n", arg.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long number = 0;
        if (arg == "-quiet") {
            line.options.quiet = true;
        } else if (arg == "-realtime") {
            line.realtime = true;
        } else if (arg == "-game") {
            if (!value(v)) return false;
            line.options.gameDir = v;
        } else if (arg == "-module") {
            if (!value(v)) return false;
            line.options.modulePath = v;
        } else if (arg == "-script") {
            if (!value(v)) return false;
            line.script = v;
        } else if (arg == "-maxplayers" || arg == "-seed" || arg == "-fps" || arg == "-frames" || arg == "-bots" ||
                   arg == "-num_edicts") {
            if (!value(v)) return false;
            const long high = arg == "-maxplayers" ? 32 : arg == "-fps" ? 1000 : arg == "-num_edicts" ? kMostEdicts
                                                                                                     : 2147483647L;
            const long low = arg == "-maxplayers" || arg == "-fps" ? 1 : arg == "-num_edicts" ? kFewestEdicts : 0;
            if (!ReadLong(v, low, high, number)) {
                std::fprintf(stderr, "sorrel_host: bad number for %s: %s\n", arg.c_str(), v);
                return false;
            }
            if (arg == "-maxplayers") line.options.maxPlayers = static_cast<int>(number);
            else if (arg == "-seed") line.options.seed = static_cast<std::uint32_t>(number);
            else if (arg == "-fps") line.options.fps = static_cast<int>(number);
            else if (arg == "-frames") line.frames = number;
            else if (arg == "-num_edicts") line.options.maxEntities = static_cast<int>(number);
            else line.bots = static_cast<int>(number);
        } else if (arg == "-clock") {
            // The wall clock stands at this many seconds since 1970 (universal time).
            if (!value(v)) return false;
            if (!ReadLong(v, 1, 2147483647L, number)) {
                std::fprintf(stderr, "sorrel_host: bad number for -clock: %s\n", v);
                return false;
            }
            line.options.wallClock = number;
        } else if (arg == "-seconds") {
            if (!value(v)) return false;
            char* end = nullptr;
            line.seconds = std::strtod(v, &end);
            if (*end || !(line.seconds >= 0.0) || line.seconds > 1e7) {
                std::fprintf(stderr, "sorrel_host: bad number for -seconds: %s\n", v);
                return false;
            }
        } else {
            std::fprintf(stderr, "sorrel_host: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

class Driver {
public:
    Driver(host::Server& server, bool realtime) : server_(server), realtime_(realtime) {}

    // Runs one console line; "wait" in it runs frames before the next line.
    void Line(const std::string& text) {
        if (Done()) return;
        server_.Command(text);
        while (!Done() && server_.Con().PendingWaitFrames() > 0) Frame();
    }

    void Frame() {
        if (realtime_) {
            const auto step = std::chrono::duration<double>(static_cast<double>(server_.Internals().FrameTime()));
            next_ = next_.time_since_epoch().count() == 0 ? std::chrono::steady_clock::now() : next_;
            std::this_thread::sleep_until(next_);
            next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
        }
        server_.RunFrames(1);
    }

    bool Done() const { return server_.QuitRequested(); }

private:
    host::Server& server_;
    bool realtime_;
    std::chrono::steady_clock::time_point next_{};
};

}  // namespace

int main(int argc, char** argv) {
    host::system::UseBinaryStandardStreams();
    CommandLine line;
    if (!Parse(argc, argv, line)) {
        Usage();
        return 1;
    }
    host::Server server(line.options);
    std::string error;
    if (!server.Load(&error)) return 2;

    Driver driver(server, line.realtime);
    bool botsNoted = false;
    // -bots N: N bots join once the first map runs.
    auto noteBots = [&] {
        if (line.bots > 0 && !botsNoted && server.LevelActive()) {
            botsNoted = true;
            for (int i = 1; i <= line.bots; ++i) server.AddClient("bot" + std::to_string(i), {}, true);
        }
    };

    for (const std::string& command : line.commands) {
        driver.Line(command);
        noteBots();
    }
    if (!line.script.empty()) {
        std::ifstream file(line.script);
        if (!file) {
            std::fprintf(stderr, "sorrel_host: cannot read script %s\n", line.script.c_str());
            return 1;
        }
        for (std::string text; !driver.Done() && std::getline(file, text);) {
            driver.Line(text);
            noteBots();
        }
    }
    if (!host::system::StandardInputIsTerminal()) {
        for (std::string text; !driver.Done() && std::getline(std::cin, text);) {
            driver.Line(text);
            noteBots();
        }
    }

    long frames = line.frames;
    if (frames < 0 && line.seconds >= 0.0)
        frames = static_cast<long>(line.seconds / static_cast<double>(server.Internals().FrameTime()) + 0.5);
    const bool timed = frames >= 0;
    if (timed) {
        for (long i = 0; i < frames && !driver.Done(); ++i) {
            driver.Frame();
            noteBots();
        }
    } else if (line.realtime) {
        while (!driver.Done()) driver.Frame();
    }

    // The score board: one line per client (name, user id, frags, deaths).
    if (timed)
        for (const std::string& score : server.Scoreboard()) server.Logs().Print(score);

    if (server.MapFailed() || server.Internals().LoadFailed()) return 3;
    // Counted whole, even when a long run's record forgot the oldest.
    const std::size_t errors = server.Logs().EngineErrorCount();
    if (errors > 0) {
        std::fprintf(stderr, "sorrel_host: %zu engine error(s); the first: %s\n", errors,
                     server.Logs().FirstEngineError().c_str());
        return 4;
    }
    return 0;
}
