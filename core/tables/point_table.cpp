/*
 * Reads and writes sample points as bracketed triples in a signed text file. Loading joins the
 * lines it is given into one string, scans points from the front until none matches, and accepts
 * the file only when nothing but space remains. Duplicates are then moved to a separate list, so
 * the table holds one point per id and per cell.
 */
#include "core/tables/point_table.h"

#include "core/services/status.h"
#include "core/tables/table_text.h"

#include <locale>
#include <set>
#include <sstream>
#include <utility>

namespace qtr {

const std::wstring QPT_TABLE_SIGNATURE = L"QPT_TABLE";
const std::wstring QPT_TABLE_SYNOPSIS =
    L"# contains point coordinates of the following form: [id : row : column] or "
    L"[id:row:column]\n"
    L"# id values must be unique integer values, duplicates will be ignored,\n"
    L"# row and column values must be integer values within the ranges specific to the target "
    L"dataset,\n"
    L"# out of range and duplicate coordinates will be ignored\n";

namespace {

// On a mismatch the position may already have moved past the space, which is why scan_Point works
// on a copy of it.
bool expect(const std::wstring& s, std::size_t& pos, wchar_t c) {
    skip_Space(s, pos);
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool scan_Field(const std::wstring& s, std::size_t& pos, std::int32_t& v) {
    skip_Space(s, pos);
    return scan_Int32(s, pos, v);
}

// One "[id : row : column]"; pos is left untouched on failure.
bool scan_Point(const std::wstring& s, std::size_t& pos, CPointRC& pt) {
    std::size_t p = pos;
    // The chain stops at the first mismatch, so pt can be left half filled: "[7 : 3]" may set id
    // and row but not col. LoadTXT stores pt only after a success.
    if (!expect(s, p, L'[') || !scan_Field(s, p, pt.id) || !expect(s, p, L':') ||
        !scan_Field(s, p, pt.row) || !expect(s, p, L':') || !scan_Field(s, p, pt.col) ||
        !expect(s, p, L']'))
        return false;
    pos = p;
    return true;
}

} // namespace

int CPointTable::LoadTXT(std::wstring path) {
    tbltxt::CLineReader in(path);
    if (!in.is_Open()) {
        log_Add(SEV_ERROR, L"Point table file cannot be opened for loading.");
        return STATUS_FAILED;
    }
    std::wstring points;
    // Lines are joined without a separator, so a line may hold several points and a point may run
    // over two lines, as in "[1 : 2" followed by ": 3]".
    if (!tbltxt::each_SignedLine(in, QPT_TABLE_SIGNATURE,
                                 [&](const std::wstring& line) { points += line; }))
        return STATUS_FAILED;
    if (points.empty())
        return STATUS_FAILED;

    std::size_t pos = 0;
    CPointRC pt{0, 0, 0};
    while (scan_Point(points, pos, pt))
        m_points.push_back(pt);
    skip_Space(points, pos);
    // Leftover text such as the x in "[1:2:3] x" rejects the file and empties the table, rather
    // than keeping the points scanned before it.
    if (pos != points.size()) {
        m_points.clear();
        return STATUS_FAILED;
    }
    remove_duplicates();
    return STATUS_OK;
}

void CPointTable::remove_duplicates() {
    std::set<std::int32_t> ids;
    std::set<std::pair<std::int32_t, std::int32_t>> cells;
    std::vector<CPointRC> kept;
    // A point dropped for its id leaves its cell free for a later point.
    for (const CPointRC& p : m_points) {
        // For (1,5,5), (1,6,6), (2,6,6), (3,5,5) the second goes for its id and never claims cell
        // (6,6), so the third stays; the fourth goes because (5,5) is taken.
        if (!ids.insert(p.id).second)
            m_dropped.push_back({p, CPointDropped::DUPLICATE_ID});
        else if (!cells.insert({p.row, p.col}).second)
            m_dropped.push_back({p, CPointDropped::DUPLICATE_CELL});
        else
            kept.push_back(p);
    }
    m_points.swap(kept);
}

int CPointTable::SaveTXT(std::wstring path) {
    std::ofstream out;
    if (!tbltxt::open_ForWriting(out, path)) {
        log_Add(SEV_ERROR, L"Point table file cannot be opened for saving.");
        return STATUS_FAILED;
    }
    std::ostringstream text;
    // The classic locale writes 12345 without a grouping mark, which would break the integer when
    // read back.
    text.imbue(std::locale::classic());
    text << tbltxt::to_FileText(QPT_TABLE_SIGNATURE) << '\n'
         << tbltxt::to_FileText(QPT_TABLE_SYNOPSIS) << '\n';
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const CPointRC& p = m_points[i];
        text << '[' << p.id << " : " << p.row << " : " << p.col << ']';
        // Seven points to a line: the break follows i = 6, 13 and so on.
        if ((i + 1) % 7 == 0)
            text << '\n';
    }
    if (!tbltxt::write_AndClose(out, text.str())) {
        log_Add(SEV_ERROR, L"Point table file cannot be opened for saving.");
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

std::shared_ptr<IPointTable> Mk_PointTable() {
    return std::make_shared<CPointTable>();
}

} // namespace qtr
