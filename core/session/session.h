/*
 * Declares one object that is the session and also the services reached through it. Asking the
 * session for its active model, file services, batch import or engine factory returns the same
 * object under another base type, so all these views share one set of fields. A session is
 * obtained through Mk_Session, and the raw pointers it gives out depend on the session staying
 * alive.
 */
#pragma once

#include "core/services/session.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

// The session the programs install: it owns the raster driver registry and the engine
// builders, so it sits above every library it hands out.
class CSession : public ISession,
                 public IActiveModel,
                 public IIO_Services,
                 public IBatchLiner,
                 public IEngineFactory {
public:
    CSession(std::shared_ptr<IUI> ui, std::shared_ptr<IIO_Services> services);
    ~CSession() override;
    // A copy would keep its own run id and properties, while pointers already handed out would
    // still lead to the first object.
    CSession(CSession const&) = delete;
    CSession& operator=(CSession const&) = delete;

    // ISession
    std::shared_ptr<IUI> Get_UI() override { return m_UI; }
    void reset_RunID(int run_id) override { m_RunID = run_id; }
    // This and the next three accessors return the session itself as a raw pointer. The caller
    // does not own it, must not delete it, and may use it only while the session lives.
    IActiveModel* ActiveModel() override { return this; }
    IIO_Services* IO_Services() override { return this; }
    IBatchLiner* BatchLiner() override { return this; }
    IEngineFactory* EngineFactory() override { return this; }
    void set_Property(enumSessionProperty key, std::wstring const& value) override;
    std::wstring get_Property(enumSessionProperty key) override;
    // Discards the message, so logging through the session leaves no trace.
    void Log(int, std::wstring const&, int) override {}

    // IActiveModel
    std::shared_ptr<IModel_CAT> get_AM() override { return m_ActiveModel; }
    // Replaces the model for every user of the session. An empty pointer is accepted and leaves no
    // active model, which get_AM then returns as empty.
    void set_AM(std::shared_ptr<IModel_CAT> model) override { m_ActiveModel = std::move(model); }

    // IIO_Services
    std::wstring Mk_UniqueFileName(std::wstring const& location,
                                   std::wstring const& pattern) override;
    std::shared_ptr<ILayer_INT32> Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    std::int32_t Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                 std::wstring const& file_name) override;
    bool Saves_RowsInTurn(std::wstring const& driver_id) override;
    std::int32_t Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                 std::wstring const& file_name) override;
    std::shared_ptr<ILayer_INT32> Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    // A literal nullptr selects this overload, because the conversion to a raw pointer ranks ahead
    // of building a shared_ptr.
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(ILayer_INFO<int> const* info) override;
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) override;
    std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() override;
    std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() override;

    // IBatchLiner
    std::shared_ptr<ILayer_INFO<int>> import_Entry(CBatchEntry& entry) override;
    std::wstring export_Entry(std::shared_ptr<ILayer_INFO<int>> info) override;

    // IEngineFactory
    std::shared_ptr<IQTR_Engine> mk_Engine() override;
    // Puts a maker in front of the builders (tests only); an empty one removes it.
    void set_EngineMaker(std::function<std::shared_ptr<IQTR_Engine>()> maker) {
        // Makers do not stack: the latest call replaces the one before.
        m_EngineMaker = std::move(maker);
    }

private:
    // Fields are destroyed in reverse order of declaration: the palettes go before the driver
    // registry, and the UI goes last. Keep that in mind when moving one.
    std::shared_ptr<IUI> m_UI;
    int m_RunID = 0;
    std::map<enumSessionProperty, std::wstring> m_Properties;
    std::shared_ptr<IModel_CAT> m_ActiveModel;
    // Must not point to this session, although the type would allow it: an object that owns itself
    // through a shared pointer is not released.
    std::shared_ptr<IIO_Services> m_IOServices;
    std::vector<std::shared_ptr<IEngineBuilder>> m_Builders;
    // Empty until set_EngineMaker is called. Calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<std::shared_ptr<IQTR_Engine>()> m_EngineMaker;
    std::shared_ptr<qtr_io::IIODrv_Registry> m_DriverRegistry;
    std::shared_ptr<qtr_io::IInputPallette_INT32> m_PalletteINT32;
    std::shared_ptr<qtr_io::IInputPallette_FLT32> m_PalletteFLT32;
};

// The caller must hold the returned pointer for as long as it uses anything from the raw
// accessors.
std::shared_ptr<ISession> Mk_Session(std::shared_ptr<IUI> ui,
                                     std::shared_ptr<IIO_Services> services);

} // namespace qtr
