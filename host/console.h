// The engine console: a command buffer, the tokeniser, commands and console
// variables. Module cvars are the module's own records, kept and rewritten
// in place; engine cvars are records the console owns.
//
// Tokenising: '"' groups (the quotes are stripped from argv; "" is an empty
// argument), "//" outside quotes starts a comment that runs to the end of
// the line (the raw args stop there too), ';' outside quotes and every
// newline end a command; any byte whose signed value is <= 32 is white
// space, so bytes 0x80-0xFF split tokens too. A '"' inside a word ends the word and opens a quoted token.
// An unbalanced quote runs to the end of its line: the command still runs
// with what it has, and the console prints a note. A newline always ends
// a command, so one bad line of a script never swallows the next. "//"
// is a comment only where a token could start (line start or after a
// blank), so an unquoted "http://host" stays one word.
//
// The frame loop: at every frame start, ConsumeWaitFrame() then Execute().
// "wait N" stops the buffer (and the rest of a script being run) for N
// frames; what was left of a script goes back to the front of the buffer.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/edict.h"

namespace host {

class Files;
class Log;
class Messages;
class Random;

// The argument state of the command being run (argv, raw args).
struct Tokens {
    std::vector<std::string> argv;
    // Raw text from the first argument on: quotes kept, blanks inside
    // them as given; the blanks after argv[0] and at the end left out.
    std::string args;
    bool unbalancedQuotes = false;
};

// Splits one command line (no ';' or newline handling) into tokens.
Tokens Tokenize(const std::string& line);
// Splits buffer text into command lines at ';' and newlines outside quotes,
// with "//" comments removed; lines holding only blanks are left out.
std::vector<std::string> SplitCommands(const std::string& text);

class Console {
public:
    using Handler = std::function<void()>;  // reads Argc/Argv/Args

    Console(Files& files, Log& log);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Commands, by case-insensitive name. An engine command of the same name
    // wins over a module one: a module command never replaces an engine
    // command, an engine command replaces a module one.
    void AddCommand(const std::string& name, Handler handler, bool fromModule = false);
    bool HasCommand(const std::string& name) const;

    // The command buffer.
    void Append(const std::string& text);  // ServerCommand
    void Execute();                        // ServerExecute and the start of every frame
    // Runs text at once (a console line or a script), command by command,
    // even while a wait holds the buffer. Re-entrant: a command may run
    // more commands (exec).
    void Run(const std::string& text);
    // Runs a file of the game directory ("exec"); false when missing,
    // refused or nested too deeply (each noted on the console).
    bool Exec(const std::string& name);
    static constexpr int kMaxExecDepth = 32;
    // What one exec chain may queue in all: every script it runs costs one
    // plus its command count. A chain is an exec from outside any script and
    // everything it runs, also after its waits, until the buffer is empty
    // again; past the cap every exec of the chain is refused (said once).
    static constexpr int kMaxExecChainWork = 16384;
    // Commands left in the buffer after a "wait": the frame loop asks for them.
    int PendingWaitFrames() const { return waitFrames_; }
    void ConsumeWaitFrame();
    // "wait": holds the buffer for this many frames (at least 1).
    void Wait(int frames);
    // Drops every buffered command and any wait, as at start-up.
    void ClearBuffer();
    // What one Execute runs at most; the rest waits for the next call, so a
    // command that queues itself cannot hang a frame.
    static constexpr int kMaxCommandsPerExecute = 4096;

    // The tokens of the command being run (the innermost one).
    int Argc() const;
    const char* Argv(int index) const;  // "" past the end
    const char* Args() const;
    // Sets the tokens directly (ClientCommand runs the module with them).
    // Inside a command it replaces that command's tokens until it returns.
    void SetTokens(const Tokens& tokens);

    // Console variables, by case-insensitive name.
    cvar_record_s* AddEngineCvar(const std::string& name, const std::string& value, int flags = 0);
    // The module keeps the record; a name already taken is refused with a note.
    void RegisterModuleCvar(cvar_record_s* cvar);
    cvar_record_s* Find(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);  // unknown names are created as engine cvars
    // The value exactly; the text "%.6g"-like ("1", "0.5", "-0.707107"),
    // whole numbers in full ("1234567").
    void SetFloat(const std::string& name, float value);
    void SetDirect(cvar_record_s* cvar, const std::string& value);
    float GetFloat(const std::string& name) const;         // 0 for unknown
    const char* GetString(const std::string& name) const;  // "" for unknown
    std::vector<cvar_record_s*> AllCvars() const;          // by name
    // Called after every change of a cvar (the host mirrors deathmatch etc.).
    std::function<void(cvar_record_s*)> onCvarChanged;

    Files& GameFiles() const { return files_; }

private:
    void RunOne(const std::string& line);
    const Tokens& Current() const;
    void Defer(const std::vector<std::string>& lines, std::size_t from);
    void Store(cvar_record_s* cvar, const std::string& text, float value);
    const char* Intern(const std::string& text);
    struct Owned;
    struct Command {
        Handler handler;
        bool fromModule = false;
    };
    Files& files_;
    Log& log_;
    std::map<std::string, Command> commands_;      // by lower-case name
    std::map<std::string, cvar_record_s*> cvars_;  // by lower-case name
    std::vector<std::unique_ptr<Owned>> owned_;
    // Every cvar text ever set: a pointer handed out never dangles.
    std::unordered_set<std::string> texts_;
    cvar_record_s* cvarChain_ = nullptr;
    std::string buffer_;
    std::deque<Tokens> stack_;  // nested runs keep their tokens (a deque keeps their addresses)
    Tokens base_;               // tokens set outside any command
    int waitFrames_ = 0;
    unsigned waitSerial_ = 0;       // counts waits, so each Run sees one that happened inside it
    std::size_t unwindPos_ = 0;     // where deferred script text goes back into the buffer
    int execDepth_ = 0;
    bool execOverflow_ = false;  // past the depth cap: refuse every exec until the outermost returns
    int chainWork_ = 0;          // what the running exec chain has queued
    bool chainDeferred_ = false;  // script text of the chain waits in the buffer
    bool chainCapped_ = false;    // the chain reached its cap (said once)
};

// Every engine cvar with its default; "maxplayers" from the command line.
void RegisterEngineCvars(Console& console, int maxPlayers);
// The engine commands that need no level: exec, echo, wait, msglog, random,
// log, cvarlist.
void RegisterServiceCommands(Console& console, Log& log, Messages& messages, Random& random);

}  // namespace host
