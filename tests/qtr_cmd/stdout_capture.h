#pragma once

// Sends file descriptor 1 or 2 to a file for a scope and hands back what was written.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace qtr_cmd_test {

class FdCapture {
public:
    // `target` replaces the file the descriptor is sent to (for example /dev/full).
    explicit FdCapture(int fd, std::string target = "") : m_Fd(fd) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_File = target.empty() ? "/tmp/qtr_cmd_capture_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(fd)
                                : target;
        m_Own = target.empty();
        m_Saved = ::dup(fd);
        int const f = ::open(m_File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(f, fd);
        ::close(f);
    }
    ~FdCapture() { stop(); }
    FdCapture(FdCapture const&) = delete;
    FdCapture& operator=(FdCapture const&) = delete;

    // Restores the descriptor and answers what was written.
    std::string stop() {
        if (m_Saved >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_Saved, m_Fd);
            ::close(m_Saved);
            m_Saved = -1;
            if (m_Own) {
                std::ifstream in(m_File, std::ios::binary);
                std::ostringstream s;
                s << in.rdbuf();
                m_Text = s.str();
                std::remove(m_File.c_str());
            }
        }
        return m_Text;
    }

private:
    int m_Fd;
    int m_Saved = -1;
    bool m_Own = true;
    std::string m_File;
    std::string m_Text;
};

} // namespace qtr_cmd_test
