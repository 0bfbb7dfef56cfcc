/*
 * Drives generate_Output with dataset descriptions built in memory, so no raster is read, and
 * checks the texts it leaves in a temporary folder. info_of builds a description, OUTPUT_CASES
 * pairs three of them with their expected texts, and the parameterised test compares files and
 * completion lines byte for byte. Two plain tests then cover the type names for the codes 1 to 5
 * and the refusal of four codes outside that range.
 */
#include "qtr_tables/table_output.h"
#include "tiff_fixtures.h"

#include <gtest/gtest.h>

using namespace qtr_tables_test;
namespace fs = std::filesystem;

namespace {

// Order matters: the completion lines are joined in this order and compared as one string.
const char* const FILES[] = {"tbl_census.txt", "tbl_descriptors.qcd", "tbl_edgedepth.qsq",
                             "tbl_contrast.qsq", "tbl_similarity.qsq"};

struct OutputCase {
    const char* name;
    DatasetINFO info;
    std::string census;
    std::string descriptors;
    // Shared by the three .qsq files, which are expected to be identical.
    std::string square;
};

// GoogleTest finds this through argument-dependent lookup and shows the short name when a case
// fails, instead of the bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class GenerateOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(GenerateOutput, WritesTheFiveTexts) {
    const OutputCase& c = GetParam();
    TempDir dir(std::string("output_") + c.name);
    // The parameter is const, so the call gets a copy of its own to work on.
    DatasetINFO info = c.info;
    testing::internal::CaptureStdout();
    generate_Output(info, dir.path());
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(read_File(dir.path() / "tbl_census.txt"), c.census);
    EXPECT_EQ(read_File(dir.path() / "tbl_descriptors.qcd"), c.descriptors);
    EXPECT_EQ(read_File(dir.path() / "tbl_edgedepth.qsq"), c.square);
    EXPECT_EQ(read_File(dir.path() / "tbl_contrast.qsq"), c.square);
    EXPECT_EQ(read_File(dir.path() / "tbl_similarity.qsq"), c.square);

    std::string lines;
    for (const char* f : FILES)
        lines += "   completed: " + (dir.path() / f).string() + "\n";
    // An equality, not a search, so a missing, extra or reordered completion line fails too.
    EXPECT_EQ(out, lines);
}

// The path is only text for the first census line; no file is created there.
DatasetINFO info_of(std::int32_t type, std::int32_t nodata_defined, std::int32_t nodata,
                    TCensus census) {
    DatasetINFO info;
    info.file_name = "maps/x.tif";
    info.data_type = type;
    info.nodata_defined = nodata_defined;
    info.nodata_value = nodata;
    info.census = std::move(census);
    return info;
}

// A census of n classes gives n rows of n zeros in the square text. The blanks that end the data
// type line belong to the expected bytes. The smallest 32-bit value is written as -2147483647 - 1
// because 2147483648 alone does not fit an int.
const OutputCase OUTPUT_CASES[] = {
    {"one_class", info_of(1, 0, -9999, {{7, 9}}),
     "This census reflects the content of: maps/x.tif\n"
     "The data type in the landscape is: GDT_Byte - Eight bit unsigned integer     \n"
     "No data value is undefined\n"
     "\n"
     "The following classes were identified:\n"
     "ID, Count\n"
     "7, 9\n",
     "QCD_TABLE\n"
     "ID, Name, Enabled, IsBackground\n"
     "7, class_7, true, false\n",
     "QSQ_TABLE\n"
     "CLASS_LIST_LITERAL(class_7)\n"
     "CLASS_LIST_NUMERIC(7)\n"
     "0\n"},
    {"negative_classes", info_of(3, 1, -1, {{-300, 2}, {-1, 5}, {4, 1}}),
     "This census reflects the content of: maps/x.tif\n"
     "The data type in the landscape is: GDT_Int16 - Sixteen bit signed integer     \n"
     "No data value is: -1\n"
     "\n"
     "The following classes were identified:\n"
     "ID, Count\n"
     "-300, 2\n"
     "-1, 5\n"
     "4, 1\n",
     "QCD_TABLE\n"
     "ID, Name, Enabled, IsBackground\n"
     "-300, class_-300, true, false\n"
     "-1, class_-1, true, false\n"
     "4, class_4, true, false\n",
     "QSQ_TABLE\n"
     "CLASS_LIST_LITERAL(class_-300, class_-1, class_4)\n"
     "CLASS_LIST_NUMERIC(-300, -1, 4)\n"
     "0, 0, 0\n"
     "0, 0, 0\n"
     "0, 0, 0\n"},
    {"uint32_recorded_nodata",
     info_of(4, 1, -2147483647 - 1, {{-2147483647 - 1, 3}, {2147483647, 1}}),
     "This census reflects the content of: maps/x.tif\n"
     "The data type in the landscape is: GDT_UInt32 - Thirty two bit unsigned integer\n"
     "No data value is: -2147483648\n"
     "\n"
     "The following classes were identified:\n"
     "ID, Count\n"
     "-2147483648, 3\n"
     "2147483647, 1\n",
     "QCD_TABLE\n"
     "ID, Name, Enabled, IsBackground\n"
     "-2147483648, class_-2147483648, true, false\n"
     "2147483647, class_2147483647, true, false\n",
     "QSQ_TABLE\n"
     "CLASS_LIST_LITERAL(class_-2147483648, class_2147483647)\n"
     "CLASS_LIST_NUMERIC(-2147483648, 2147483647)\n"
     "0, 0\n"
     "0, 0\n"},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Census, GenerateOutput, ::testing::ValuesIn(OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateOutput, DataTypeTextsOfAcceptedTypes) {
    const char* const texts[] = {
        "GDT_Byte - Eight bit unsigned integer     ",
        "GDT_UInt16 - Sixteen bit unsigned integer   ",
        "GDT_Int16 - Sixteen bit signed integer     ",
        "GDT_UInt32 - Thirty two bit unsigned integer",
        "GDT_Int32 - Thirty two bit signed integer  ",
    };
    TempDir dir("types");
    for (int type = 1; type <= 5; ++type) {
        DatasetINFO info = info_of(type, 0, -9999, {{1, 1}});
        testing::internal::CaptureStdout();
        generate_Output(info, dir.path());
        testing::internal::GetCapturedStdout();
        const std::string census = read_File(dir.path() / "tbl_census.txt");
        // The newlines on both sides make this a whole-line match, so wrong padding fails. The
        // folder is shared by the five runs, and a census left over from the previous type would
        // not hold this text.
        EXPECT_NE(census.find(std::string("\nThe data type in the landscape is: ") +
                              texts[type - 1] + "\n"),
                  std::string::npos)
            << type;
    }
}

// 0 and 6 lie directly outside the accepted 1 to 5. FAIL returns from the test rather than
// throwing, so the catch below cannot swallow it. The folder is checked after the four calls: a
// refused type has to be noticed before the first file is opened.
TEST(GenerateOutput, UnacceptedTypeWritesNothing) {
    TempDir dir("unaccepted");
    for (std::int32_t type : {0, 6, 7, 14}) {
        DatasetINFO info = info_of(type, 0, -9999, {{1, 1}});
        try {
            generate_Output(info, dir.path());
            FAIL() << "no exception for type " << type;
        } catch (const tbl_exception& e) {
            EXPECT_EQ(e.message(), "Unsupported data type");
            EXPECT_EQ(e.exit_code(), TBL_EXIT_LANDSCAPE_REFUSED);
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
