#pragma once

#include <fstream>
#include <locale>
#include <memory>
#include <string>

namespace qtr {

class CResultPaths;

// The open result files of one save. Every level has a stream; a level that was not
// asked for gets one attached to no file. Opening empties an existing file: moving old
// files aside is CResultPaths::solve_Conflicts' business. Text is written as UTF-8
// whatever the process locale.
class COutFiles {
public:
    // The five switches in the order cell, patch, class, landscape, adjacency.
    COutFiles(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj);
    COutFiles(std::wstring const& base, bool cell, bool patch, bool cls, bool land, bool adj);

    std::shared_ptr<std::wofstream> m_Adj;
    std::shared_ptr<std::wofstream> m_Cell;
    std::shared_ptr<std::wofstream> m_Patch;
    std::shared_ptr<std::wofstream> m_Class;
    std::shared_ptr<std::wofstream> m_Lands;
    bool m_WithAdj = false;

private:
    void open_All(CResultPaths& paths, bool cell, bool patch, bool cls, bool land, bool adj);
};

// A locale whose wide-to-byte conversion is UTF-8; characters that cannot be encoded
// become U+FFFD instead of failing the stream.
std::locale utf8_Locale();

// A wide output file stream with that conversion; opened when `name` is given.
std::shared_ptr<std::wofstream> Mk_ResultStream(wchar_t const* name);

} // namespace qtr
