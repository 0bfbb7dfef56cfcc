/*
 * Keeps one descriptor per class of a layer, stored by census index, and exchanges them with
 * comma-separated text. The constructor generates a descriptor for each census entry and then
 * applies the file that the layer description names. A load changes only the name and flags of
 * descriptors that exist, so several files can be applied one after another. Lookups ignore the
 * sign of the index or class value, and slots below the first census index stay empty, which is
 * why walks over the whole vector test each pointer.
 */
#include "core/tables/table_class_descriptors.h"

#include "core/services/census.h"
#include "core/services/message_format.h"
#include "core/services/status.h"
#include "core/tables/table_text.h"

#include <algorithm>
#include <exception>
#include <set>
#include <sstream>

namespace qtr {

namespace {

const std::wstring DESCRIPTOR_HEADER_ARR[] = {L"ID", L"Name", L"Enabled", L"IsBackground"};
const std::wstring DESCRIPTOR_HEADER_STR = L"ID, Name, Enabled, IsBackground";

// The table generator writes this line above the header.
const std::wstring QCD_TABLE_SIGNATURE = L"QCD_TABLE";

const wchar_t* const OPEN_FAILED = L"Cannot open class descriptor file";

} // namespace

// The vector is sized from m_idxEnd, which works because m_idxEnd is declared before m_descriptors
// and members are initialised in declaration order. Slots start at 0 so that a census index can be
// used directly.
CTable_ClassDescriptors::CTable_ClassDescriptors(std::shared_ptr<ICensus> census,
                                                 ILayer_INFO<int>* info)
    : m_idxBgn(census->idx_bgn(false)), m_idxEnd(census->idx_end()),
      m_descriptors(static_cast<std::size_t>(m_idxEnd)) {
    // Held in 64 bits because the magnitude of the smallest 32-bit int, 2147483648, does not fit
    // an int.
    const std::int64_t background = magnitude(info->get_BackgroundValue());
    for (int i = census->idx_bgn(false); i < census->idx_end(); ++i) {
        const ICensus::Item& item = (*census)[i];
        const int v = item.class_value;
        auto d = Mk_ClassDescriptor(v, item.idx, format_Message(L"cls_%d", v),
                                    v == info->get_BackgroundValue());
        // Background is matched by magnitude: with a background value of -9999, a class 9999 is
        // flagged too, though the exact comparison above gave false for it.
        if (magnitude(v) == background) {
            d->set_Background(true);
            d->set_BackgroundSTD(true);
        }
        // item.idx must lie below m_idxEnd; nothing checks it here.
        m_descriptors[item.idx] = d;
    }
    const std::wstring cpf = info->get_NameCPF();
    // The status can be ignored: LoadTXT reports failure only before it has touched a descriptor,
    // so the generated set stays whole. The qualified name makes plain that no override is called
    // during construction.
    if (!cpf.empty())
        CTable_ClassDescriptors::LoadTXT(cpf);
}

std::shared_ptr<IClassDescriptor> CTable_ClassDescriptors::by_idx(int idx) {
    return m_descriptors[static_cast<std::size_t>(magnitude(idx))];
}

IClassDescriptor* CTable_ClassDescriptors::peek_idx(int idx) {
    return m_descriptors[static_cast<std::size_t>(magnitude(idx))].get();
}

// Scans from the lowest index, so if the layer holds both 7 and -7, either value finds the one
// with the lower census index.
std::shared_ptr<IClassDescriptor> CTable_ClassDescriptors::by_id(int value) {
    for (const auto& d : m_descriptors)
        if (d && magnitude(d->get_ID()) == magnitude(value))
            return d;
    return nullptr;
}

std::vector<std::shared_ptr<IClassDescriptor>> CTable_ClassDescriptors::get_SortedDescriptors() {
    std::vector<std::shared_ptr<IClassDescriptor>> sorted;
    // Starting at m_idxBgn keeps the empty slots out, since the comparison below dereferences
    // without a test. It relies on the census having filled every slot from there on.
    for (int i = m_idxBgn; i < m_idxEnd; ++i)
        sorted.push_back(m_descriptors[i]);
    // The order is by signed value, so -9999 comes before 1.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a->get_ID() < b->get_ID(); });
    return sorted;
}

// Counted afresh on each call, so flags changed by a later file load are taken into account.
int CTable_ClassDescriptors::get_EnabledClassCount() {
    int n = 0;
    for (const auto& d : m_descriptors)
        if (d && d->is_Enabled() && !d->is_Background())
            ++n;
    return n;
}

std::vector<int> CTable_ClassDescriptors::get_BackgroundClasses() {
    std::vector<int> indices;
    for (const auto& d : m_descriptors)
        if (d && d->is_Background())
            indices.push_back(d->get_IDX());
    std::sort(indices.begin(), indices.end());
    return indices;
}

std::vector<std::wstring> CTable_ClassDescriptors::SplitRow(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(L',', start);
        const std::size_t end = comma == std::wstring::npos ? line.size() : comma;
        // Emptiness is tested before trimming. "5,,oak" gives two fields and moves oak to the
        // left, while "5, ,oak" gives three, the middle one empty.
        if (end > start)
            fields.push_back(trim(line.substr(start, end - start)));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

bool CTable_ClassDescriptors::ValidateHeader(const std::vector<std::wstring>& fields) {
    if (fields.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!equals_NoCase(fields[i], DESCRIPTOR_HEADER_ARR[i]))
            return false;
    return true;
}

bool CTable_ClassDescriptors::to_bool(const std::wstring& field, bool fallback) {
    if (field.empty())
        return fallback;
    // Only the first letter decides, so "T" and "true" are equal, while "1" or "yes" gives the
    // fallback.
    if (field[0] == L't' || field[0] == L'T')
        return true;
    if (field[0] == L'f' || field[0] == L'F')
        return false;
    return fallback;
}

int CTable_ClassDescriptors::LoadTXT(std::wstring path) {
    tbltxt::CLineReader in(path);
    if (!in.is_Open()) {
        log_Add(SEV_ERROR, OPEN_FAILED);
        return STATUS_FAILED;
    }
    bool firstLine = true;
    bool headerExpected = true;
    std::set<int> used;
    std::wstring line;
    while (in.next(line)) {
        line = trim(line);
        if (is_Skipped(line))
            continue;
        // The signature is optional but accepted only as the first line that is not skipped; a
        // file may begin with the header instead.
        if (firstLine) {
            firstLine = false;
            if (starts_With(line, QCD_TABLE_SIGNATURE))
                continue;
        }
        const std::vector<std::wstring> fields = SplitRow(line);
        if (headerExpected) {
            if (!ValidateHeader(fields)) {
                log_Add(SEV_ERROR, L"Invalid class descriptors header");
                return STATUS_FAILED;
            }
            headerExpected = false;
            continue;
        }
        // Stays false when the row is too short or its id is not an integer. Repeated and unknown
        // classes set it to true, because they log a message of their own.
        bool applied = false;
        try {
            int c = 0;
            // A short row (a line of commas included) has no fields to read.
            if (fields.size() >= 4 && parse_Int32(fields[0], c)) {
                applied = true;
                const std::wstring& name = fields[1];
                // Unclear flags leave a class enabled and not background: "5, oak, ?, ?" is read
                // that way.
                const bool enabled = to_bool(fields[2], true);
                const bool background = to_bool(fields[3], false);
                // The first row for a class value wins. The value is recorded before the lookup,
                // so a repeat is reported as such even if the layer lacks the class.
                if (!used.insert(c).second) {
                    log_Add(SEV_INFO,
                            format_Message(L"Class %d [%s] already used once in the class "
                                           L"descriptors file.",
                                           c, name));
                } else if (auto d = by_id(c)) {
                    d->set_Name(name);
                    d->set_Enabled(enabled);
                    d->set_Background(background);
                } else {
                    log_Add(SEV_INFO, format_Message(L"Class %d [%s] not present in the "
                                                     L"current landscape. Ignored.",
                                                     c, name));
                }
            }
        } catch (const std::exception&) {
            // An exception costs only this row: it is logged below and the loop goes on with the
            // next line.
            applied = false;
        }
        if (!applied)
            log_Add(SEV_INFO, format_Message(L"Unexpected error while processing row: %s.", line));
    }
    // Skipped rows do not fail the load, and the path is remembered only when the load succeeds.
    SetLastPath(path);
    return STATUS_OK;
}

int CTable_ClassDescriptors::SaveTXT(std::wstring path) {
    const auto sorted = get_SortedDescriptors();
    std::ofstream out;
    if (!tbltxt::open_ForWriting(out, path)) {
        log_Add(SEV_ERROR, OPEN_FAILED);
        return STATUS_FAILED;
    }
    std::ostringstream text;
    // A locale that groups digits could write 12345 as 12,345, and that comma would split the id
    // into two fields on loading.
    text.imbue(std::locale::classic());
    text << tbltxt::to_FileText(DESCRIPTOR_HEADER_STR) << '\n';
    // Names are written without quotes, so a name must not contain a comma if the row is to be
    // read back with the same fields.
    for (const auto& d : sorted)
        text << d->get_ID() << ", " << tbltxt::to_FileText(d->get_Name()) << ", "
             << (d->is_Enabled() ? "true" : "false") << ", "
             << (d->is_Background() ? "true" : "false") << '\n';
    if (!tbltxt::write_AndClose(out, text.str())) {
        log_Add(SEV_ERROR, OPEN_FAILED);
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

} // namespace qtr
