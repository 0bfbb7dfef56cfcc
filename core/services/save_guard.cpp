/*
 * Creates temporary files under fresh names and changes the process's signal handling around
 * saves. CSaveSignals instances share one depth count and one noted signal: the first saves the
 * handlers in force and the last restores them, remove_Folder included if it was installed before.
 * The raster interrupt is kept apart from these, so it outlives the guards, and
 * check_RasterSaveInterrupt turns it into an exception. set_RunFolder prepares the path that
 * remove_Folder reads when a signal arrives outside a save.
 */
#include "core/services/save_guard.h"

#include "core/services/wide_narrow.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <string>
#include <unistd.h>

namespace qtr {

namespace {

// A handler may portably write only a type like this one, so it stores the signal number and
// leaves the reaction to code that polls.
volatile std::sig_atomic_t g_Interrupt = 0;

extern "C" void note_Interrupt(int sig) {
    g_Interrupt = sig;
}

std::mutex g_SignalsLock;
int g_SignalsDepth = 0;
struct sigaction g_OldInt {};
struct sigaction g_OldTerm {};
struct sigaction g_OldXfsz {};

std::atomic<bool> g_RasterSignals{false};

// The run's folder as the handler below reads it: only while `g_FolderSet` holds.
char g_Folder[4096];
volatile std::sig_atomic_t g_FolderSet = 0;

extern "C" void remove_Folder(int sig) {
    // rmdir refuses a directory that still has entries, so results already written stay.
    if (g_FolderSet)
        ::rmdir(g_Folder);
    // The handler was reset to the default on entry: the signal ends the program as before.
    ::raise(sig);
}
std::atomic<int> g_RasterInterrupt{0};

} // namespace

std::wstring mk_Temporary(std::wstring const& name) {
    static wchar_t const chars[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mutex lock;
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = name + L"~";
        {
            std::lock_guard<std::mutex> const hold(lock);
            std::uniform_int_distribution<int> pick(0, 61);
            for (int i = 0; i < 6; ++i)
                candidate += chars[pick(random)];
        }
        // O_EXCL makes the check and the creation one step. A taken name gives EEXIST and another
        // is drawn; any other error would recur, so it ends the search with errno kept for the
        // caller.
        int const fd =
            ::open(to_path(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return std::wstring();
    }
    errno = EEXIST;
    return std::wstring();
}

CSaveSignals::CSaveSignals(bool on) : m_On(on) {
    if (!m_On)
        return;
    std::lock_guard<std::mutex> const hold(g_SignalsLock);
    if (g_SignalsDepth++ > 0)
        return;
    // Cleared before the handlers go in, so a signal from an earlier save is not reported again.
    g_Interrupt = 0;
    struct sigaction note {};
    note.sa_handler = note_Interrupt;
    sigemptyset(&note.sa_mask);
    ::sigaction(SIGINT, &note, &g_OldInt);
    ::sigaction(SIGTERM, &note, &g_OldTerm);
    struct sigaction ignore {};
    // With SIGXFSZ ignored, a write past the size limit returns the error EFBIG.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &g_OldXfsz);
}

CSaveSignals::~CSaveSignals() {
    if (!m_On)
        return;
    std::lock_guard<std::mutex> const hold(g_SignalsLock);
    if (--g_SignalsDepth > 0)
        return;
    ::sigaction(SIGINT, &g_OldInt, nullptr);
    ::sigaction(SIGTERM, &g_OldTerm, nullptr);
    ::sigaction(SIGXFSZ, &g_OldXfsz, nullptr);
}

int CSaveSignals::caught() const {
    return m_On ? static_cast<int>(g_Interrupt) : 0;
}

int save_SignalNoted() {
    std::lock_guard<std::mutex> const hold(g_SignalsLock);
    return g_SignalsDepth > 0 ? static_cast<int>(g_Interrupt) : 0;
}

// A signal blocked here stays pending; restoring the saved mask, rather than simply unblocking,
// keeps an enclosing hold in force.
CHoldSignals::CHoldSignals() {
    sigset_t hold;
    sigemptyset(&hold);
    sigaddset(&hold, SIGINT);
    sigaddset(&hold, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &hold, &m_Old);
}

CHoldSignals::~CHoldSignals() {
    ::pthread_sigmask(SIG_SETMASK, &m_Old, nullptr);
}

void set_RasterSignalsNoted(bool on) {
    g_RasterSignals = on;
}

bool get_RasterSignalsNoted() {
    return g_RasterSignals;
}

int get_RasterSaveInterrupt() {
    return g_RasterInterrupt;
}

void set_RasterSaveInterrupt(int sig) {
    g_RasterInterrupt = sig;
}

void check_RasterSaveInterrupt() {
    if (int const sig = g_RasterInterrupt)
        throw save_interruption(sig);
}

void set_RunFolder(std::wstring const& folder) {
    // Lowered before the buffer changes, so a handler interrupting the copy does not use a
    // half-written path. An empty path, or one that does not fit with its terminator, leaves it
    // lowered.
    g_FolderSet = 0;
    std::string const native = to_path(folder).native();
    if (native.empty() || native.size() >= sizeof g_Folder)
        return;
    std::memcpy(g_Folder, native.c_str(), native.size() + 1);
    g_FolderSet = 1;
}

void remove_RunFolderOnSignal() {
    struct sigaction once {};
    once.sa_handler = remove_Folder;
    // SA_RESETHAND restores the default action on entry and SA_NODEFER leaves the signal
    // unblocked, so the raise in remove_Folder takes effect at once.
    once.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&once.sa_mask);
    ::sigaction(SIGINT, &once, nullptr);
    ::sigaction(SIGTERM, &once, nullptr);
}

} // namespace qtr
