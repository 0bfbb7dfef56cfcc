/*
 * Runs the table generator from the command line to the finished files. Options are parsed and the
 * input and output paths checked, then the landscape is loaded, counted and handed to the writers
 * through one DatasetINFO. A failed stage ends the run at once with an exit code, either returned
 * directly or carried by a tbl_exception. The outer function turns whatever else is thrown into
 * TBL_EXIT_OTHER_ERROR.
 */
#include "qtr_tables/entry.h"

#include "qtr_tables/census.h"
#include "qtr_tables/exit_codes.h"
#include "qtr_tables/table_output.h"

#include <boost/program_options.hpp>
#include <gdal_frmts.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
namespace po = boost::program_options;

namespace {

const char* const TERMINATED = "Program terminated due to exception: ";

int refuse(const char* message, const po::options_description& desc, int code) {
    std::cout << message << '\n' << desc << '\n';
    return code;
}

int run(int argc, char* argv[]) {
    // GDAL opens only formats whose driver is registered, so this has to come before load_TIFF.
    GDALRegister_GTiff();

    std::cout << "qtr_tables - Quiltra Table Generator Utility for TIFF Landscapes v1.0\n"
              << "Copyright (c) 2024 The Quiltra developers\n"
              << '\n';

    po::options_description desc;
    desc.add_options()("help", "produce help message")(
        "tiff,t", po::value<std::string>(),
        "input dataset (TIFF) filename (must include the extension).")(
        "out,o", po::value<std::string>(),
        "output folder, if missing the output will go in the input dataset folder");

    po::variables_map vm;
    try {
        // No positional options are declared, so a bare file name without --tiff is a parse error
        // and is not taken as the input.
        po::store(po::parse_command_line(argc, argv, desc), vm);
        po::notify(vm);
    } catch (const po::error& e) {
        std::cerr << e.what() << '\n' << "To get a full list of options type qtr_tables --help";
        return TBL_EXIT_BAD_COMMAND_LINE;
    }

    // An empty map means the program was started without arguments, which is answered like --help,
    // with code 2 rather than 3.
    if (vm.count("help") || vm.empty()) {
        std::cout << "Usage: qtr_tables [--help] --tiff landscape_file_name.tif --out folder_name"
                  << '\n'
                  << desc << '\n';
        return TBL_EXIT_HELP;
    }
    if (!vm.count("tiff"))
        return refuse("Input dataset must be specified for the table generator to work", desc,
                      TBL_EXIT_NO_INPUT);

    const std::string input = vm["tiff"].as<std::string>();
    if (!fs::exists(input))
        return refuse(
            "Table generator cannot find the file specified. Check the name and try again.", desc,
            TBL_EXIT_INPUT_MISSING);

    std::string out_folder;
    if (vm.count("out")) {
        out_folder = vm["out"].as<std::string>();
        // A regular file is no place for the tables either.
        if (!fs::is_directory(out_folder))
            return refuse("Table generator cannot find the provided output folder. Check the "
                          "name and try again.",
                          desc, TBL_EXIT_OUTPUT_FOLDER_MISSING);
    } else {
        // For a bare name such as land.tif the parent path is empty, and the tables then go to the
        // current directory.
        out_folder = fs::path(input).parent_path().string();
    }

    std::cout << "..." << '\n';
    try {
        DatasetINFO info;
        info.file_name = input;
        std::cout << "Loading file: " << input << '\n';
        // An open failure does not throw here: it gives no cells and data type 0, which
        // generate_Output refuses as unsupported, so the run ends with code 6 before a file is
        // written.
        std::vector<std::int32_t> cells = load_TIFF(info);

        std::cout << "Analyzing file ..." << '\n';
        info.census = analyze_TIFF(cells);
        // The census is all the writers need.
        cells = std::vector<std::int32_t>();

        generate_Output(info, fs::path(out_folder));
    } catch (const tbl_exception& e) {
        std::cout << TERMINATED << e.message() << '\n';
        return e.exit_code();
    }

    std::cout << '\n'
              << "Analysis complete, you can open and edit the table files to fit your needs."
              << '\n';
    return TBL_EXIT_OK;
}

} // namespace

int tables_Main(int argc, char* argv[]) {
    // Nothing may escape as an abort: file-system errors of the existence checks and memory
    // exhaustion end the run with a message and their own code.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << TERMINATED << e.what() << '\n';
    } catch (...) {
        std::cout << TERMINATED << "unknown error" << '\n';
    }
    return TBL_EXIT_OTHER_ERROR;
}
