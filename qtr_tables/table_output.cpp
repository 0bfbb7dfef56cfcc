/*
 * Turns a finished census into five text files: the census itself, a class-descriptor table and
 * three square tables for the user to edit. The census map supplies the classes in ascending
 * order, and that one order is kept in the lists, the descriptor rows and the square tables. The
 * files go through open_out and close_out, so the first failed file throws and ends the writing,
 * leaving earlier files in place.
 */
#include "qtr_tables/table_output.h"

#include <boost/format.hpp>

#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Takes GDAL's type codes and answers null for other codes, 0 (unknown) among them; the caller
// uses null as the sign to refuse the landscape.
const char* data_type_text(std::int32_t type) {
    switch (type) {
    case 1:
        return "GDT_Byte - Eight bit unsigned integer     ";
    case 2:
        return "GDT_UInt16 - Sixteen bit unsigned integer   ";
    case 3:
        return "GDT_Int16 - Sixteen bit signed integer     ";
    case 4:
        return "GDT_UInt32 - Thirty two bit unsigned integer";
    case 5:
        return "GDT_Int32 - Thirty two bit signed integer  ";
    default:
        return nullptr;
    }
}

[[noreturn]] void fail_write(const fs::path& path) {
    throw tbl_exception("Cannot write file: " + path.string(), TBL_EXIT_WRITE_FAILED);
}

std::ofstream open_out(const fs::path& path) {
    // Binary mode keeps each line end a single character on Windows too, and trunc replaces the
    // table of an earlier run.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        fail_write(path);
    return out;
}

// A file counts as written only once it has been flushed and closed without error.
void close_out(std::ofstream& out, const fs::path& path) {
    // Closing flushes the buffer, so a full disk may show up only here; checking before the close
    // would miss it.
    out.close();
    if (out.fail())
        fail_write(path);
    std::cout << "   completed: " << path.string() << '\n';
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out = open_out(path);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    close_out(out, path);
}

// Square tables grow with the square of the class count, so they are written row by row and
// never held whole. Every template row is the same n zeros.
void write_square(const fs::path& path, const std::string& head, std::size_t n) {
    std::ofstream out = open_out(path);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::string row;
    // Each zero takes three characters except the last, which takes two: n = 3 gives "0, 0, 0" and
    // a line end, 8 characters. With n = 0 the row stays empty and only the head is written.
    row.reserve(3 * n);
    for (std::size_t c = 0; c < n; ++c)
        row += c + 1 < n ? "0, " : "0\n";
    // Stops at the first failed write; the stream keeps its error state, and close_out then
    // throws.
    for (std::size_t r = 0; r < n && out; ++r)
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    close_out(out, path);
}

} // namespace

void generate_Output(DatasetINFO& info, fs::path out_folder) {
    const char* type_text = data_type_text(info.data_type);
    if (type_text == nullptr)
        throw tbl_exception("Unsupported data type");

    std::string text;
    text += (boost::format("This census reflects the content of: %s\n") % info.file_name).str();
    text += (boost::format("The data type in the landscape is: %s\n") % type_text).str();
    if (info.nodata_defined != 0)
        text += (boost::format("No data value is: %d\n") % info.nodata_value).str();
    else
        text += "No data value is undefined\n";
    text += "\n";
    text += "The following classes were identified:\n";
    text += "ID, Count\n";

    std::vector<std::int32_t> classes;
    classes.reserve(info.census.size());
    for (const auto& [value, count] : info.census) {
        text += (boost::format("%d, %d\n") % value % count).str();
        classes.push_back(value);
    }

    write_file(out_folder / "tbl_census.txt", text);
    generate_tables(classes, out_folder);
}

void generate_tables(const std::vector<std::int32_t>& classes, fs::path out_folder) {
    const fs::path descriptors_path = out_folder / "tbl_descriptors.qcd";
    const fs::path edgedepth_path = out_folder / "tbl_edgedepth.qsq";
    const fs::path contrast_path = out_folder / "tbl_contrast.qsq";
    const fs::path similarity_path = out_folder / "tbl_similarity.qsq";

    std::string descriptors = "QCD_TABLE\nID, Name, Enabled, IsBackground\n";
    std::string names = "CLASS_LIST_LITERAL(";
    std::string values = "CLASS_LIST_NUMERIC(";
    for (std::int32_t v : classes) {
        descriptors += (boost::format("%d, class_%s, %s, %s\n") % v % v % "true" % "false").str();
        names += (boost::format("class_%s, ") % v).str();
        values += (boost::format("%d, ") % v).str();
    }
    // Drop the last ", " (an empty census leaves the lists as they are).
    if (!classes.empty()) {
        names.resize(names.size() - 2);
        values.resize(values.size() - 2);
    }
    names += ")\n";
    values += ")\n";
    // For the classes 1 and 2 the head is QSQ_TABLE, CLASS_LIST_LITERAL(class_1, class_2) and
    // CLASS_LIST_NUMERIC(1, 2), each on its own line.
    const std::string square_head = "QSQ_TABLE\n" + names + values;

    write_file(descriptors_path, descriptors);
    write_square(edgedepth_path, square_head, classes.size());
    write_square(contrast_path, square_head, classes.size());
    write_square(similarity_path, square_head, classes.size());
}
