// The console: tokeniser, command buffer, commands and cvars.
#include "console.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "files.h"
#include "geometry.h"
#include "log.h"

namespace host {

namespace {

// The engine's rule: every byte whose signed value is <= 32 separates tokens.
bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

// The i == lineStart test comes first, so text[i - 1] is never read at index 0. It also makes
// "a;//b" a comment, because ScanCommand passes the position after the ';' as lineStart.
bool CommentAt(const std::string& text, std::size_t i, std::size_t lineStart) {
    return i + 1 < text.size() && text[i] == '/' && text[i + 1] == '/' && (i == lineStart || IsBlank(text[i - 1]));
}

// Scans one command from pos into out (comment left out); answers the
// position after its separator.
std::size_t ScanCommand(const std::string& text, std::size_t pos, std::string& out) {
    const std::size_t start = pos;
    bool quoted = false;
    while (pos < text.size()) {
        const char c = text[pos];
        // Tested before the quote state, so an open quote cannot carry a command past its line. A
        // ';' counts only outside quotes.
        if (c == '\n') return pos + 1;
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ';') return pos + 1;
            if (CommentAt(text, pos, start)) {
                // The newline ends the command along with its comment; out keeps what stood before
                // the "//". Each return lies beyond the pos passed in while text remains, which is
                // what lets the callers' loops end.
                const std::size_t newline = text.find('\n', pos);
                return newline == std::string::npos ? text.size() : newline + 1;
            }
        }
        out += c;
        ++pos;
    }
    return pos;
}

bool AllBlank(const std::string& line) { return std::all_of(line.begin(), line.end(), IsBlank); }

std::string Lower(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // and bytes from 0x80 up may be negative as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Cvar text to number: garbage reads 0, and so do values a float cannot hold.
float ParseValue(const std::string& text) {
    // strtod reads a leading number and ignores the rest, so "12abc" gives 12. "1e400" overflows
    // to infinity and reads 0, while "1e39" is finite as a double and is clamped to FLT_MAX.
    const double d = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(d)) return 0.f;
    return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

std::string Cut(const std::string& text, std::size_t length) {
    return text.size() <= length ? text : text.substr(0, length) + "...";
}

}  // namespace

Tokens Tokenize(const std::string& line) {
    Tokens tokens;
    const std::size_t n = line.size();
    std::size_t i = 0;
    // Both ends start at n, so a command without arguments leaves args empty, even when a comment
    // has moved argsEnd down.
    std::size_t argsStart = n;
    std::size_t argsEnd = n;
    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        if (CommentAt(line, i, 0)) {
            argsEnd = i;
            break;
        }
        // With one token stored, the token about to be read is the first argument. For "echo  hi
        // // x" args starts at 6 and the comment at 9, giving "hi " before the trailing blank is
        // trimmed.
        if (tokens.argv.size() == 1) argsStart = i;
        std::string token;
        // A quoted token ends at its closing quote even with no blank after it, so a"b c"d becomes
        // three tokens: a, b c and d.
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                token = line.substr(i + 1);
                tokens.unbalancedQuotes = true;
                i = n;
            } else {
                token = line.substr(i + 1, close - i - 1);
                i = close + 1;
            }
        } else {
            while (i < n && !IsBlank(line[i]) && line[i] != '"') token += line[i++];
        }
        tokens.argv.push_back(std::move(token));
    }
    if (argsStart < argsEnd) {
        tokens.args = line.substr(argsStart, argsEnd - argsStart);
        // A script's CR and trailing blanks are not part of what was said.
        while (!tokens.args.empty() && static_cast<unsigned char>(tokens.args.back()) <= 32) tokens.args.pop_back();
    }
    return tokens;
}

std::vector<std::string> SplitCommands(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string line;
        pos = ScanCommand(text, pos, line);
        if (!AllBlank(line)) lines.push_back(std::move(line));
    }
    return lines;
}

struct Console::Owned {
    std::string name;
    cvar_record_s record{};
};

Console::Console(Files& files, Log& log) : files_(files), log_(log) {}
// Defined here because destroying owned_ needs the complete type Owned, which the header only
// declares.
Console::~Console() = default;

void Console::AddCommand(const std::string& name, Handler handler, bool fromModule) {
    if (name.empty() || !handler) return;
    const std::string key = Lower(name);
    auto found = commands_.find(key);
    if (fromModule) {
        if (found != commands_.end()) {
            log_.Print("Command \"" + Cut(name, 64) + "\" is already defined; the module's is not added\n");
            return;
        }
        // RunOne looks for commands before variables, so a module command of this name would make
        // the variable unreachable from the console.
        if (cvars_.count(key) != 0) {
            log_.Print("Command \"" + Cut(name, 64) + "\" is already a variable; the module's is not added\n");
            return;
        }
    }
    commands_[key] = Command{std::move(handler), fromModule};
}

bool Console::HasCommand(const std::string& name) const { return commands_.count(Lower(name)) != 0; }

void Console::Append(const std::string& text) { buffer_ += text; }

void Console::Execute() {
    int count = 0;
    while (!buffer_.empty() && waitFrames_ == 0) {
        // The limit is tested before the next command is taken out, so that command stays in the
        // buffer for the following call.
        if (count++ >= kMaxCommandsPerExecute) {
            log_.Print("Command buffer: too many commands at once; the rest runs next frame\n");
            return;
        }
        std::string line;
        const std::size_t next = ScanCommand(buffer_, 0, line);
        // Erased before it runs: the handler may append to the buffer or put script text back at
        // its front, and must find only what follows its own command there.
        buffer_.erase(0, next);
        RunOne(line);
    }
    // Nothing of a waiting script is left: the next exec starts a new chain.
    if (buffer_.empty()) chainDeferred_ = false;
}

void Console::Run(const std::string& text) {
    const std::vector<std::string> lines = SplitCommands(text);
    // Compares a count rather than waitFrames_, so a wait that was already pending does not stop
    // this text. A wait inside a nested Run changes the count too, so each enclosing Run also
    // defers its remaining lines.
    const unsigned serial = waitSerial_;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (waitSerial_ != serial) {
            Defer(lines, i);
            return;
        }
        RunOne(lines[i]);
    }
}

// The rest of a script after a "wait" goes back into the buffer, inner
// scripts before the outer ones that ran them.
void Console::Defer(const std::vector<std::string>& lines, std::size_t from) {
    std::string rest;
    // Splitting removed the separators, so each line gets a newline back to stay a separate
    // command.
    for (std::size_t i = from; i < lines.size(); ++i) rest += lines[i] + "\n";
    // Each unwinding Run inserts after the text of the one inside it. If the inner script has "b"
    // left and the outer "c", "b\n" goes in at 0, unwindPos_ becomes 2, and "c\n" follows it,
    // ahead of older buffered text.
    const std::size_t at = std::min(unwindPos_, buffer_.size());
    buffer_.insert(at, rest);
    // Keeps the chain's work count alive across the wait; otherwise a script that waits and then
    // runs itself again would start from zero each time.
    if (execDepth_ > 0) chainDeferred_ = true;
    unwindPos_ = at + rest.size();
}

void Console::Wait(int frames) {
    // A shorter wait never cuts a longer one short, and zero or negative counts become 1.
    waitFrames_ = std::max(waitFrames_, std::max(frames, 1));
    ++waitSerial_;
    // The first script text deferred after this wait must go to the very front of the buffer.
    unwindPos_ = 0;
}

void Console::ClearBuffer() {
    buffer_.clear();
    waitFrames_ = 0;
    unwindPos_ = 0;
    chainDeferred_ = false;
}

void Console::ConsumeWaitFrame() {
    if (waitFrames_ > 0) --waitFrames_;
}

void Console::RunOne(const std::string& line) {
    Tokens tokens = Tokenize(line);
    if (tokens.argv.empty()) return;
    if (tokens.unbalancedQuotes)
        log_.Print("Unbalanced quotes in \"" + Cut(line, 120) + "\"; the quote runs to the end of the line\n");
    // Pushed before the handler runs, because Argc, Argv and Args read the top of the stack.
    // Commands run from inside the handler push and pop their own entries, leaving this one in
    // place.
    stack_.push_back(std::move(tokens));
    const Tokens& current = stack_.back();
    const std::string key = Lower(current.argv[0]);
    auto command = commands_.find(key);
    if (command != commands_.end()) {
        const Handler handler = command->second.handler;  // the handler may replace its own entry
        handler();
    } else if (cvar_record_s* cvar = Find(key)) {
        // A name alone prints the value. With arguments only the first is stored, so "x 1 2" sets
        // x to "1".
        if (current.argv.size() == 1)
            log_.Print("\"" + std::string(cvar->name) + "\" is \"" + cvar->string + "\"\n");
        else
            SetDirect(cvar, current.argv[1]);
    } else {
        log_.Print("Unknown command \"" + Cut(current.argv[0], 64) + "\"\n");
    }
    stack_.pop_back();
}

bool Console::Exec(const std::string& name) {
    if (!Files::IsSafeName(name.c_str())) {
        log_.Print("exec: refused \"" + Cut(name, 64) + "\": scripts come from the game directory only\n");
        return false;
    }
    // Once the depth cap is hit, execs are refused until the outermost one returns. Without this
    // flag, a script that runs itself twice would branch again at each level as the calls unwind,
    // up to about 2^32 runs.
    if (execOverflow_ || execDepth_ >= kMaxExecDepth) {
        if (!execOverflow_) log_.Print("exec: scripts nested more than 32 deep; \"" + Cut(name, 64) + "\" not run\n");
        execOverflow_ = true;
        return false;
    }
    std::string text;
    if (!files_.Read(name, text)) {
        log_.Print("couldn't exec " + Cut(name, 64) + "\n");
        return false;
    }
    // Only an exec from outside any script, with no deferred script text waiting, starts a new
    // count.
    if (execDepth_ == 0 && !chainDeferred_) {
        chainWork_ = 0;
        chainCapped_ = false;
    }
    const std::vector<std::string> lines = SplitCommands(text);
    // A script of 3 commands costs 4. The extra 1 makes scripts without commands count too, and
    // the sum is taken in long long so that it cannot overflow before the cap is tested.
    const long long work = static_cast<long long>(chainWork_) + 1 + static_cast<long long>(lines.size());
    if (chainCapped_ || work > kMaxExecChainWork) {
        if (!chainCapped_)
            log_.Print("exec: these scripts have queued more than 16384 commands; \"" + Cut(name, 64) +
                       "\" and every later exec of theirs not run\n");
        chainCapped_ = true;
        return false;
    }
    chainWork_ = static_cast<int>(work);
    ++execDepth_;
    Run(text);
    if (--execDepth_ == 0) execOverflow_ = false;
    return true;
}

const Tokens& Console::Current() const { return stack_.empty() ? base_ : stack_.back(); }

int Console::Argc() const { return static_cast<int>(Current().argv.size()); }

// The pointer belongs to the current tokens, so it is good only until the command returns or
// SetTokens replaces them. Copy the text to keep it longer.
const char* Console::Argv(int index) const {
    const Tokens& tokens = Current();
    if (index < 0 || index >= static_cast<int>(tokens.argv.size())) return "";
    return tokens.argv[static_cast<std::size_t>(index)].c_str();
}

const char* Console::Args() const { return Current().args.c_str(); }

void Console::SetTokens(const Tokens& tokens) {
    if (stack_.empty())
        base_ = tokens;
    else
        stack_.back() = tokens;
}

// Set elements keep their address when the table grows, and nothing is erased, so the pointer
// lasts as long as the console. Equal texts share one entry; each new text adds to memory.
const char* Console::Intern(const std::string& text) { return texts_.insert(text).first->c_str(); }

// The one place where a cvar's text and number are written together. It does not call
// onCvarChanged; callers that need the notice do so afterwards.
void Console::Store(cvar_record_s* cvar, const std::string& text, float value) {
    cvar->string = Intern(text);
    cvar->value = value;
    if (cvar->name != nullptr && Lower(cvar->name) == "developer") log_.SetDeveloper(ToInt(value));
}

cvar_record_s* Console::AddEngineCvar(const std::string& name, const std::string& value, int flags) {
    if (name.empty()) return nullptr;
    // An existing variable is returned untouched; the value and flags passed in are ignored.
    if (cvar_record_s* existing = Find(name)) return existing;
    auto owned = std::make_unique<Owned>();
    owned->name = name;
    cvar_record_s* cvar = &owned->record;
    // Points into the Owned object, which has its own heap allocation and so does not move when
    // owned_ grows.
    cvar->name = owned->name.c_str();
    cvar->flags = flags;
    Store(cvar, value, ParseValue(value));
    cvar->next = cvarChain_;
    cvarChain_ = cvar;
    cvars_[Lower(name)] = cvar;
    owned_.push_back(std::move(owned));
    return cvar;
}

void Console::RegisterModuleCvar(cvar_record_s* cvar) {
    if (cvar == nullptr || cvar->name == nullptr || cvar->name[0] == '\0') {
        log_.Print("RegisterCvar: a variable without a name is not registered\n");
        return;
    }
    cvar_record_s* existing = Find(cvar->name);
    // Registering the same record twice does nothing. Linking it again could make the chain loop
    // back on itself.
    if (existing == cvar) return;
    if (existing != nullptr) {
        log_.Print("Can't register variable \"" + Cut(cvar->name, 64) + "\", already defined\n");
        return;
    }
    // The starting number comes from the record's text, not from its value field; a null text
    // counts as empty and gives 0.
    const std::string initial = cvar->string != nullptr ? cvar->string : "";
    Store(cvar, initial, ParseValue(initial));
    cvar->next = cvarChain_;
    cvarChain_ = cvar;
    cvars_[Lower(cvar->name)] = cvar;
}

cvar_record_s* Console::Find(const std::string& name) const {
    auto found = cvars_.find(Lower(name));
    return found == cvars_.end() ? nullptr : found->second;
}

void Console::Set(const std::string& name, const std::string& value) {
    if (cvar_record_s* cvar = Find(name)) {
        SetDirect(cvar, value);
        return;
    }
    cvar_record_s* created = AddEngineCvar(name, value);
    // AddEngineCvar gives no notice itself, so it is sent here. An empty name creates nothing and
    // sends none.
    if (created != nullptr && onCvarChanged) onCvarChanged(created);
}

void Console::SetFloat(const std::string& name, float value) {
    if (!std::isfinite(value) || value == 0.f) value = 0.f;  // no "nan", no "-0"
    char text[64];
    // "%.6g" would turn 1234567 into "1.23457e+06", so whole numbers are printed in full. The 1e15
    // limit keeps them to 15 digits, well inside the buffer.
    if (std::fabs(value) < 1e15f && value == std::trunc(value))
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    cvar_record_s* cvar = Find(name);
    if (cvar == nullptr) cvar = AddEngineCvar(name, text);
    if (cvar == nullptr) return;
    // Stores the given float instead of parsing the text back: 0.1234567 reads "0.123457" but
    // keeps its full value. A variable just created above has its rounded value replaced here.
    Store(cvar, text, value);
    if (onCvarChanged) onCvarChanged(cvar);
}

void Console::SetDirect(cvar_record_s* cvar, const std::string& value) {
    if (cvar == nullptr) return;
    Store(cvar, value, ParseValue(value));
    if (onCvarChanged) onCvarChanged(cvar);
}

float Console::GetFloat(const std::string& name) const {
    const cvar_record_s* cvar = Find(name);
    return cvar == nullptr ? 0.f : cvar->value;
}

const char* Console::GetString(const std::string& name) const {
    const cvar_record_s* cvar = Find(name);
    return cvar == nullptr || cvar->string == nullptr ? "" : cvar->string;
}

std::vector<cvar_record_s*> Console::AllCvars() const {
    std::vector<cvar_record_s*> all;
    all.reserve(cvars_.size());
    for (const auto& entry : cvars_) all.push_back(entry.second);
    return all;
}

}  // namespace host
