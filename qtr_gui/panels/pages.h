#pragma once

// The model pages of the notebooks. Until their controls arrive each is a bare panel
// that keeps its model, its owner where it announces shared settings, and counts the
// refresh calls it receives.

#include "qtr_gui/panels/updateable_wnd.h"

#include <wx/panel.h>

#include <memory>

namespace qtr {

// What every page does with the refresh protocol while it has no controls.
class CPageProtocol : public IUpdateableWND {
public:
    explicit CPageProtocol(bool keeps_owner) : m_KeepsOwner(keeps_owner) {}

    void Data_Show(IUpdateableWND* owner, int code) override {
        if (m_KeepsOwner)
            m_Owner = owner;
        m_LastShowOwner = owner;
        m_LastShowCode = code;
        ++m_ShowCount;
    }
    void Data_Save() override { ++m_SaveCount; }
    void SetModel(std::shared_ptr<IModel_CAT> model) override { m_Model = std::move(model); }

    std::shared_ptr<IModel_CAT> m_Model;
    // Kept only by pages that announce changes of a setting other pages show.
    IUpdateableWND* m_Owner = nullptr;
    bool const m_KeepsOwner;

    int m_ShowCount = 0;
    int m_SaveCount = 0;
    int m_LastShowCode = -1;
    IUpdateableWND* m_LastShowOwner = nullptr;
};

} // namespace qtr

// One page: its form base (window creation and name) and the page itself.
#define QTR_STANDIN_PAGE(Page, window_name, block_events, keeps_owner)                             \
    class Page##BASE : public wxPanel {                                                            \
        wxDECLARE_DYNAMIC_CLASS(Page##BASE);                                                       \
                                                                                                   \
    public:                                                                                        \
        Page##BASE() = default;                                                                    \
        bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,       \
                    long style) {                                                                  \
            if (block_events)                                                                      \
                SetExtraStyle(wxWS_EX_BLOCK_EVENTS);                                               \
            wxPanel::Create(parent, id, pos, size, style, wxPanelNameStr);                         \
            SetName(window_name);                                                                  \
            Centre(wxBOTH);                                                                        \
            return true;                                                                           \
        }                                                                                          \
    };                                                                                             \
    namespace qtr {                                                                                \
    class Page : public ::Page##BASE, public CPageProtocol {                                       \
    public:                                                                                        \
        Page() : CPageProtocol(keeps_owner) {}                                                     \
    };                                                                                             \
    }

