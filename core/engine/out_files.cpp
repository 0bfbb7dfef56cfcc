/*
 * Writes the result files of a save through a byte buffer over a file descriptor. Wide text
 * arrives in overflow or xsputn and is encoded by put_Wide, raw bytes arrive in put_Bytes, and
 * both fill the same buffer, which keeps their order. flush_Bytes empties it through write_All,
 * and a failed write stays recorded until the next open. CResultStream turns the returned flags
 * into stream state, and COutFiles opens one stream per level under the names CResultPaths gives.
 */
#include "core/engine/out_files.h"

#include "core/engine/result_paths.h"
#include "core/services/wide_narrow.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qtr {

// The result of close is dropped here, so a caller who must know about lost text closes the file
// first.
CUtf8FileBuf::~CUtf8FileBuf() {
    close();
}

bool CUtf8FileBuf::open(std::string const& native) {
    if (is_open())
        return false;
    // An empty file is not truncated: a truncated file is flushed to the disk as a whole
    // when it is closed, which holds up the end of a save for nothing.
    m_Fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_Fd < 0)
        return false;
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(m_Fd, 0) != 0)) {
        ::close(m_Fd);
        // is_open looks at the descriptor alone, so it has to go back to -1 after a failed open.
        m_Fd = -1;
        return false;
    }
    // Allocated at the first successful open and kept for later ones; a stream attached to no file
    // never takes the 64 KiB.
    if (!m_Bytes)
        m_Bytes = std::make_unique<char[]>(kRoom);
    m_Used = 0;
    m_Failed = false;
    return true;
}

bool CUtf8FileBuf::close() {
    if (!is_open())
        return false;
    bool ok = flush_Bytes();
    if (::close(m_Fd) != 0)
        ok = false;
    m_Fd = -1;
    return ok;
}

bool CUtf8FileBuf::flush_Bytes() {
    if (!is_open() || m_Failed) {
        m_Used = 0;
        return false;
    }
    // Reset before the write: if it fails half way, no later flush sends the same bytes again.
    std::size_t const used = m_Used;
    m_Used = 0;
    return write_All(m_Bytes.get(), used);
}

bool CUtf8FileBuf::write_All(char const* p, std::size_t left) {
    while (left > 0) {
        // A signal that came before any byte was written leaves everything as it was, so the same
        // call is repeated.
        ssize_t const n = ::write(m_Fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too; without progress the loop would not end.
        if (n <= 0) {
            m_Failed = true;
            return false;
        }
        // A short write is normal: of 65536 bytes with 40000 taken, the next turn sends the other
        // 25536.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CUtf8FileBuf::put_Bytes(char const* data, std::size_t size) {
    if (!is_open() || m_Failed)
        return false;
    // A piece larger than the buffer goes to the file as it is, after what waits there.
    if (size >= kRoom)
        return flush_Bytes() && write_All(data, size);
    // With 65000 bytes waiting and 1000 arriving, the first 536 fill the buffer, it is flushed,
    // and the other 464 start it anew.
    while (size > 0) {
        if (m_Used == kRoom && !flush_Bytes())
            return false;
        std::size_t const n = std::min(size, kRoom - m_Used);
        std::memcpy(m_Bytes.get() + m_Used, data, n);
        m_Used += n;
        data += n;
        size -= n;
    }
    return true;
}

bool CUtf8FileBuf::put_Wide(wchar_t wc) {
    if (!is_open() || m_Failed)
        return false;
    // A UTF-8 sequence has at most 4 bytes, so with this room the encoder cannot run past the
    // buffer.
    if (kRoom - m_Used < 4 && !flush_Bytes())
        return false;
    char32_t c = static_cast<char32_t>(wc);
    if (c < 0x80) {
        m_Bytes[m_Used++] = static_cast<char>(c);
        return true;
    }
    // Surrogates and values past the last code point cannot be encoded.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    m_Used += static_cast<std::size_t>(encode_utf8(c, m_Bytes.get() + m_Used));
    return true;
}

// No put area is ever set, so a single character put to the stream lands here. An eof argument
// carries no character and only flushes.
CUtf8FileBuf::int_type CUtf8FileBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    return put_Wide(traits_type::to_char_type(c)) ? c : traits_type::eof();
}

// A count below n tells the wide stream that the output failed.
std::streamsize CUtf8FileBuf::xsputn(wchar_t const* s, std::streamsize n) {
    std::streamsize k = 0;
    while (k < n && put_Wide(s[k]))
        ++k;
    return k;
}

int CUtf8FileBuf::sync() {
    return flush_Bytes() ? 0 : -1;
}

void CResultStream::open(std::string const& native) {
    if (m_Buf.open(native))
        clear();
    else
        setstate(std::ios_base::failbit);
}

// Closing a stream that has no file sets failbit as well, because the buffer then returns false.
void CResultStream::close() {
    if (!m_Buf.close())
        setstate(std::ios_base::failbit);
}

CResultStream& CResultStream::write_Bytes(char const* data, std::size_t size) {
    if (!good() || !m_Buf.put_Bytes(data, size))
        setstate(std::ios_base::badbit);
    return *this;
}

// A null name gives a good stream without a file, an empty name a stream that has already failed.
std::shared_ptr<CResultStream> Mk_ResultStream(wchar_t const* name) {
    auto stream = std::make_shared<CResultStream>();
    if (name) {
        std::string const native = to_path(name).native();
        if (native.empty())
            stream->setstate(std::ios_base::failbit);
        else
            stream->open(native);
    }
    return stream;
}

COutFiles::COutFiles(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj) {
    open_All(paths, cell, patch, cls, land, adj);
}

// The paths object is needed only while the files are opened. solve_Conflicts is not called here,
// so files that should survive must be moved aside before.
COutFiles::COutFiles(std::wstring const& base, bool cell, bool patch, bool cls, bool land,
                     bool adj) {
    CResultPaths paths(base);
    open_All(paths, cell, patch, cls, land, adj);
}

void COutFiles::open_All(CResultPaths& paths, bool cell, bool patch, bool cls, bool land,
                         bool adj) {
    // A null name (disabled entry) of a switched-on level must fail, not detach.
    auto open_one = [](bool on, wchar_t const* name) {
        return Mk_ResultStream(on ? (name ? name : L"") : nullptr);
    };
    m_Cell = open_one(cell, paths.get_PathCELL());
    m_Patch = open_one(patch, paths.get_PathPATCH());
    m_Class = open_one(cls, paths.get_PathCLASS());
    m_Lands = open_one(land, paths.get_PathLAND());
    m_Adj = open_one(adj, paths.get_PathADJ());
    m_WithAdj = adj;
}

} // namespace qtr
