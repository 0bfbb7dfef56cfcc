#include "core/engine/resultset_std.h"

#include "core/engine/out_files.h"
#include "core/metrics/metrics.h"

#include <algorithm>
#include <fstream>

namespace qtr {

namespace {

wchar_t const* const SEPARATOR = L" , ";
std::size_t const SEPARATOR_SIZE = 3;

bool usable(std::wostream& s) {
    if (!s.good())
        return false;
    if (auto* file = dynamic_cast<std::wofstream*>(&s))
        return file->is_open();
    return true;
}

// A line end that is flushed at once, as every row of the result files is.
void end_Line(std::wostream& s) {
    s << L'\n' << std::flush;
}

} // namespace

CResultsetSTD::CResultsetSTD(int run_id, std::wstring source_name)
    : m_RunID(run_id), m_SourceName(std::move(source_name)) {
    m_LayoutIds.emplace(std::make_pair(std::vector<int>(), std::vector<unsigned char>()), 0u);
}

std::uint32_t CResultsetSTD::next_Layout(std::uint32_t from, int metric, int type) {
    {
        Layout const& l = m_Layouts[from];
        if (l.next_type == type && l.next_metric == metric)
            return l.next;
    }
    auto const key = std::make_tuple(from, metric, type);
    auto found = m_Next.find(key);
    std::uint32_t to = 0;
    if (found != m_Next.end()) {
        to = found->second;
    } else {
        Layout const& l = m_Layouts[from];
        std::vector<int> metrics = l.metrics;
        std::vector<unsigned char> types = l.types;
        auto const it = std::lower_bound(metrics.begin(), metrics.end(), metric);
        auto const pos = it - metrics.begin();
        if (it != metrics.end() && *it == metric) {
            types[static_cast<std::size_t>(pos)] = static_cast<unsigned char>(type);
        } else {
            metrics.insert(it, metric);
            types.insert(types.begin() + pos, static_cast<unsigned char>(type));
        }
        auto const id = static_cast<std::uint32_t>(m_Layouts.size());
        auto const ins = m_LayoutIds.emplace(std::make_pair(metrics, types), id);
        if (ins.second) {
            Layout n;
            n.metrics = std::move(metrics);
            n.types = std::move(types);
            m_Layouts.push_back(std::move(n));
        }
        to = ins.first->second;
        m_Next.emplace(key, to);
    }
    Layout& l = m_Layouts[from];
    l.next_metric = metric;
    l.next_type = type;
    l.next = to;
    return to;
}

void CResultsetSTD::store(int cls, int patch, int metric, int type, double value) {
    // A row's values mostly come one after the other: the open row needs no lookup.
    if (!m_OpenRow || cls != m_OpenClass || patch != m_OpenPatch) {
        Row& found = m_Results[cls][patch];
        if (m_OpenRow) {
            m_LastRowSize = m_OpenRow->values.size();
            m_OpenRow->values.shrink_to_fit();
        }
        m_OpenRow = &found;
        m_OpenClass = cls;
        m_OpenPatch = patch;
        if (found.values.empty())
            found.values.reserve(m_LastRowSize);
    }
    Row& row = *m_OpenRow;
    std::size_t pos = 0;
    bool present = false;
    {
        Layout const& l = m_Layouts[row.layout];
        // Metrics mostly arrive in ascending order, each past the row's last one.
        auto const it = !l.metrics.empty() && metric > l.metrics.back()
                            ? l.metrics.end()
                            : std::lower_bound(l.metrics.begin(), l.metrics.end(), metric);
        pos = static_cast<std::size_t>(it - l.metrics.begin());
        present = it != l.metrics.end() && *it == metric;
        if (!present || l.types[pos] != type)
            row.layout = next_Layout(row.layout, metric, type);
    }
    if (present)
        row.values[pos] = value;
    else
        row.values.insert(row.values.begin() + static_cast<std::ptrdiff_t>(pos), value);
    reg_MetricLevel(cls, patch);
}

void CResultsetSTD::reg_MetricLevel(int cls, int patch) {
    if (cls > 0 && patch > 0)
        m_PatchLevel = true;
    else if (cls > 0 && patch < 0)
        m_ClassLevel = true;
    else if (cls < 0 && patch < 0)
        m_LandsLevel = true;
}

void CResultsetSTD::add_res_nop(int cls, int patch, int metric) {
    store(cls, patch, metric, RESULT_NONE, 0.0);
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, std::wstring const& text) {
    // Nothing calls this form; the text is kept as a registered text of its own.
    add_res_str(cls, patch, metric, reg_String(text));
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, int text_id) {
    store(cls, patch, metric, RESULT_TEXT, static_cast<double>(text_id));
}

void CResultsetSTD::add_res_dbl(int cls, int patch, int metric, double value) {
    store(cls, patch, metric, RESULT_REAL, value);
}

void CResultsetSTD::add_res_int(int cls, int patch, int metric, int value) {
    store(cls, patch, metric, RESULT_INTEGER, static_cast<double>(value));
}

int CResultsetSTD::reg_String(std::wstring const& text) {
    int const id = static_cast<int>(m_Texts.size());
    m_Texts[id] = text;
    return id;
}

void CResultsetSTD::append_Text(std::wstring& out, Row const& row, std::size_t pos) const {
    int const type = m_Layouts[row.layout].types[pos];
    double const value = row.values[pos];
    if (type == RESULT_TEXT) {
        // A text id never registered reads as the empty text.
        auto const it = m_Texts.find(static_cast<int>(value));
        append_Result(out, type, value, it == m_Texts.end() ? std::wstring() : it->second, -1);
    } else {
        append_Result(out, type, value, std::wstring(), -1);
    }
}

std::vector<int> CResultsetSTD::get_Classes() {
    std::vector<int> out;
    for (auto const& c : m_Results)
        if (c.first > 0)
            out.push_back(c.first);
    return out;
}

std::vector<int> CResultsetSTD::get_Patches(int cls) {
    std::vector<int> out;
    auto const c = m_Results.find(cls);
    if (c != m_Results.end())
        for (auto const& p : c->second)
            out.push_back(p.first);
    return out;
}

std::vector<int> CResultsetSTD::get_Metrics(int cls, int patch) {
    std::vector<int> out;
    auto const c = m_Results.find(cls);
    if (c == m_Results.end())
        return out;
    auto const p = c->second.find(patch);
    if (p == c->second.end())
        return out;
    return m_Layouts[p->second.layout].metrics;
}

std::wstring CResultsetSTD::get_Result(int cls, int patch, int metric) {
    try {
        auto const c = m_Results.find(cls);
        if (c == m_Results.end())
            return L"R_ERR";
        auto const p = c->second.find(patch);
        if (p == c->second.end())
            return L"R_ERR";
        auto const& metrics = m_Layouts[p->second.layout].metrics;
        auto const m = std::lower_bound(metrics.begin(), metrics.end(), metric);
        if (m == metrics.end() || *m != metric)
            return L"R_ERR";
        std::wstring text;
        append_Text(text, p->second, static_cast<std::size_t>(m - metrics.begin()));
        return text;
    } catch (...) {
        return L"ERR";
    }
}

bool CResultsetSTD::has_Level(int level) {
    switch (level) {
    case 2:
        return m_PatchLevel;
    case 3:
        return m_ClassLevel;
    case 4:
        return m_LandsLevel;
    default:
        return false;
    }
}

template <typename Pred> bool CResultsetSTD::gen_Header(std::wostream& out, Pred wanted) {
    if (!usable(out))
        return false;
    for (auto const& c : m_Results) {
        for (auto const& p : c.second) {
            if (!wanted(c.first, p.first) || p.second.values.empty())
                continue;
            wchar_t const* sep = L"";
            for (int metric : m_Layouts[p.second.layout].metrics) {
                out << sep << get_NameGUI(metric);
                sep = SEPARATOR;
            }
            end_Line(out);
            return true;
        }
    }
    return false;
}

bool CResultsetSTD::gen_PatchFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls != -1 && patch != -1; });
}

bool CResultsetSTD::gen_ClassFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls != -1 && patch == -1; });
}

bool CResultsetSTD::gen_LandsFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls == -1 && patch == -1; });
}

bool CResultsetSTD::export_ToTEXT(COutFiles& files, bool with_adj, bool headers) {
    bool ok = true;
    if (headers) {
        // A header that did not reach its file is a lost write like any row.
        if (gen_PatchFileHEADER(*files.m_Patch) && !files.m_Patch->good())
            ok = false;
        if (gen_ClassFileHEADER(*files.m_Class) && !files.m_Class->good())
            ok = false;
        if (gen_LandsFileHEADER(*files.m_Lands) && !files.m_Lands->good())
            ok = false;
    }
    std::wofstream none;
    std::wostream& adj = (with_adj && m_AdjMatrix) ? *files.m_Adj : none;
    if (!export_ToTEXT(adj, *files.m_Patch, *files.m_Patch, *files.m_Class, *files.m_Lands))
        ok = false;
    return ok;
}

bool CResultsetSTD::export_ToTEXT(std::wostream& adj, std::wostream& /*cell*/, std::wostream& patch,
                                  std::wostream& cls, std::wostream& land) {
    bool const adj_ok = usable(adj) && m_AdjMatrix;
    if (adj_ok)
        adj << m_AdjMatrix->get_OutStr();
    bool const patch_ok = usable(patch);
    bool const class_ok = usable(cls);
    bool const land_ok = usable(land);
    bool wrote_patch = false, wrote_class = false, wrote_land = false;

    // Each row is made up in one buffer and written at once; the streams are flushed at
    // the end, where a lost write shows.
    std::wstring line;
    for (auto const& c : m_Results) {
        for (auto const& p : c.second) {
            std::wostream* out = nullptr;
            bool* wrote = nullptr;
            if (p.first != -1) {
                if (patch_ok)
                    out = &patch, wrote = &wrote_patch;
            } else if (c.first != -1) {
                if (class_ok)
                    out = &cls, wrote = &wrote_class;
            } else if (land_ok) {
                out = &land, wrote = &wrote_land;
            }
            Row const& row = p.second;
            if (!out || row.values.empty())
                continue;
            line.clear();
            for (std::size_t k = 0; k < row.values.size(); ++k) {
                if (k)
                    line.append(SEPARATOR, SEPARATOR_SIZE);
                std::size_t const mark = line.size();
                try {
                    append_Text(line, row, k);
                } catch (...) {
                    line.resize(mark);
                    line += L"ERR";
                }
            }
            line += L'\n';
            *out << line;
            *wrote = true;
        }
    }

    bool ok = true;
    if (adj_ok) {
        adj.flush();
        ok = ok && adj.good();
    }
    for (auto const& s : {std::make_pair(&patch, wrote_patch), std::make_pair(&cls, wrote_class),
                          std::make_pair(&land, wrote_land)})
        if (s.second) {
            s.first->flush();
            ok = ok && s.first->good();
        }
    return ok;
}

std::shared_ptr<IResultsetSTD> Mk_ResultsetSTD(int run_id, std::wstring const& source_name) {
    return std::make_shared<CResultsetSTD>(run_id, source_name);
}

} // namespace qtr
