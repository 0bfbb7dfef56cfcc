#pragma once

// A scratch folder for one test and the plain file helpers the tests share.

#include <filesystem>
#include <string>
#include <vector>

namespace qtr_test {

// A fresh folder under the system's temporary folder, removed with all it holds, also
// when a test took away its permissions.
class TempDir {
public:
    explicit TempDir(std::string const& tag = "test");
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_Path; }
    // The folder, a separator and `name`, as the core spells file names; a narrow name is
    // taken as UTF-8.
    std::wstring file(std::wstring const& name) const;
    std::wstring file(std::string const& name) const;

private:
    std::filesystem::path m_Path;
};

// The bytes of a file; empty when it cannot be read.
std::string read_File(std::filesystem::path const& path);
// Writes the bytes as they stand, replacing the file.
void write_File(std::filesystem::path const& path, std::string const& bytes);
// The lines of a text, without their line ends; a last line without one counts too.
std::vector<std::string> lines_Of(std::string const& text);
// The names of what a folder holds, sorted.
std::vector<std::string> names_In(std::filesystem::path const& folder);

} // namespace qtr_test
