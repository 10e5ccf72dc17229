// The test programs' own main on Windows: googletest's per-thread watcher is
// up before any test runs, so a test that traces starts no thread of its own
// (wine's process dies when it exits while a thread is still starting).
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <tlhelp32.h>

namespace {

int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

TEST(TestMain, ATestThatTracesStartsNoThread) {
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0) << "the threads cannot be listed";
    {
        SCOPED_TRACE("a trace");
        EXPECT_EQ(ThreadsOfThisProcess(), before) << "the trace started a thread";
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
#endif
