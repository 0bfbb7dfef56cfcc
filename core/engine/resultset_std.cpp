#include "core/engine/resultset_std.h"

#include "core/engine/out_files.h"
#include "core/metrics/metrics.h"

#include <fstream>

namespace qtr {

namespace {

wchar_t const* const SEPARATOR = L" , ";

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
    : m_RunID(run_id), m_SourceName(std::move(source_name)) {}

void CResultsetSTD::store(int cls, int patch, int metric, std::shared_ptr<IResult> value) {
    m_Results[cls][patch][metric] = std::move(value);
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
    store(cls, patch, metric, Mk_Result(m_RunID, RESULT_NONE, 0.0, std::wstring()));
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, std::wstring const& text) {
    // Nothing calls this form; the text is kept as a registered text of its own.
    add_res_str(cls, patch, metric, reg_String(text));
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, int text_id) {
    store(cls, patch, metric, Mk_Result(m_RunID, RESULT_TEXT, 0.0, text_id));
}

void CResultsetSTD::add_res_dbl(int cls, int patch, int metric, double value) {
    store(cls, patch, metric, Mk_Result(m_RunID, RESULT_REAL, value, std::wstring()));
}

void CResultsetSTD::add_res_int(int cls, int patch, int metric, int value) {
    store(cls, patch, metric,
          Mk_Result(m_RunID, RESULT_INTEGER, static_cast<double>(value), std::wstring()));
}

int CResultsetSTD::reg_String(std::wstring const& text) {
    int const id = static_cast<int>(m_Texts.size());
    m_Texts[id] = text;
    return id;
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
    for (auto const& m : p->second)
        out.push_back(m.first);
    return out;
}

std::wstring CResultsetSTD::get_Result(int cls, int patch, int metric) {
    try {
        auto const c = m_Results.find(cls);
        if (c == m_Results.end())
            return L"R_ERR";
        auto const p = c->second.find(patch);
        if (p == c->second.end())
            return L"R_ERR";
        auto const m = p->second.find(metric);
        if (m == p->second.end() || !m->second)
            return L"R_ERR";
        ResultStringDecoder decoder(&m_Texts);
        return m->second->to_s(decoder, -1);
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
            if (!wanted(c.first, p.first) || p.second.empty())
                continue;
            wchar_t const* sep = L"";
            for (auto const& m : p.second) {
                out << sep << get_NameGUI(m.first);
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

    for (auto const& c : m_Results) {
        std::wstring class_sep, land_sep;
        for (auto const& p : c.second) {
            std::wstring patch_sep;
            for (auto const& m : p.second) {
                std::wstring const text = get_Result(c.first, p.first, m.first);
                if (p.first != -1) {
                    if (patch_ok) {
                        patch << patch_sep << text;
                        patch_sep = SEPARATOR;
                    }
                } else if (c.first != -1) {
                    if (class_ok) {
                        cls << class_sep << text;
                        class_sep = SEPARATOR;
                    }
                } else if (land_ok) {
                    land << land_sep << text;
                    land_sep = SEPARATOR;
                }
            }
            if (!land_sep.empty()) {
                end_Line(land);
                land_sep.clear();
                wrote_land = true;
            }
            if (!class_sep.empty()) {
                end_Line(cls);
                class_sep.clear();
                wrote_class = true;
            }
            if (!patch_sep.empty()) {
                end_Line(patch);
                wrote_patch = true;
            }
        }
    }

    bool ok = true;
    if (adj_ok) {
        adj.flush();
        ok = ok && adj.good();
    }
    if (wrote_patch)
        ok = ok && patch.good();
    if (wrote_class)
        ok = ok && cls.good();
    if (wrote_land)
        ok = ok && land.good();
    return ok;
}

std::shared_ptr<IResultsetSTD> Mk_ResultsetSTD(int run_id, std::wstring const& source_name) {
    return std::make_shared<CResultsetSTD>(run_id, source_name);
}

} // namespace qtr
