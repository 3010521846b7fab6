// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process/ending_signals.hpp"

#include <unistd.h>

#include <csignal>

#include "platform/files/files.hpp"

namespace platform {

namespace {

constexpr int ExitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// Static storage, so it is there even when the normal stack has run out.
alignas(16) char signalStack[64 * 1024];
void (*volatile giveBackFirst)() = nullptr;

// The real-time range needs a loop of its own because glibc works out SIGRTMIN and SIGRTMAX at run
// time, so they cannot stand in a constexpr table.
template <class F>
void ForEachExitSignal(F f) {
    for (const int sig : ExitSignals) f(sig);
    // The real-time signals end the process too; glibc keeps those below
    // SIGRTMIN for itself.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Runs inside signal handlers, so everything it calls must be async-signal-safe. The temporary
// file goes first, then the callback, if one is set.
void GiveBack() {
    RemovePendingTemporary();
    if (void (*f)() = giveBackFirst) f();
}

void OnExitSignal(int sig) {
    GiveBack();
    // _exit skips atexit handlers and stdio flushing, which must not run in a handler. SIGTERM,
    // 15, gives status 143.
    _exit(128 + sig);
}

void OnCrashSignal(int sig) {
    GiveBack();
    // SA_NODEFER leaves the signal unblocked, so this takes effect here and not after the handler
    // returns.
    raise(sig);  // SA_RESETHAND made the default action current again
}

// A null new action makes sigaction only report the current one.
bool Ignored(int sig) {
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void SetSignalHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

void CatchEndingSignals(void (*giveBack)(), bool keepIgnored) {
    // Stored before any handler is installed, so the first signal caught already finds it.
    giveBackFirst = giveBack;
    stack_t altStack{};
    altStack.ss_sp = signalStack;
    altStack.ss_size = sizeof signalStack;
    // An alternate stack belongs to the calling thread alone.
    sigaltstack(&altStack, nullptr);
    ForEachExitSignal([keepIgnored](int sig) {
        if (!keepIgnored || !Ignored(sig)) SetSignalHandler(sig, OnExitSignal, 0);
    });
    for (const int sig : CrashSignals) SetSignalHandler(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
}

void ReleaseEndingSignals() {
    ForEachExitSignal([](int sig) {
        if (!Ignored(sig)) SetSignalHandler(sig, SIG_DFL, 0);
    });
    for (const int sig : CrashSignals) SetSignalHandler(sig, SIG_DFL, 0);
    // Cleared last, so a signal caught midway through the release still gives back.
    giveBackFirst = nullptr;
}

}  // namespace platform
