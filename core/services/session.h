#pragma once

#include "core/services/forward_decls.h"
#include "core/services/io_services.h"
#include "core/services/layer_info.h"
#include "core/services/ui.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

// Keys of the session's property map; the system defines the map but uses no key yet.
enum enumSessionProperty : int { SESSION_PROPERTY_NONE = 0 };

class IActiveModel {
public:
    // Possibly empty.
    virtual std::shared_ptr<IModel_CAT> get_AM() = 0;
    virtual void set_AM(std::shared_ptr<IModel_CAT> model) = 0;
    virtual ~IActiveModel() = default;
};

// Conversion between batch-file lines and layer descriptions.
class IBatchLiner {
public:
    // A new description, or an empty pointer when the entry names no registered driver.
    virtual std::shared_ptr<ILayer_INFO<int>> import_Entry(CBatchEntry& entry) = 0;
    // The batch line, empty when the description's driver is not registered.
    virtual std::wstring export_Entry(std::shared_ptr<ILayer_INFO<int>> info) = 0;
    virtual ~IBatchLiner() = default;
};

class IEngineFactory {
public:
    // The engine for the active model's analysis type, or an empty pointer.
    virtual std::shared_ptr<IQTR_Engine> mk_Engine() = 0;
    virtual ~IEngineFactory() = default;
};

// The one process-wide object through which the core reaches the user interface, the
// active model, the input/output services, the batch-line converter and the engines.
// The facet getters return non-owning pointers valid while the session lives.
class ISession {
public:
    virtual std::shared_ptr<IUI> Get_UI() = 0;
    virtual void reset_RunID(int run_id) = 0;
    virtual IActiveModel* ActiveModel() = 0;
    virtual IIO_Services* IO_Services() = 0;
    virtual IBatchLiner* BatchLiner() = 0;
    virtual IEngineFactory* EngineFactory() = 0;
    virtual void set_Property(enumSessionProperty key, std::wstring const& value) = 0;
    virtual std::wstring get_Property(enumSessionProperty key) = 0;
    virtual void Log(int, std::wstring const&, int) = 0;
    virtual ~ISession() = default;
};

// Process-wide session: empty until the program installs one.
std::shared_ptr<ISession> get_Session();
// Installs a new session and returns the previous one.
std::shared_ptr<ISession> set_Session(std::shared_ptr<ISession> session);

} // namespace qtr
