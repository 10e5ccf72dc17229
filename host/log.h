// Everything the module says that is not a network message: alerts by level,
// server log lines, console prints, and the host's own engine errors.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace host {

struct Alert {
    int level;  // 1 console, 2 developer, 3 warning, 4 error, 5 log
    std::string text;
    int frame;
};

// Printing: alerts of levels 1, 3 and 4 are printed unless quiet; level 2
// only with developer >= 1. Level 5 is recorded both as an alert and as a
// log line, and printed as a log line even when quiet; so are engine
// errors. Printed alerts go to standard output only: ConsoleOutput() holds
// what Print was given, Alerts() the alerts.
class Log;

// A broken engine invariant the host cannot go on from (out of edicts, the
// string arena full): recorded as an engine error, printed to standard
// error, and the process exits with status 5.
[[noreturn]] void FatalEngineError(Log& log, const std::string& reason);
// Runs just before that exit, for the whole process (the fuzz targets abort
// there, so that the fuzzer keeps the input). Null: none.
void SetFatalEngineErrorHook(void (*hook)());

class Log {
public:
    // ConsoleMessage: level 5 becomes a server log line, 1-4 are alerts
    // (printed as the "developer" setting says). Text is already formatted.
    // Any other level is recorded as given and printed like level 1.
    void ConsoleMessage(int level, const std::string& text);
    // ServerPrint and the host's own console output: printed as given.
    void Print(const std::string& text);
    // Engine invariant broken by the module: recorded and printed "ERROR: ...".
    void EngineError(const std::string& text);
    // A failure the operator must see (a module or map that did not load, a
    // refused save): recorded with the console output and printed as
    // "ERROR: text" even when quiet. Not an engine error.
    void Error(const std::string& text);

    // "L MM/DD/YYYY - HH:MM:SS: text" (local time, the module's own line
    // feed kept); also appended to logs/ while logging is on.
    std::string FormatLogLine(const std::string& text) const;
    // Log lines carry this time instead of the clock's (0 = the clock); for tests.
    void SetFixedTime(std::time_t t) { fixedTime_ = t; }

    void SetQuiet(bool quiet) { quiet_ = quiet; }
    void SetDeveloper(int level) { developer_ = level; }
    void SetFrame(int frame) { frame_ = frame; }
    // Where "log on" writes; empty = nowhere.
    void SetLogFile(const std::string& path) { logFile_ = path; }
    void SetLogging(bool on) { logging_ = on; }
    bool Logging() const { return logging_; }
    const std::string& LogFile() const { return logFile_; }

    const std::vector<Alert>& Alerts() const { return alerts_; }
    std::vector<std::string> AlertsAt(int level) const;  // texts of one level
    const std::vector<std::string>& LogLines() const { return logLines_; }  // text as the module gave it
    const std::vector<std::string>& ConsoleOutput() const { return console_; }
    const std::vector<std::string>& EngineErrors() const { return errors_; }
    // True when any recorded console output or alert contains the text.
    bool Saw(const std::string& text) const;
    void Clear();
    // Forgets the oldest alerts, log lines, prints and engine errors past
    // limit. The first engine error and the count of all stay.
    void Trim(std::size_t limit);
    std::size_t EngineErrorCount() const { return errorsTrimmed_ + errors_.size(); }
    const std::string& FirstEngineError() const { return firstError_; }

private:
    std::vector<Alert> alerts_;
    std::vector<std::string> logLines_;
    std::vector<std::string> console_;
    std::vector<std::string> errors_;
    std::size_t errorsTrimmed_ = 0;
    std::string firstError_;
    std::string logFile_;
    bool logging_ = false;
    bool quiet_ = false;
    int developer_ = 0;
    int frame_ = 0;
    std::time_t fixedTime_ = 0;
};

}  // namespace host
