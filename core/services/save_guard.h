#pragma once

#include "core/services/qtr_exception.h"

#include <csignal>
#include <string>

namespace qtr {

// Saves that must either finish or leave nothing: result files and output rasters are
// written under temporary names made here, and SIGINT and SIGTERM are noted while they
// are written instead of killing the program with temporaries left.

// A new empty file beside `name` ("name~" and six random characters), made with O_EXCL
// so that no other save can take it; empty with errno set when none can be made.
std::wstring mk_Temporary(std::wstring const& name);

// Notes SIGINT and SIGTERM for its life instead of dying, and lets a write past the
// file-size limit fail instead of killing the process. Instances may nest and live on
// several threads at once: the first installs the handlers, the last puts the old ones
// back. Does nothing when `on` is false.
class CSaveSignals {
public:
    explicit CSaveSignals(bool on);
    ~CSaveSignals();
    CSaveSignals(CSaveSignals const&) = delete;
    CSaveSignals& operator=(CSaveSignals const&) = delete;
    // The signal noted since the outermost instance was made, 0 when none.
    int caught() const;

private:
    bool m_On;
};

// The signal noted by the CSaveSignals alive now, 0 when none was or none is alive; long
// writes ask it to stop early.
int save_SignalNoted();

// Holds SIGINT and SIGTERM back on this thread while new files take their names, so that
// a set is never left half named.
class CHoldSignals {
public:
    CHoldSignals();
    ~CHoldSignals();
    CHoldSignals(CHoldSignals const&) = delete;
    CHoldSignals& operator=(CHoldSignals const&) = delete;

private:
    sigset_t m_Old{};
};

// Whether output rasters note SIGINT and SIGTERM while they are saved; the command-line
// program turns it on, the windowed program has a cancel button instead.
void set_RasterSignalsNoted(bool on);
bool get_RasterSignalsNoted();

// The signal that interrupted an output raster's save, 0 when none did. It stays until
// cleared, so that the program can tell how its run ended.
int get_RasterSaveInterrupt();
void set_RasterSaveInterrupt(int sig);

// Thrown where an output raster's save was interrupted, to end the run; the program that
// asked for the signals to be noted reports it.
class save_interruption : public user_interruption {
public:
    explicit save_interruption(int sig)
        : user_interruption(L"signal " + std::to_wstring(sig)), signal(sig) {}
    int signal;
};

// Throws save_interruption when an output raster's save was interrupted.
void check_RasterSaveInterrupt();

// The numbered output folder the run is filling now, empty for none. A SIGINT or SIGTERM
// that ends the program outside a save removes it when it holds nothing yet, once
// remove_RunFolderOnSignal was called (the command-line program does).
void set_RunFolder(std::wstring const& folder);
void remove_RunFolderOnSignal();

} // namespace qtr
