// Text helpers shared by the readers and writers of the table files.
#pragma once

#include "core/services/log.h"
#include "core/services/text_catalogue.h"
#include "core/services/text_util.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qtr {
namespace tbltxt {

// NaN on either side counts as a change.
bool differs(double a, double b);

// Sets a flag for the lifetime of the scope. The stores use it to keep change notices out of
// file loads: loads run while a grid is prepared, possibly on the worker thread, and must not
// touch the document's modified state.
class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
};

// Catalogue message by number.
std::wstring catalogue(enumCatalogueText id);

// White space is trimmed from both ends of every line and field of a table file, and
// skipped lines (is_Skipped) are skipped wherever they stand.

// Reads a text file line by line at line feeds, each line decoded from UTF-8.
class CLineReader {
public:
    explicit CLineReader(const std::wstring& path);
    bool is_Open() const { return m_in.is_open() && !m_in.bad(); }
    // False at the end of the file.
    bool next(std::wstring& line);

private:
    std::ifstream m_in;
    std::string m_raw;
};

// Hands each content line after the signature line to `line` (trimmed, skipped lines
// left out). False, after logging why, when the first content line is not the signature.
bool each_SignedLine(CLineReader& in, const std::wstring& signature,
                     const std::function<void(const std::wstring&)>& line);

// Opens a file for writing (replacing it) under its UTF-8 name.
bool open_ForWriting(std::ofstream& out, const std::wstring& path);

// Writes the whole text and closes the stream; false when anything failed.
bool write_AndClose(std::ofstream& out, const std::string& text);

// Table file content is UTF-8.
std::string to_FileText(const std::wstring& text);

} // namespace tbltxt
} // namespace qtr
