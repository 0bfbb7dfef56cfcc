#pragma once

// Types of later subsystems that the core services only pass along. Declared here so
// that this library has no link-time dependency on the folders that define them.

namespace qtr {
class IModel_CAT;
class CBatchEntry;
class IEngineBuilder;
class IQTR_Engine;
class ITable_ClassDescriptors;
} // namespace qtr

namespace qtr_io {
class IIODrv_Registry;
class IInputPallette_INT32;
class IInputPallette_FLT32;
} // namespace qtr_io
