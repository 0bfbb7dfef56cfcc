/*
 * Creates a uniquely named folder and removes it with its content when the object goes, and offers
 * small helpers to read, write, list and split files. The destructor tries a plain removal first
 * and changes permissions only if that fails.
 */
#include "support/temp_dir.h"

#include "core/services/wide_narrow.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace qtr_test {

TempDir::TempDir(std::string const& tag) {
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards: tag "run" gives a name such as qtr_run_ plus six characters.
    std::string templ = (fs::temp_directory_path() / ("qtr_" + tag + "_XXXXXX")).string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot make a temporary folder for " + tag);
    m_Path = templ;
}

TempDir::~TempDir() {
    // The error-code overloads are used because an exception leaving a destructor would end the
    // test program.
    std::error_code ec;
    if (fs::remove_all(m_Path, ec) != static_cast<std::uintmax_t>(-1) && !ec)
        return;
    // A folder the test made unreadable or unwritable keeps its content otherwise.
    fs::permissions(m_Path, fs::perms::owner_all, fs::perm_options::add, ec);
    // The walk reaches a folder before its content, so its permissions are back before the next
    // increment tries to enter it.
    for (auto it = fs::recursive_directory_iterator(m_Path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_Path, ec);
}

std::wstring TempDir::file(std::wstring const& name) const {
    return qtr::from_path(m_Path) + L"/" + name;
}

std::wstring TempDir::file(std::string const& name) const {
    return file(qtr::from_utf8(name));
}

std::string read_File(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_File(fs::path const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> names_In(fs::path const& folder) {
    std::vector<std::string> out;
    for (auto const& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting makes the result comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> lines_Of(std::string const& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a" and an empty text gives no lines.
    if (!line.empty())
        out.push_back(line);
    return out;
}

} // namespace qtr_test
