/*
 * Points a descriptor at a file and keeps a duplicate of the old one, which stop puts back before
 * it reads the file. The saved descriptor also marks a running capture, so the destructor can call
 * stop again without effect.
 */
#include "support/fd_capture.h"

#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace qtr_test {

FdCapture::FdCapture(int fd, std::string target) : m_Fd(fd) {
    // Text still buffered by C streams belongs to the old target and has to leave first.
    std::fflush(stdout);
    std::fflush(stderr);
    m_Own = target.empty();
    int f = -1;
    if (m_Own) {
        m_File = (std::filesystem::temp_directory_path() /
                  ("qtr_capture_" + std::to_string(fd) + "_XXXXXX"))
                     .string();
        f = ::mkstemp(m_File.data());
    } else {
        m_File = target;
        f = ::open(m_File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (f < 0)
        throw std::runtime_error("cannot capture descriptor " + std::to_string(fd));
    m_Saved = ::dup(fd);
    ::dup2(f, fd);
    ::close(f);
}

FdCapture::~FdCapture() {
    stop();
}

std::string FdCapture::stop() {
    if (m_Saved >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_Saved, m_Fd);
        ::close(m_Saved);
        m_Saved = -1;
        if (m_Own) {
            m_Text = read_File(m_File);
            std::remove(m_File.c_str());
        }
    }
    return m_Text;
}

} // namespace qtr_test
