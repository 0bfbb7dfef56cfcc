#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace qtr {

class CResultPaths;

// The buffer under a result file: wide text goes out as UTF-8 (a character that cannot be
// encoded becomes U+FFFD instead of failing the stream), bytes as they are, in the order
// they came. A write that fails once fails every later flush.
class CUtf8FileBuf : public std::wstreambuf {
public:
    CUtf8FileBuf() = default;
    ~CUtf8FileBuf() override;
    CUtf8FileBuf(CUtf8FileBuf const&) = delete;
    CUtf8FileBuf& operator=(CUtf8FileBuf const&) = delete;

    bool open(std::string const& native);
    bool is_open() const { return m_Fd >= 0; }
    // Flushes and closes; false when text was lost.
    bool close();
    bool put_Bytes(char const* data, std::size_t size);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(wchar_t const* s, std::streamsize n) override;
    int sync() override;

private:
    bool put_Wide(wchar_t c);
    bool flush_Bytes();
    bool write_All(char const* p, std::size_t size);

    static constexpr std::size_t kRoom = std::size_t(1) << 16;
    std::unique_ptr<char[]> m_Bytes;
    std::size_t m_Used = 0;
    int m_Fd = -1;
    bool m_Failed = false;
};

namespace detail {
struct CResultStreamBuf {
    CUtf8FileBuf m_Buf;
};
} // namespace detail

// A result file's stream. Rows made up as UTF-8 bytes go out through write_Bytes without
// a conversion; every other text through the wide stream.
class CResultStream : private detail::CResultStreamBuf, public std::wostream {
public:
    CResultStream() : std::wostream(&m_Buf) {}

    // Empties an existing file; failbit when the file cannot be opened.
    void open(std::string const& native);
    bool is_open() const { return m_Buf.is_open(); }
    // Failbit when what was still buffered did not reach the file.
    void close();
    CResultStream& write_Bytes(char const* data, std::size_t size);
};

// The open result files of one save. Every level has a stream; a level that was not
// asked for gets one attached to no file. Opening empties an existing file: moving old
// files aside is CResultPaths::solve_Conflicts' business. Text is written as UTF-8
// whatever the process locale.
class COutFiles {
public:
    // The five switches in the order cell, patch, class, landscape, adjacency.
    COutFiles(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj);
    COutFiles(std::wstring const& base, bool cell, bool patch, bool cls, bool land, bool adj);

    std::shared_ptr<CResultStream> m_Adj;
    std::shared_ptr<CResultStream> m_Cell;
    std::shared_ptr<CResultStream> m_Patch;
    std::shared_ptr<CResultStream> m_Class;
    std::shared_ptr<CResultStream> m_Lands;
    bool m_WithAdj = false;

private:
    void open_All(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj);
};

// A result file stream; opened when `name` is given.
std::shared_ptr<CResultStream> Mk_ResultStream(wchar_t const* name);

} // namespace qtr
