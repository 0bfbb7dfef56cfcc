#include "core/model/batch_entry.h"

#include "core/services/text_util.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {

// The value without sign must be a magnitude that fits in 32 bits signed, so -2147483648
// (whose magnitude has no 32-bit value) is refused where the field's magnitude is stored.
bool parse_magnitude(const std::wstring& text, int& value) {
    int v = 0;
    if (!parse_batch_int(text, v) || v == std::numeric_limits<int>::min())
        return false;
    value = v < 0 ? -v : v;
    return true;
}

} // namespace

bool is_batch_auto(const std::wstring& text) {
    return text == L"x" || text == L"X";
}

bool parse_batch_int(const std::wstring& text, int& value) {
    return parse_Int32(text, value);
}

bool parse_batch_real(const std::wstring& text, double& value) {
    // The whole field is the number; an exponent must be complete.
    std::size_t pos = 0;
    std::string narrow;
    if (!scan_RealText(text, pos, narrow) || pos != text.size())
        return false;
    // from_chars ignores the locale's decimal point and takes no leading "+".
    const char* first = narrow.c_str();
    if (*first == '+')
        ++first;
    double v = 0.0;
    auto res = std::from_chars(first, narrow.c_str() + narrow.size(), v);
    if (res.ec != std::errc() || res.ptr != narrow.c_str() + narrow.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

CBatchEntry::CBatchEntry(const wchar_t* line, bool flag) {
    if (line == nullptr)
        throw std::logic_error("CBatchEntry: null line");
    m_Raw = line;
    m_Valid = ParseRawString(m_Raw, flag);
}

bool CBatchEntry::ParseRawString(const std::wstring& line, bool /*flag*/) {
    std::vector<std::wstring> fields;
    if (!line.empty()) {
        size_t start = 0;
        while (true) {
            size_t comma = line.find(L',', start);
            std::wstring field = trim(line.substr(
                start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
            if (field.empty())
                return false;
            fields.push_back(field);
            if (comma == std::wstring::npos)
                break;
            start = comma + 1;
        }
    }
    switch (fields.size()) {
    case 6:
        return import_v6(fields);
    case 7:
        return import_v7(fields);
    case 8:
        return import_v8(fields);
    default:
        return false;
    }
}

bool CBatchEntry::import_v6(const std::vector<std::wstring>& fields) {
    return import_fields(fields);
}
bool CBatchEntry::import_v7(const std::vector<std::wstring>& fields) {
    return import_fields(fields);
}
bool CBatchEntry::import_v8(const std::vector<std::wstring>& fields) {
    return import_fields(fields);
}

bool CBatchEntry::import_fields(const std::vector<std::wstring>& f) {
    const size_t n = f.size();
    m_Path = f[0];
    m_FileType = f[n - 1];
    m_FieldCount = static_cast<int>(n);
    m_Valid = true;

    auto fail = [this]() {
        m_Valid = false;
        return false;
    };
    if (is_batch_auto(f[1]))
        m_CellSize = 0.0;
    else if (!parse_batch_real(f[1], m_CellSize))
        return fail();
    if (is_batch_auto(f[3]))
        m_RowCount = 0;
    else if (!parse_batch_int(f[3], m_RowCount))
        return fail();
    if (is_batch_auto(f[4]))
        m_ColCount = 0;
    else if (!parse_batch_int(f[4], m_ColCount))
        return fail();
    if (!parse_magnitude(f[2], m_Background))
        return fail();
    if (n == 8) {
        if (is_batch_auto(f[6])) {
            m_NoData = 0;
        } else {
            // Kept with its sign: a negative no-data value -k makes only the cells of -k
            // no-data, and the cells of +k stay class k.
            if (!parse_batch_int(f[6], m_NoData))
                return fail();
            m_NoDataGiven = true;
        }
    }
    if (n >= 7 && !parse_batch_int(f[5], m_Band))
        return fail();
    return m_Valid;
}

} // namespace qtr
