#pragma once

// The metric analyst: writes every selected patch-, class- and landscape-level metric of
// one consolidated landscape into a result sink.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CClass;
class CLandscape;
class CPatch;
class ILayer_INT32;
class IModel_CAT;
class IResultSink;

class IQTR_Analyst {
public:
    // Writes the levels switched on; always true.
    virtual bool Proceed(bool patch_level, bool class_level, bool land_level) = 0;
    // Re-targets the analyst to another landscape (the pointers are not owned).
    virtual void Reset(std::wstring const& source, ILayer_INT32* layer, IResultSink* sink,
                       IModel_CAT* model, CLandscape* landscape) = 0;
    virtual ~IQTR_Analyst() = default;
};

struct CPatchColumns;

// The caller keeps the layer, sink, model and landscape alive while it calls Proceed.
class CQTR_Analyst : public IQTR_Analyst {
public:
    CQTR_Analyst(std::wstring source, ILayer_INT32* layer, IResultSink* sink, IModel_CAT* model,
                 CLandscape* landscape);

    bool Proceed(bool patch_level, bool class_level, bool land_level) override;
    void Reset(std::wstring const& source, ILayer_INT32* layer, IResultSink* sink,
               IModel_CAT* model, CLandscape* landscape) override;

    // One level each; `source` is the sink's number of the registered source name.
    virtual void process_PatchData(int source);
    virtual void process_ClassData(int source);
    virtual void process_LandsData(int source);
    // `at`: the patch's position in its class's list, where `columns` finds its companions.
    // The patch pass forms its rows itself, many at once.
    virtual void gen_PatchOutput(CPatch* patch, int source, int class_name,
                                 CPatchColumns const& columns, std::size_t at);
    virtual void gen_ClassOutput(std::shared_ptr<CClass> record, int source, int class_name);
    virtual void gen_LandOutput(int source);

    // Companion metric and the selector handed to the record, for the 15 patch families
    // in output order.
    static const int32_t metrics_csd[15][2];
    static const int32_t metrics_cps[15][2];
    static const int32_t metrics_lsd[15][2];
    static const int32_t metrics_lps[15][2];

private:
    // The model's answer for a patch metric; taken from m_PatchSelected while the patch
    // pass runs, since it asks for every metric of every patch.
    bool patch_selected(int metric) const;

    std::wstring m_Source;
    ILayer_INT32* m_Layer;
    IResultSink* m_Sink;
    IModel_CAT* m_Model;
    CLandscape* m_Land;
    std::vector<char> m_PatchSelected; // by metric identifier from the first patch metric

public:
    // The model's answers for class and landscape metrics, asked once per metric and kept
    // until Reset hands over another model: a moving window asks for every window.
    class CSelection {
    public:
        bool selected(IModel_CAT& model, int metric, int level) {
            std::size_t const k = static_cast<std::size_t>(metric - 10000);
            if (k < m_Known.size() && m_Known[k] >= 0)
                return m_Known[k] != 0;
            return ask(model, metric, level);
        }
        void clear() { m_Known.clear(); }

    private:
        bool ask(IModel_CAT& model, int metric, int level);
        std::vector<signed char> m_Known; // by identifier - 10000; -1 not asked yet
    };

private:
    CSelection m_ClassSelection;
    CSelection m_LandSelection;
};

std::shared_ptr<IQTR_Analyst> Mk_QTRAnalyst(std::wstring const& source,
                                            std::shared_ptr<ILayer_INT32> const& layer,
                                            std::shared_ptr<IResultSink> const& sink,
                                            std::shared_ptr<IModel_CAT> const& model,
                                            std::shared_ptr<CLandscape> const& landscape);

// How many values of patch rows are formed at a time before the sink takes them, which
// bounds what waits in memory; 0 restores the default. Tests set it to see the hand-over
// between windows on small landscapes.
void set_PatchRowWindow(std::size_t values);

} // namespace qtr
