/*
 * Carries the line reading and whole-text writing beneath the table file formats. each_SignedLine
 * pulls decoded lines from a CLineReader, trims them, and passes them on once the signature has
 * been seen; writers call open_ForWriting and then write_AndClose.
 */
#include "core/tables/table_text.h"

#include "core/services/text_catalogue.h"
#include "core/services/wide_narrow.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>

namespace qtr {
namespace tbltxt {

std::wstring catalogue(enumCatalogueText id) {
    return get_text(id, LANG_ENGLISH);
}

bool differs(double a, double b) {
    return std::isnan(a) || std::isnan(b) || a != b;
}

CLineReader::CLineReader(const std::wstring& path) : m_in(to_path(path), std::ios::binary) {}

bool CLineReader::next(std::wstring& line) {
    if (!std::getline(m_in, m_raw))
        return false;
    line = from_utf8(m_raw);
    return true;
}

bool each_SignedLine(CLineReader& in, const std::wstring& signature,
                     const std::function<void(const std::wstring&)>& line) {
    bool signatureExpected = true;
    std::wstring text;
    while (in.next(text)) {
        text = trim(text);
        // Skipped lines are dropped before the signature test, so comments may precede the
        // signature.
        if (is_Skipped(text))
            continue;
        if (!signatureExpected) {
            line(text);
        } else if (starts_With(text, signature)) {
            signatureExpected = false;
        } else {
            log_Add(SEV_ERROR, L"Table files require signature.");
            return false;
        }
    }
    // Also reached when the file has no content line at all, so callers must check that they
    // received what they need.
    return true;
}

bool open_ForWriting(std::ofstream& out, const std::wstring& path) {
    out.open(to_path(path), std::ios::binary | std::ios::trunc);
    return out.is_open();
}

bool write_AndClose(std::ofstream& out, const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing first brings errors of buffered output into the stream state before it is read;
    // closing can still fail, hence the second test.
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}

std::string to_FileText(const std::wstring& text) {
    return to_utf8(text);
}

} // namespace tbltxt
} // namespace qtr
