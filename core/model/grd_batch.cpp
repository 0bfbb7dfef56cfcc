#include "core/model/grd_batch.h"

#include "core/model/batch_entry.h"
#include "core/services/change_tracker.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/qtr_exception.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/status.h"
#include "core/services/text_util.h"
#include "core/services/wide_narrow.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qtr {

namespace {

namespace fs = std::filesystem;

// The first "GDAL_" of the file-type field (after the last comma) goes; paths keep theirs.
std::wstring strip_gdal_prefix(std::wstring line) {
    const size_t comma = line.rfind(L',');
    const size_t field = comma == std::wstring::npos ? 0 : comma + 1;
    const size_t at = line.find(L"GDAL_", field);
    if (at != std::wstring::npos)
        line.erase(at, 5);
    return line;
}

// from_utf8 keeps the bytes that are not UTF-8 as U+DC80..U+DCFF, which valid input never
// produces.
bool decoded_cleanly(const std::wstring& s) {
    for (wchar_t c : s)
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

// Shows undecodable bytes as replacement characters in messages.
// A line as it may be shown on a terminal: control characters and bytes that are not
// UTF-8 (kept by the decoding as U+DC80..U+DCFF) are written as \xNN, so that a line
// cannot move the cursor, change colours or hide its own text.
std::wstring printable(const std::wstring& s) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(s.size());
    for (wchar_t wc : s) {
        const auto c = static_cast<unsigned long>(wc);
        unsigned long byte = 0x100;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            byte = c;
        else if (c >= 0xDC80 && c <= 0xDCFF)
            byte = c - 0xDC00;
        if (byte < 0x100) {
            out += L"\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += static_cast<wchar_t>(0xFFFD);
        } else {
            out += wc;
        }
    }
    return out;
}

// Characters with no UTF-8 form would be written as something else.
bool utf8_encodable(const std::wstring& s) {
    for (wchar_t wc : s) {
        const auto c = static_cast<unsigned long>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

IBatchLiner* batch_liner() {
    auto session = get_Session();
    if (!session)
        throw qtr_exception(L"Fatal error: ", L"no session is installed for batch files.");
    return session->BatchLiner();
}

// The parser reads up to the first NUL, so a line holding one gives no entry rather than
// the entry of its first part.
std::unique_ptr<CBatchEntry> parse_line(const std::wstring& processed) {
    if (processed.find(L'\0') != std::wstring::npos)
        return nullptr;
    return std::make_unique<CBatchEntry>(processed.c_str(), false);
}

bool is_valid(const std::unique_ptr<CBatchEntry>& entry) {
    return entry && entry->m_Valid;
}

void tell_changed() {
    get_ChangeTracker()->set_Modified(true);
}

// Writes a batch file so that a save cut short keeps the old file: the lines go to a new
// file beside it, which takes the old file's name only when it is complete. A path that
// names something other than a plain file (a device, say) is written in place.
class CBatchFileWriter {
public:
    explicit CBatchFileWriter(const std::wstring& path) : m_Target(to_path(path)) {}
    ~CBatchFileWriter() {
        if (m_Fd >= 0)
            ::close(m_Fd);
        if (!m_Temporary.empty()) {
            std::error_code ec;
            fs::remove(m_Temporary, ec);
        }
    }
    CBatchFileWriter(const CBatchFileWriter&) = delete;
    CBatchFileWriter& operator=(const CBatchFileWriter&) = delete;

    bool open() {
        std::error_code ec;
        // Through a link the file it names is replaced, not the link.
        if (fs::is_symlink(m_Target, ec)) {
            const fs::path resolved = fs::weakly_canonical(m_Target, ec);
            if (!ec)
                m_Target = resolved;
        }
        const fs::file_status status = fs::status(m_Target, ec);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            m_Fd = ::open(m_Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return m_Fd >= 0;
        }
        const std::wstring temporary = mk_Temporary(from_path(m_Target));
        if (temporary.empty())
            return false;
        m_Temporary = to_path(temporary);
        m_Fd = ::open(m_Temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_Fd < 0)
            return false;
        // The new file keeps who may read the old one.
        struct stat old;
        if (::stat(m_Target.c_str(), &old) == 0)
            (void)::fchmod(m_Fd, old.st_mode & 07777);
        return true;
    }

    bool write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_Fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The file is complete: on disk, and under its name.
    bool commit() {
        if (m_Temporary.empty()) {
            const int closed = ::close(m_Fd);
            m_Fd = -1;
            return closed == 0;
        }
        const bool synced = ::fsync(m_Fd) == 0;
        const int closed = ::close(m_Fd);
        m_Fd = -1;
        if (!synced || closed != 0 || ::rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
            return false;
        m_Temporary.clear();
        return true;
    }

private:
    fs::path m_Target;
    fs::path m_Temporary; // empty when writing in place, or once renamed
    int m_Fd = -1;
};

} // namespace

void CGrd_Batch::add_Layer(std::shared_ptr<ILayer_INFO<int>> layer) {
    m_Layers.push_back(std::move(layer));
    tell_changed();
}

void CGrd_Batch::rem_Layer(int position) {
    m_Layers.erase(m_Layers.begin() + position);
    tell_changed();
}

void CGrd_Batch::rep_Layer(int position, std::shared_ptr<ILayer_INFO<int>> layer) {
    m_Layers[position] = std::move(layer);
    tell_changed();
}

std::shared_ptr<ILayer_INFO<int>> CGrd_Batch::get_Layer(int position) {
    return m_Layers[position];
}

int CGrd_Batch::save_file(std::wstring path) {
    CBatchFileWriter file(path);
    if (!file.open()) {
        log_Add(SEV_ERROR, L"Cannot create batch file: " + path);
        return STATUS_FAILED;
    }
    IBatchLiner* liner = batch_liner();
    std::string content;
    int result = 1;
    for (int i = idx_bgn(); i < idx_end(); ++i) {
        auto info = get_Layer(i);
        const std::wstring name = info->get_NameEXTERNAL();
        const std::wstring line = liner->export_Entry(info);

        // Only a line that reads back as this very grid is written: no fields can be
        // quoted, so a comma, a line break, outer blanks or a leading "#" in the name
        // would turn it into another grid, a comment or nothing. A leading U+FEFF would
        // read back as a byte-order mark on the first line.
        bool writable = !line.empty() && utf8_encodable(line) &&
                        line.find_first_of(L"\r\n") == std::wstring::npos && trim(line) == line &&
                        !is_Skipped(line) && line[0] != 0xFEFF;
        if (writable) {
            auto entry = parse_line(strip_gdal_prefix(line));
            writable = is_valid(entry) && entry->m_Path == name;
        }
        if (!writable) {
            log_Add(SEV_ERROR, L"Cannot write a batch file line for: " + name);
            result = 10;
            continue;
        }
        content += to_utf8(line);
        content += '\n';
    }
    if (!file.write(content) || !file.commit()) {
        log_Add(SEV_ERROR, L"Cannot write batch file: " + path);
        return STATUS_FAILED;
    }
    return result;
}

int CGrd_Batch::load_file(std::wstring path, bool append) {
    std::ifstream in(to_path(path), std::ios::binary);
    if (!in) {
        log_Add(SEV_ERROR, L"Selected batch file could not be opened for reading.");
        return STATUS_FAILED;
    }
    // Read as bytes and decode explicitly: the file is UTF-8 whatever the locale.
    std::string content;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        content.append(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        log_Add(SEV_ERROR, L"Cannot read batch file: " + path);
        return STATUS_FAILED;
    }

    IBatchLiner* liner = batch_liner();
    std::vector<std::shared_ptr<ILayer_INFO<int>>> loaded;
    // Editors may put a byte-order mark in front; it is not part of the first path.
    size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        ++number;
        const std::wstring trimmed = trim(from_utf8(content.substr(start, end - start)));
        start = end + 1;
        if (is_Skipped(trimmed))
            continue;

        const std::wstring processed = strip_gdal_prefix(trimmed);
        auto entry = decoded_cleanly(trimmed) ? parse_line(processed) : nullptr;
        if (!is_valid(entry)) {
            log_Add(SEV_ERROR, L"Invalid batch file line " + std::to_wstring(number) + L" in " +
                                   path + L": " + printable(trimmed));
            continue;
        }
        auto info = liner->import_Entry(*entry);
        if (!info) {
            log_Add(SEV_ERROR, L"Unsupported input grid type in line: " + printable(processed));
            continue;
        }
        loaded.push_back(std::move(info));
    }

    if (!append)
        m_Layers.clear();
    m_Layers.insert(m_Layers.end(), loaded.begin(), loaded.end());
    return STATUS_OK;
}

int CGrd_Batch::load_entry(std::wstring line, bool append) {
    const std::wstring trimmed = trim(line);
    if (is_Skipped(trimmed))
        return STATUS_FAILED;
    const std::wstring processed = strip_gdal_prefix(trimmed);
    auto entry = parse_line(processed);
    if (!is_valid(entry))
        return STATUS_FAILED;
    if (!append)
        m_Layers.clear();
    auto info = batch_liner()->import_Entry(*entry);
    if (!info) {
        log_Add(SEV_ERROR, L"Unsupported input grid type in line: " + printable(processed));
        return STATUS_FAILED;
    }
    m_Layers.push_back(std::move(info));
    return STATUS_OK;
}

std::shared_ptr<IGrd_Batch> Mk_GrdBatch() {
    return std::make_shared<CGrd_Batch>();
}

} // namespace qtr
