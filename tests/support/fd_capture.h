#pragma once

// Sends file descriptor 1 or 2 to a file for a scope and hands back what was written, so
// that a program's entry can be run inside the test.

#include <string>

namespace qtr_test {

class FdCapture {
public:
    // `target` replaces the file the descriptor is sent to (for example /dev/full); what
    // goes there is not handed back.
    explicit FdCapture(int fd, std::string target = "");
    ~FdCapture();
    FdCapture(FdCapture const&) = delete;
    FdCapture& operator=(FdCapture const&) = delete;

    // Restores the descriptor and answers what was written.
    std::string stop();

private:
    int m_Fd;
    int m_Saved = -1;
    bool m_Own = true;
    std::string m_File;
    std::string m_Text;
};

} // namespace qtr_test
