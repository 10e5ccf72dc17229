// The engine console: a command buffer, the tokeniser, commands and console
// variables. Module cvars are the module's own records, kept and rewritten
// in place; engine cvars are records the console owns.
//
// Tokenising: '"' groups (the quotes are stripped from argv), "//" starts a
// comment, ';' and a newline end a command outside quotes; any byte whose
// signed value is <= 32 is white space.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/edict.h"

namespace host {

class Files;
class Log;

// The argument state of the command being run (argv, raw args).
struct Tokens {
    std::vector<std::string> argv;
    std::string args;  // raw text after argv[0], quotes kept, leading blanks as given
    bool unbalancedQuotes = false;
};

// Splits one command line (no ';' or newline handling) into tokens.
Tokens Tokenize(const std::string& line);
// Splits buffer text into command lines at ';' and newlines outside quotes,
// with "//" comments removed.
std::vector<std::string> SplitCommands(const std::string& text);

class Console {
public:
    using Handler = std::function<void()>;  // reads Argc/Argv/Args

    Console(Files& files, Log& log);
    ~Console();

    // Commands. An engine command of the same name wins over a module one.
    void AddCommand(const std::string& name, Handler handler);
    bool HasCommand(const std::string& name) const;

    // The command buffer.
    void Append(const std::string& text);  // ServerCommand
    void Execute();                        // ServerExecute and the start of every frame
    // Runs text at once (a console line or a script), command by command.
    void Run(const std::string& text);
    // Runs a file of the game directory ("exec"); false when missing (noted on the console).
    bool Exec(const std::string& name);
    // Commands left in the buffer after a "wait": the frame loop asks for them.
    int PendingWaitFrames() const { return waitFrames_; }
    void ConsumeWaitFrame();

    // The tokens of the command being run.
    int Argc() const;
    const char* Argv(int index) const;  // "" past the end
    const char* Args() const;
    // Sets the tokens directly (ClientCommand runs the module with them).
    void SetTokens(const Tokens& tokens);

    // Console variables.
    cvar_record_s* AddEngineCvar(const std::string& name, const std::string& value, int flags = 0);
    void RegisterModuleCvar(cvar_record_s* cvar);  // the module keeps the record
    cvar_record_s* Find(const std::string& name) const;
    void Set(const std::string& name, const std::string& value);  // unknown names are created as engine cvars
    void SetFloat(const std::string& name, float value);           // "%g"-like text, "1" not "1.000000"
    void SetDirect(cvar_record_s* cvar, const std::string& value);
    float GetFloat(const std::string& name) const;         // 0 for unknown
    const char* GetString(const std::string& name) const;  // "" for unknown
    std::vector<cvar_record_s*> AllCvars() const;
    // Called after every change of a cvar (the host mirrors deathmatch etc.).
    std::function<void(cvar_record_s*)> onCvarChanged;

private:
    void RunOne(const std::string& line);
    struct Owned;
    Files& files_;
    Log& log_;
    std::map<std::string, Handler> commands_;
    std::map<std::string, cvar_record_s*> cvars_;  // by lower-case name
    std::vector<std::unique_ptr<Owned>> owned_;
    std::string buffer_;
    std::vector<Tokens> stack_;  // nested runs (exec inside a command) keep their tokens
    int waitFrames_ = 0;
    int execDepth_ = 0;
};

}  // namespace host
