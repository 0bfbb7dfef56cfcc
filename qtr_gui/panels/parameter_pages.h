#pragma once

// What a class page and its landscape page share when both carry the same parameter
// rows: the edge share of "Area - Edge", the search radius and threshold distance of
// "Aggregation". The form members go inside the form base's declaration; the page class
// relabels the rows and edits them.

#include "qtr_gui/panels/metric_page.h"
#include "qtr_gui/panels/parameter_rows.h"

#include <wx/button.h>
#include <wx/stattext.h>

// clang-format off
#define QTR_EDGE_SHARE_MEMBERS                                                                     \
    virtual void OnBTN_BkBgEdgeChangeClick(wxCommandEvent& event) { event.Skip(); }                \
    wxStaticText* m_LBL_BkBgEdge = nullptr;                                                        \
    wxButton* m_BTN_BkBgEdgeChange = nullptr;

#define QTR_AGGREGATION_MEMBERS                                                                    \
    virtual void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) { event.Skip(); }            \
    virtual void OnBTN_ThresholdChangeClick(wxCommandEvent& event) { event.Skip(); }               \
    wxStaticText* m_LBL_SearchRadius = nullptr;                                                    \
    wxButton* m_BTN_SearchRadiusChange = nullptr;                                                  \
    wxStaticText* m_LBL_Threshold = nullptr;                                                       \
    wxButton* m_BTN_ThresholdChange = nullptr;
// clang-format on

namespace qtr {

template <class Form> class CEdgeSharePage : public CParameterPage<Form> {
public:
    void OnBTN_BkBgEdgeChangeClick(wxCommandEvent&) override {
        CEdgeShareRow::edit(this, *this->m_Model, this->m_Owner);
    }
    void refresh_BkBgProportion() {
        this->m_LBL_BkBgEdge->SetLabel(CEdgeShareRow::sentence(*this->m_Model));
    }

protected:
    void show_Parameters(int code) override {
        if (code == UPDATE_ALL || code == UPDATE_BGND_PART_EDGE)
            refresh_BkBgProportion();
    }
};

// A new radius relabels the threshold sentence too.
template <class Form> class CAggregationPage : public CParameterPage<Form> {
public:
    void OnBTN_SearchRadiusChangeClick(wxCommandEvent&) override {
        kSearchRadiusRow.edit(this, *this->m_Model, this->m_Owner);
    }
    void OnBTN_ThresholdChangeClick(wxCommandEvent&) override {
        kThresholdRow.edit(this, *this->m_Model, this->m_Owner);
    }

protected:
    void show_Parameters(int code) override {
        if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS)
            this->m_LBL_SearchRadius->SetLabel(kSearchRadiusRow.sentence(*this->m_Model));
        if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS || code == UPDATE_THRESHOLD_DISTANCE)
            this->m_LBL_Threshold->SetLabel(kThresholdRow.sentence(*this->m_Model));
    }
};

} // namespace qtr
