// The main of both test programs: googletest's own, and on Windows one step
// before the tests run.
//
// On Windows, googletest keeps its per-thread values (the SCOPED_TRACE stack,
// the failure reporter) in a registry that starts a watcher thread for each
// thread on its first use. Left to itself, that happens inside the first
// test that traces, and a short test then exits while the new thread is
// still being set up, which wine does not survive: its own process dies of
// SIGSEGV after the test has passed. So the watcher of the main thread is
// started here and the tests wait until it is up.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

namespace {

HANDLE g_threadStarted = nullptr;

// Runs in each new thread once the system has set it up, before its own code.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH && g_threadStarted) SetEvent(g_threadStarted);
}

void StartTraceWatcher() {
    {
        SCOPED_TRACE("");  // the main thread's first per-thread value
    }
    // Well past what a thread takes to start, even on a loaded machine; the
    // tests run anyway if it has not.
    WaitForSingleObject(g_threadStarted, 10000);
}

// The C run-time calls each pointer in .CRT$XL? for every thread's start and end.
__attribute__((used, section(".CRT$XLF"))) PIMAGE_TLS_CALLBACK g_threadEvent = OnThreadEvent;

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    g_threadStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    StartTraceWatcher();
#endif
    return RUN_ALL_TESTS();
}
