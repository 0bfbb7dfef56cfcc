/*
 * Loads table files into a reader that answers by census index, and writes files of the same form.
 * read_TableFile passes each line after the signature to a class list recorder or to
 * append_DataRow, then runs the check for the table kind. The check maps each matched census index
 * to its place in the file's class list, and the value getters look up through that map, so they
 * return the fallback until the check has succeeded. Index 0 stands for a class with no match
 * throughout. Rows and lists accumulate, so each load needs a fresh reader.
 */
#include "core/tables/table_square_raw.h"

#include "core/services/complaint_list.h"
#include "core/services/message_format.h"
#include "core/services/status.h"
#include "core/tables/table_class_descriptors.h"
#include "core/tables/table_text.h"

#include <locale>
#include <sstream>

namespace qtr {

const std::wstring QSQ_TABLE_SIGNATURE = L"QSQ_TABLE";
const std::wstring QLN_TABLE_SIGNATURE = L"QLN_TABLE";
const std::wstring HDLIT_SIGNATURE = L"CLASS_LIST_LITERAL";
const std::wstring HDNUM_SIGNATURE = L"CLASS_LIST_NUMERIC";

namespace {

const std::wstring TABLE_COMMENT_1 =
    L"# comment lines start with # and are allowed anywhere in the table";
const std::wstring TABLE_COMMENT_2 = L"# literal class names cannot contain spaces";
const std::wstring TABLE_COMMENT_3_SQUARE =
    L"# the order of rows and column is the one specified in the CLASS_LIST_???????";
const std::wstring TABLE_COMMENT_3_LINEAR =
    L"# the order of values is the one specified in the CLASS_LIST_???????";
const std::wstring TABLE_COMMENT_4 =
    L"# two types of class lists are allowed CLASS_LIST_LITERAL() and CLASS_LIST_NUMERIC(), but "
    L"only the first one encountered is considered";
const std::wstring TABLE_COMMENT_5 = L"# class names or ids will be compared with the class "
                                     L"descriptors in the model and only the matches will be "
                                     L"imported";

// Runs of blanks give no empty pieces, because a piece is stored only when end has moved past pos.
// "a  b " gives "a" and "b".
std::vector<std::wstring> split_AtSpace(const std::wstring& s) {
    std::vector<std::wstring> pieces;
    std::size_t pos = 0;
    while (pos < s.size()) {
        skip_Space(s, pos);
        std::size_t end = pos;
        while (end < s.size() && !is_Space(s[end]))
            ++end;
        if (end > pos)
            pieces.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return pieces;
}

} // namespace

// Dereferences the pointer at once, so it must not be null. The sorted order decides which
// descriptor wins when two share a name or value.
CTable_SquareRaw::CTable_SquareRaw(ITable_ClassDescriptors* descriptors)
    : m_descriptors(descriptors->get_SortedDescriptors()) {}

// The comparison is exact, including case, unlike the keyword search in cleanup_HeaderROW.
int CTable_SquareRaw::get_IDX(const std::wstring& name) const {
    for (const auto& d : m_descriptors)
        if (name == d->get_Name())
            return d->get_IDX();
    return 0;
}

int CTable_SquareRaw::get_IDX(int classValue) const {
    for (const auto& d : m_descriptors)
        if (d->get_ID() == classValue)
            return d->get_IDX();
    return 0;
}

// "CLASS_LIST_LITERAL(Forest, Urban)" becomes "Forest  Urban", ready for splitting at blanks.
void CTable_SquareRaw::cleanup_HeaderROW(std::wstring& line, const std::wstring& keyword) {
    if (!keyword.empty()) {
        const std::wstring key = to_lower(keyword);
        std::wstring kept;
        // Hits are found in a lowered copy but cut from the original at the same offsets, so class
        // names keep their case. This relies on to_lower keeping the length.
        const std::wstring lower = to_lower(line);
        std::size_t pos = 0;
        for (std::size_t hit; (hit = lower.find(key, pos)) != std::wstring::npos;
             pos = hit + key.size())
            kept += line.substr(pos, hit - pos);
        kept += line.substr(pos);
        line.swap(kept);
    }
    std::wstring out;
    out.reserve(line.size());
    for (wchar_t c : line) {
        if (c == L'(' || c == L')')
            continue;
        // A comma has to become a blank rather than vanish, or "1,2" would turn into the single
        // value 12.
        out += (c == L',') ? L' ' : c;
    }
    line.swap(out);
}

// The first list that yields an entry wins and later ones are ignored. An empty list leaves
// m_headerIdx empty, so the next list is still accepted.
int CTable_SquareRaw::record_HeaderLIT(std::wstring line) {
    if (!accepts_Header())
        return STATUS_OK;
    cleanup_HeaderROW(line, HDLIT_SIGNATURE);
    for (const std::wstring& name : split_AtSpace(line))
        m_literal.push_back(name);
    m_headerIdx.clear();
    // Unmatched names keep their slot as 0, so that entry k still belongs to row and column k of
    // the data.
    for (const std::wstring& name : m_literal)
        m_headerIdx.push_back(get_IDX(name));
    return STATUS_OK;
}

// Stops at the first item that is not an integer and keeps what came before: "1, 2, x, 4" gives 1
// and 2.
std::vector<std::int32_t> CTable_SquareRaw::parse_HeaderNUM(std::wstring line) {
    cleanup_HeaderROW(line, HDNUM_SIGNATURE);
    std::vector<std::int32_t> values;
    std::size_t pos = 0;
    std::int32_t v = 0;
    for (;;) {
        skip_Space(line, pos);
        if (!scan_Int32(line, pos, v))
            break;
        values.push_back(v);
    }
    return values;
}

int CTable_SquareRaw::record_HeaderNUM(std::wstring line) {
    if (!accepts_Header()) {
        // Kept aside for a literal list that names no class of the landscape.
        if (m_numeric.empty() && m_laterNumeric.empty())
            m_laterNumeric = parse_HeaderNUM(line);
        return 0;
    }
    m_numeric = parse_HeaderNUM(line);
    m_headerIdx.clear();
    for (std::int32_t value : m_numeric)
        m_headerIdx.push_back(get_IDX(value));
    return STATUS_OK;
}

// Switches to the numeric list kept aside only if no literal name matched and at least one number
// does. Otherwise the literal list stays, and the complaints name its entries.
void CTable_SquareRaw::fall_BackToNumeric() {
    if (!m_numeric.empty() || m_laterNumeric.empty())
        return;
    for (std::int32_t idx : m_headerIdx)
        if (idx != 0)
            return;
    std::vector<std::int32_t> idx;
    bool any = false;
    for (std::int32_t value : m_laterNumeric) {
        idx.push_back(get_IDX(value));
        any = any || idx.back() != 0;
    }
    if (!any)
        return;
    // These change together: a non-empty m_numeric tells check() which list the entries of
    // m_headerIdx came from.
    m_numeric = m_laterNumeric;
    m_headerIdx = idx;
    m_byLaterNumeric = true;
}

// Reads numbers separated by commas up to the first item that does not fit, and ignores the rest:
// "1, 2, x" gives two values. A line without a leading number is stored as an empty row, so it
// still counts in the size checks.
int CTable_SquareRaw::append_DataRow(const std::wstring& line) {
    std::vector<double> row;
    std::size_t pos = 0;
    double v = 0;
    skip_Space(line, pos);
    if (scan_Real(line, pos, v)) {
        row.push_back(v);
        for (;;) {
            // The comma and the number are tried on a copy; pos moves only once both have been
            // read.
            std::size_t p = pos;
            skip_Space(line, p);
            if (p >= line.size() || line[p] != L',')
                break;
            ++p;
            skip_Space(line, p);
            if (!scan_Real(line, p, v))
                break;
            row.push_back(v);
            pos = p;
        }
    }
    m_rows.push_back(std::move(row));
    return STATUS_OK;
}

bool CTable_SquareRaw::validate() {
    return check(false);
}
bool CTable_SquareRaw::validateLINEAR() {
    return check(true);
}

bool CTable_SquareRaw::check(bool linear) {
    // Has to run before n is taken, since it may replace the class list with one of another
    // length.
    fall_BackToNumeric();
    TComplaintList complaints;
    const std::size_t n = m_headerIdx.size();

    complaints.push_back(SEV_ERROR, tbltxt::catalogue(MSG_TABLE_BAD_HEADER), m_headerIdx.empty());

    bool rowCountWrong;
    // A linear table holds its values in the first row, so that row's length is compared with the
    // class list and further rows are not looked at.
    if (linear)
        rowCountWrong = (m_rows.empty() ? 0 : m_rows.front().size()) != n;
    else
        rowCountWrong = m_rows.size() != n;
    complaints.push_back(SEV_ERROR, tbltxt::catalogue(MSG_TABLE_ROW_COUNT), rowCountWrong);

    bool rowSizeWrong = false;
    if (!linear)
        for (const auto& row : m_rows)
            rowSizeWrong = rowSizeWrong || row.size() != n;
    complaints.push_back(SEV_ERROR, tbltxt::catalogue(MSG_TABLE_ROW_SIZE), rowSizeWrong);

    m_position.clear();
    bool duplicate = false;
    bool anyMatched = false;
    bool anyUnmatched = false;
    std::wstring unmatched;
    const bool numeric = !m_numeric.empty();
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t idx = m_headerIdx[k];
        // Unmatched entries leave before the duplicate test, so several of them do not count as a
        // repeated class.
        if (idx == 0) {
            if (anyUnmatched)
                unmatched += L", ";
            unmatched += numeric ? std::to_wstring(m_numeric[k]) : m_literal[k];
            anyUnmatched = true;
            continue;
        }
        anyMatched = true;
        if (!duplicate && m_position.count(idx))
            duplicate = true;
        // After the first repeat no more positions are stored; the file is refused anyway.
        if (duplicate) {
            complaints.push_back(SEV_ERROR, tbltxt::catalogue(MSG_TABLE_REPEATED_CLASS), true);
            continue;
        }
        m_position[idx] = static_cast<std::int32_t>(k);
    }

    bool valid;
    if (m_headerIdx.empty() || !anyMatched || duplicate) {
        complaints.push_back(SEV_ERROR, tbltxt::catalogue(MSG_TABLE_NO_CLASS_MATCH), true);
        valid = false;
    } else {
        complaints.push_back(
            SEV_INFO, format_Message(tbltxt::catalogue(MSG_TABLE_MISMATCHED_CLASSES), unmatched),
            anyUnmatched);
        // Unmatched classes alone do not refuse a file, but their rows and columns still count: a
        // list of three names with one unknown needs 3 by 3 values.
        valid = !rowCountWrong && !rowSizeWrong;
    }
    if (!valid)
        complaints.log_all();
    m_valid = valid;
    return valid;
}

bool CTable_SquareRaw::names_Class(int idx) const {
    return m_valid && m_position.count(idx) != 0;
}

// Call after validate(), which guarantees that every stored position lies inside m_rows;
// validateLINEAR() does not check the number of rows. If the file lists index 3 first and index 1
// second, get_Value(1, 3) reads m_rows[1][0].
double CTable_SquareRaw::get_Value(int i, int j, double fallback) const {
    if (!m_valid)
        return fallback;
    auto pi = m_position.find(i);
    auto pj = m_position.find(j);
    if (pi == m_position.end() || pj == m_position.end())
        return fallback;
    return m_rows[pi->second][pj->second];
}

// Call after validateLINEAR(), whose success means that the first row exists and has one value per
// listed class.
double CTable_SquareRaw::get_ValueLINEAR(int i, double fallback) const {
    if (!m_valid)
        return fallback;
    auto pi = m_position.find(i);
    if (pi == m_position.end())
        return fallback;
    return m_rows.front()[pi->second];
}

namespace tbltxt {

int read_TableFile(const std::wstring& path, TableKind kind, CTable_SquareRaw& reader) {
    CLineReader in(path);
    if (!in.is_Open()) {
        log_Add(SEV_ERROR, L"Cannot open table file");
        return STATUS_FAILED;
    }
    const std::wstring& signature =
        kind == TableKind::Square ? QSQ_TABLE_SIGNATURE : QLN_TABLE_SIGNATURE;
    // A file without content lines gets through here, but the validation below refuses it for lack
    // of a class list.
    const bool signed_file = each_SignedLine(in, signature, [&](const std::wstring& line) {
        if (starts_WithNoCase(line, HDLIT_SIGNATURE))
            reader.record_HeaderLIT(line);
        else if (starts_WithNoCase(line, HDNUM_SIGNATURE))
            reader.record_HeaderNUM(line);
        else
            reader.append_DataRow(line);
    });
    if (!signed_file)
        return STATUS_FAILED;
    const bool valid = kind == TableKind::Square ? reader.validate() : reader.validateLINEAR();
    if (valid && reader.matched_ByLaterNumeric())
        log_Add(SEV_INFO,
                format_Message(L"No class name of the first class list in %s matches the "
                               L"landscape; its classes are matched by the numeric class list "
                               L"instead.",
                               path));
    return valid ? STATUS_OK : STATUS_FAILED;
}

int write_TableFile(const std::wstring& path, TableKind kind, ITable_ClassDescriptors* descriptors,
                    const std::function<double(int, int)>& value) {
    const bool square = kind == TableKind::Square;
    const auto sorted = descriptors->get_SortedDescriptors();

    std::ostringstream names, values, data;
    // The classic locale keeps the decimal point and leaves out digit grouping; a comma from
    // another locale would read as a separator.
    for (std::ostringstream* s : {&names, &values, &data})
        s->imbue(std::locale::classic());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const char* sep = k ? ", " : "";
        names << sep << to_FileText(sorted[k]->get_Name());
        values << sep << sorted[k]->get_ID();
    }
    if (square) {
        // Rows and columns follow the same sorted order as both class lists, which is how the
        // reader ties a value to its classes.
        for (const auto& r : sorted) {
            for (std::size_t k = 0; k < sorted.size(); ++k)
                data << (k ? ", " : "") << value(r->get_IDX(), sorted[k]->get_IDX());
            data << '\n';
        }
    } else {
        for (std::size_t k = 0; k < sorted.size(); ++k)
            data << (k ? ", " : "") << value(sorted[k]->get_IDX(), sorted[k]->get_IDX());
        data << '\n';
    }

    // The whole text is built before the file is opened, because opening truncates what was there.
    // The signature goes first, as the reader demands it on the first content line.
    std::string text;
    text += to_FileText(square ? QSQ_TABLE_SIGNATURE : QLN_TABLE_SIGNATURE) + '\n';
    for (const std::wstring* c : {&TABLE_COMMENT_1, &TABLE_COMMENT_2,
                                  square ? &TABLE_COMMENT_3_SQUARE : &TABLE_COMMENT_3_LINEAR,
                                  &TABLE_COMMENT_4, &TABLE_COMMENT_5})
        text += to_FileText(*c) + '\n';
    // The literal list comes first and so takes precedence on reading; the numeric one serves when
    // no name matches.
    text += to_FileText(HDLIT_SIGNATURE) + '(' + names.str() + ")\n";
    text += to_FileText(HDNUM_SIGNATURE) + '(' + values.str() + ")\n";
    text += data.str();

    std::ofstream out;
    if (!open_ForWriting(out, path) || !write_AndClose(out, text)) {
        log_Add(SEV_ERROR, format_Message(L"Cannot open file : %s", path));
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

} // namespace tbltxt
} // namespace qtr
