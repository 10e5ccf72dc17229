// Engine console commands that need no level.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console.h"
#include "files.h"
#include "log.h"
#include "messages.h"
#include "random.h"

namespace host {

namespace {

constexpr const char* kLogFile = "logs/server.log";

// "on" / "off" (or 1 / 0); anything else is refused.
bool ParseSwitch(const char* text, bool& on) {
    // The match is exact and case-sensitive, so "On" is refused. The output is written only when
    // the result is true.
    const std::string word = text;
    if (word == "on" || word == "1") {
        on = true;
        return true;
    }
    if (word == "off" || word == "0") {
        on = false;
        return true;
    }
    return false;
}

}  // namespace

// The handlers capture these objects by reference, so all four must outlive the registered
// commands.
void RegisterServiceCommands(Console& console, Log& log, Messages& messages, Random& random) {
    console.AddCommand("exec", [&console, &log] {
        if (console.Argc() < 2) {
            log.Print("exec <filename>: runs a script of the game directory\n");
            return;
        }
        console.Exec(console.Argv(1));
    });

    console.AddCommand("echo", [&console, &log] {
        std::string text;
        // Arguments are joined again with single spaces, whatever stood between them. With no
        // arguments this prints an empty line.
        for (int i = 1; i < console.Argc(); ++i) {
            if (i > 1) text += ' ';
            text += console.Argv(i);
        }
        log.Print(text + "\n");
    });

    console.AddCommand("wait", [&console] {
        // Without an argument the wait is one frame. Text that is not a number becomes 0 through
        // atoi and is passed on like that.
        const int frames = console.Argc() > 1 ? std::atoi(console.Argv(1)) : 1;
        console.Wait(frames);
    });

    console.AddCommand("msglog", [&console, &log, &messages] {
        bool on = false;
        // A missing or unknown word changes nothing and prints the current state, so a bare
        // "msglog" serves as a query.
        if (console.Argc() < 2 || !ParseSwitch(console.Argv(1), on)) {
            log.Print(std::string("msglog on|off (now ") + (messages.echo ? "on" : "off") + ")\n");
            return;
        }
        messages.echo = on;
    });

    console.AddCommand("random", [&console, &log, &random] {
        if (console.Argc() < 2) {
            log.Print("random V...: the next random numbers answer these values\n");
            return;
        }
        // Each value stands alone: "random 1 x 2.5" queues 1 and 2.5 in that order and reports x.
        for (int i = 1; i < console.Argc(); ++i) {
            const char* text = console.Argv(i);
            char* end = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so a stale
            // ERANGE would reject a good number.
            errno = 0;
            const double value = std::strtod(text, &end);
            // Three refusals: nothing was parsed ("x"), something follows the number ("3x"), or
            // the value is out of range ("1e999").
            if (end == text || *end != '\0' || errno == ERANGE) {
                log.Print(std::string("random: \"") + text + "\" is not a number; skipped\n");
                continue;
            }
            random.Queue(value);
        }
    });

    console.AddCommand("log", [&console, &log] {
        bool on = false;
        if (console.Argc() < 2 || !ParseSwitch(console.Argv(1), on)) {
            log.Print(std::string("log on|off (now ") + (log.Logging() ? "on" : "off") + ")\n");
            return;
        }
        if (on) {
            const std::string& dir = console.GameFiles().GameDir();
            // With no game directory the path is relative to the working directory. The message
            // below names the short path in both cases.
            log.SetLogFile(dir.empty() ? kLogFile : dir + "/" + kLogFile);
            log.Print(std::string("Server logging data to file ") + kLogFile + "\n");
        } else if (log.Logging()) {
            log.Print("Server logging off\n");
        }
        // Switched last, so "Server logging off" is printed while logging is still on. A repeated
        // "log off" prints nothing.
        log.SetLogging(on);
    });

    console.AddCommand("cvarlist", [&console, &log] {
        const auto all = console.AllCvars();
        for (const cvar_record_s* cvar : all)
            log.Print("\"" + std::string(cvar->name) + "\" is \"" + cvar->string + "\"\n");
        // Large enough: 11 characters for the longest 32-bit int, 19 for the text and a terminator
        // make 31.
        char count[48];
        std::snprintf(count, sizeof count, "%d console variables\n", static_cast<int>(all.size()));
        log.Print(count);
    });
}

}  // namespace host
