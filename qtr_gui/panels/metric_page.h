#pragma once

// The page template over a metric form base: every box written through to the model at
// each click, the boxes reloaded on a full refresh, the three selection buttons and the
// tool tips. Pages with parameter rows keep the owner they announce changes to.

#include "core/model/model_cat.h"
#include "qtr_gui/panels/metric_box_logic.h"
#include "qtr_gui/panels/metric_form.h"
#include "qtr_gui/panels/updateable_wnd.h"

#include <memory>

namespace qtr {

// The model handle and the owner, apart from the template so that one cast reaches them
// on every metric page.
class CMetricPageModel {
public:
    std::shared_ptr<IModel_CAT> m_Model;
};
class CMetricPageOwner {
public:
    IUpdateableWND* m_Owner = nullptr;
};

template <class Form>
class CMetricPage : public Form, public IUpdateableWND, public CMetricPageModel {
public:
    void SetModel(std::shared_ptr<IModel_CAT> model) override { this->m_Model = std::move(model); }
    void Data_Save() override { save_boxes(*m_Model, this->m_Table, this->m_Boxes.data()); }
    void Data_Show(IUpdateableWND*, int code) override {
        if (code == UPDATE_ALL)
            show_Boxes();
    }

    void OnANYClick(wxCommandEvent&) override { Data_Save(); }
    void OnBTN_SELECT_ALLClick(wxCommandEvent& event) override { select(Selection::All, event); }
    void OnBTN_DESELECT_ALLClick(wxCommandEvent& event) override { select(Selection::None, event); }
    void OnBTN_INVERT_SELECTIONClick(wxCommandEvent& event) override {
        select(Selection::Invert, event);
    }
    void SetTooltips() override {
        if (!has_tool_tips(Form::kPage))
            return;
        for (std::size_t i = 0; i < this->m_Table.size(); ++i)
            this->m_Boxes[i]->SetToolTip(tool_tip(*this->m_Table[i]));
    }

protected:
    void show_Boxes() { show_boxes(*m_Model, this->m_Table, this->m_Boxes.data()); }

private:
    void select(Selection how, wxCommandEvent& event) {
        select_boxes(this->m_Boxes.data(), this->m_Boxes.size(), how);
        this->OnANYClick(event);
    }
};

// A page whose parameter rows announce their changes to the owner of the last refresh.
template <class Form> class CParameterPage : public CMetricPage<Form>, public CMetricPageOwner {
public:
    void Data_Show(IUpdateableWND* owner, int code) override {
        m_Owner = owner;
        if (code == UPDATE_ALL)
            this->show_Boxes();
        show_Parameters(code);
    }

protected:
    // Relabels the rows that the code concerns; code 0 concerns every row.
    virtual void show_Parameters(int code) = 0;
};

} // namespace qtr
