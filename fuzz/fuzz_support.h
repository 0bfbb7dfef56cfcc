// What every harness needs: a quiet process-wide setup, scratch files for the readers
// (they take paths) and a small landscape with its class descriptors.
#pragma once

#include "core/services/layer_int32.h"
#include "core/tables/table_class_descriptors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qtr_fuzz {

// Installs a log that drops everything and a change tracker that ignores changes, once.
void install_Quiet();

// A folder of this process under the temporary folder, made on first use.
const std::string& scratch_Dir();

// Writes the bytes as they stand to `name` in the scratch folder; returns the wide path.
std::wstring write_Scratch(const std::string& name, const std::uint8_t* data, std::size_t size);
std::wstring scratch_Path(const std::string& name);

// Two rows of classes 1, 3, 7 and 12 with background 999 and no-data 9999 cells, with
// descriptors named "forest", "water", "urban" and "crop" (the background "edge"), so
// that numeric and literal class lists both find matches.
struct Landscape {
    std::shared_ptr<qtr::ILayer_INT32> layer;
    // The layer's description without its descriptor file.
    std::shared_ptr<qtr::ILayer_INFO<int>> plainInfo;
    std::shared_ptr<qtr::ITable_ClassDescriptors> descriptors;
};
const Landscape& fixed_Landscape();

// Input of the class-table harnesses: "<descriptor file>\n%%\n<table file>" matches the
// table's class lists against descriptors read from the input (over the fixed
// landscape's census); without a line "%%" the fixed landscape's descriptors serve.
struct TableInput {
    std::shared_ptr<qtr::ITable_ClassDescriptors> descriptors;
    const std::uint8_t* data;
    std::size_t size;
};
TableInput split_TableInput(const std::uint8_t* data, std::size_t size);

// Whether a table value read back from a saved table file is the value saved: the files
// keep six significant digits.
bool same_Written(double saved, double read);

// Cell size, background and no-data values of a grid description, chosen by one input
// byte: the driver's values, equal, equal up to sign, zero background, or negative ones.
void set_Values(qtr::ILayer_INFO<int>& info, std::uint8_t choice);

// Reads every cell and the census of a loaded layer.
void walk_Layer(qtr::ILayer_INT32& layer);

// Takes bytes off the front of the input.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t take_u8() {
        if (!m_size)
            return 0;
        --m_size;
        return *m_data++;
    }
    std::int8_t take_i8() { return static_cast<std::int8_t>(take_u8()); }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace qtr_fuzz
