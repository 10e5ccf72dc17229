// Alerts, server log lines, console prints and engine errors. Everything is
// recorded for tests; what reaches standard output follows the quiet and
// developer settings.
#include "log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "records.h"
#include "system.h"

namespace host {

namespace {

constexpr int kAlertDeveloper = 2;
constexpr int kAlertLog = 5;

void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Empty text becomes a lone line feed, and an existing one is not doubled.
std::string WithLineFeed(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

}  // namespace

void Log::ConsoleMessage(int level, const std::string& text) {
    // Recorded before the quiet and developer checks, which only decide what is printed.
    alerts_.push_back({level, text, frame_});
    if (level == kAlertLog) {
        logLines_.push_back(text);
        // Formatted once, so standard output and the file carry the same stamp; logLines_ keeps
        // the unstamped text.
        const std::string line = FormatLogLine(text);
        Out(WithLineFeed(line));
        if (logging_ && !logFile_.empty()) {
            std::error_code ec;
            const std::filesystem::path parent = std::filesystem::path(logFile_).parent_path();
            // The error code overload reports a failed creation in ec instead of throwing, and a
            // missing folder is made on the first logged line.
            if (!parent.empty()) std::filesystem::create_directories(parent, ec);
            std::ofstream out(logFile_, std::ios::binary | std::ios::app);
            out << WithLineFeed(line);
        }
        return;
    }
    const bool shown = level != kAlertDeveloper || developer_ >= 1;
    if (!quiet_ && shown) Out(text);
}

void Log::Print(const std::string& text) {
    console_.push_back(text);
    if (!quiet_) Out(text);
}

void Log::Error(const std::string& text) {
    const std::string line = WithLineFeed("ERROR: " + text);
    console_.push_back(line);
    Out(line);
}

namespace {
void (*g_fatalHook)() = nullptr;
}  // namespace

void SetFatalEngineErrorHook(void (*hook)()) { g_fatalHook = hook; }

// The order matters: std::_Exit runs no destructors or exit handlers and need not flush, so both
// streams are flushed first. The hook comes after that, so the message is out even if the hook
// never returns.
void FatalEngineError(Log& log, const std::string& reason) {
    log.EngineError("fatal: " + reason);
    std::fprintf(stderr, "ERROR: fatal engine error: %s\n", reason.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_fatalHook) g_fatalHook();
    std::_Exit(5);
}

void Log::EngineError(const std::string& text) {
    // Testing errorsTrimmed_ too keeps the first error when Trim(0) has emptied the list.
    if (errors_.empty() && errorsTrimmed_ == 0) firstError_ = text;
    errors_.push_back(text);
    Out(WithLineFeed("ERROR: " + text));
}

std::string Log::FormatLogLine(const std::string& text) const {
    const std::time_t now = fixedTime_ != 0 ? fixedTime_ : std::time(nullptr);
    std::tm local{};
    system::LocalTime(now, local);
    char stamp[64];
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 100 print as 01 and 2000.
    std::snprintf(stamp, sizeof stamp, "L %02d/%02d/%04d - %02d:%02d:%02d: ", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp + text;
}

std::vector<std::string> Log::AlertsAt(int level) const {
    std::vector<std::string> texts;
    for (const Alert& alert : alerts_)
        if (alert.level == level) texts.push_back(alert.text);
    return texts;
}

// Engine errors are not searched here, while text given to Error is found, since that goes into
// console_.
bool Log::Saw(const std::string& text) const {
    for (const std::string& line : console_)
        if (line.find(text) != std::string::npos) return true;
    for (const Alert& alert : alerts_)
        if (alert.text.find(text) != std::string::npos) return true;
    return false;
}

void Log::Clear() {
    alerts_.clear();
    logLines_.clear();
    console_.clear();
    errors_.clear();
    // Reset together with the list, so that the next engine error counts as the first again.
    errorsTrimmed_ = 0;
    firstError_.clear();
}

void Log::Trim(std::size_t limit) {
    TrimOldest(alerts_, limit);
    TrimOldest(logLines_, limit);
    TrimOldest(console_, limit);
    // Only engine errors keep a count of what was dropped: with 10 recorded and a limit of 4, 6
    // dropped plus 4 held still total 10.
    errorsTrimmed_ += TrimOldest(errors_, limit);
}

}  // namespace host
