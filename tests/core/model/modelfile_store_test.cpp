/*
 * Checks that a categorical model survives being stored in a SQLite file and read back, and that a
 * refused or failed save or load does not damage an existing file. Small helpers build a model
 * with telling values, edit a saved file by raw SQL or the sqlite3 tool, and compare two models.
 * The usual path is saved(), an edit by exec(), loaded(), then a comparison of settings, grids,
 * file content and log texts. The store answers 1 for success and 10 for refusal or failure; the
 * log is cleared between steps whose messages are checked separately.
 */
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_file_impl.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/sqlite_access.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"
#include "support/installed.h"
#include "support/layer_info_compare.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace fs = std::filesystem;
using namespace qtr;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Output of the sqlite3 command-line tool for the file.
std::string cli(const fs::path& file, const std::string& args) {
    // args is pasted into the shell command as it stands, so callers bring their own quoting.
    // Error output is merged in, which makes a failing tool show up in the compared text.
    const std::string command = "sqlite3 '" + file.string() + "' " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A dump is the schema and rows as SQL text, so two files compare equal by content even where
// their pages are laid out differently.
std::string dump(const fs::path& file) {
    return cli(file, ".dump");
}

// Runs SQL through the command-line tool, which creates a new file as UTF-8.
void cli_feed(const fs::path& file, const std::string& sql) {
    const std::string command = "sqlite3 '" + file.string() + "'";
    FILE* p = popen(command.c_str(), "w");
    ASSERT_NE(p, nullptr);
    fwrite(sql.data(), 1, sql.size(), p);
    ASSERT_EQ(pclose(p), 0);
}

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Direct edits of a stored file for the cases a saved model cannot show.
// One statement per text: a command runs only the first statement of its SQL.
void exec(const fs::path& file, std::initializer_list<const char*> statements) {
    sqlite3x::sqlite3_connection c(file.string().c_str());
    for (const char* sql : statements)
        c.executenonquery(sql);
}

int count(const fs::path& file, const std::string& table) {
    sqlite3x::sqlite3_connection c(file.string().c_str());
    return c.executeint("SELECT count(*) FROM " + table + ";");
}

// Builds a grid description whose values depend on k, so swapped or mixed-up grids are noticed:
// band is k + 2, giving 3 for k = 1, and class zero is allowed for even k. Fractions such as 25 /
// 3 have no exact binary form and show whether a double comes back to the last bit. k must be a
// single digit to keep the driver identifier at its length.
std::shared_ptr<ILayer_INFO<int>> make_layer(int k) {
    auto l = Mk_LayerInfoINT32(nullptr, true);
    const std::wstring n = std::to_wstring(k);
    l->set_NameEXTERNAL((L"/data/gr\u00fcn " + n + L".tif").c_str());
    l->set_NameINTERNAL((L"layer " + n).c_str());
    l->set_NameCPF((L"/data/classes" + n + L".qcd").c_str());
    l->set_FileORG(L"/elsewhere/origin.tif");
    l->set_FileEXT(L".tif");
    l->set_IOInfo(L"anything");
    l->set_Description((L"description " + n).c_str());
    l->set_DriverLib(L"GDAL");
    l->set_DriverName(L"GeoTIFF");
    l->set_DriverID((L"{0A1B2C3D-0000-0000-0000-00000000000" + n + L"}").c_str());
    l->set_XLL(1000.25 + k);
    l->set_YLL(-2000.5 - k);
    l->set_XUR(3000.125 * k);
    l->set_YUR(0.1 + k);
    l->set_CellSize(25.0 / 3.0);
    l->set_RowCount(100 + k);
    l->set_ColCount(200 + k);
    l->set_Band(k + 2);
    l->set_BandCount(5);
    l->set_AllowClassZero(k % 2 == 0);
    l->set_NoDataValue(-9999 - k);
    l->set_BackgroundValue(999 + k);
    return l;
}

// A model whose every setting differs from a new model's.
std::shared_ptr<IModel_CAT> filled_model() {
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    auto s = m->get_ActiveScenario();
    // Ties the value to the identifier: 30010 would get 10 * 1.25 + 1/3, about 12.83, so a value
    // stored under the wrong identifier shows.
    for (int id : s->Numerics()->get_IDS())
        s->Numerics()->SetValue(id, (id - 30000) * 1.25 + 1.0 / 3.0);
    int i = 0;
    for (int id : s->Options()->get_IDS())
        s->Options()->SetStatus(id, i++ % 3 == 0);
    i = 0;
    for (int id : s->Metrics()->get_IDS())
        s->Metrics()->SetStatus(id, i++ % 5 == 0);
    // The text holds an accented letter and a character beyond the basic plane, so both UTF-8 and
    // UTF-16 storage are put to the test.
    for (int id : s->Strings()->get_IDS())
        s->Strings()->SetString(id,
                                L"/tables/t" + std::to_wstring(id) + L" \u00e9" + wchar_t(0x1F600));
    m->get_GrdBatch()->add_Layer(make_layer(1));
    m->get_GrdBatch()->add_Layer(make_layer(2));
    return m;
}

// Walks the identifiers of a, so a setting known to b alone is not noticed. The two sides start
// from different values throughout: if neither getter wrote anything, the comparison would still
// fail.
void expect_same_settings(IModel_CAT& a, IModel_CAT& b) {
    auto sa = a.get_ActiveScenario(), sb = b.get_ActiveScenario();
    for (int id : sa->Numerics()->get_IDS()) {
        double x = -1, y = -2;
        sa->Numerics()->GetValue(id, x);
        sb->Numerics()->GetValue(id, y);
        EXPECT_EQ(x, y) << id;
    }
    for (int id : sa->Options()->get_IDS()) {
        bool x = false, y = true;
        sa->Options()->GetStatus(id, x);
        sb->Options()->GetStatus(id, y);
        EXPECT_EQ(x, y) << id;
    }
    for (int id : sa->Metrics()->get_IDS()) {
        bool x = false, y = true;
        sa->Metrics()->GetStatus(id, x);
        sb->Metrics()->GetStatus(id, y);
        EXPECT_EQ(x, y) << id;
    }
    for (int id : sa->Strings()->get_IDS()) {
        std::wstring x, y = L"?";
        sa->Strings()->GetString(id, x);
        sb->Strings()->GetString(id, y);
        EXPECT_EQ(x, y) << id;
    }
}

// Every field but the origin, the extension, the input/output note and the band count.
void expect_same_layer(const ILayer_INFO<int>& a, const ILayer_INFO<int>& b) {
    qtr_test::expect_SameLayerInfo(a, b,
                                   qtr_test::LF_FILE_ORG | qtr_test::LF_FILE_EXT |
                                       qtr_test::LF_IO_INFO | qtr_test::LF_BAND_COUNT);
}

class ModelFile : public ::testing::Test {
protected:
    void SetUp() override {}
    std::wstring wide(const fs::path& p) const { return from_utf8(p.string()); }
    // The default argument is evaluated at each call, so a test without its own model gets a new
    // filled one. The path comes back even when the save fails, since EXPECT does not stop the
    // test.
    fs::path saved(const char* name, std::shared_ptr<IModel_CAT> model = filled_model()) {
        const fs::path file = dir / name;
        EXPECT_EQ(Mk_SQLite3DB()->SaveAs(model, wide(file), true), 1);
        return file;
    }
    // A load that is meant to fail passes 10 as expect; the model is returned then too. Each call
    // uses a new store, so nothing is carried over from an earlier save or load.
    std::shared_ptr<IModel_CAT> loaded(const fs::path& file, int expect = 1) {
        auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
        EXPECT_EQ(Mk_SQLite3DB()->Load(m, wide(file)), expect);
        return m;
    }

    qtr_test::Installed env;
    qtr_test::TempDir m_Dir{"modelfile_store"};
    const fs::path& dir = m_Dir.path();
};

} // namespace

TEST_F(ModelFile, SaveAsThenLoadKeepsEverySettingAndLayer) {
    auto original = filled_model();
    const fs::path file = saved("m.qca", original);
    auto back = loaded(file);

    expect_same_settings(*original, *back);
    EXPECT_EQ(back->get_Name(), L"default");
    EXPECT_EQ(back->get_Description(), L"");
    auto a = original->get_GrdBatch(), b = back->get_GrdBatch();
    ASSERT_EQ(b->idx_end(), 2);
    for (int i = 0; i < 2; ++i) {
        expect_same_layer(*a->get_Layer(i), *b->get_Layer(i));
        const auto& l = *b->get_Layer(i);
        // These four fields are not restored as set: the origin becomes the external name, the
        // note is made from the band, the extension is empty and the band count is 1. Layer i was
        // built with k = i + 1, so its band is i + 3.
        EXPECT_STREQ(l.get_FileORG(), l.get_NameEXTERNAL());
        EXPECT_EQ(std::wstring(l.get_IOInfo()), L"[BAND:" + std::to_wstring(i + 3) + L"]");
        EXPECT_STREQ(l.get_FileEXT(), L"");
        EXPECT_EQ(l.get_BandCount(), 1);
    }

    auto s = original->get_ActiveScenario();
    EXPECT_EQ(count(file, "qtr_models"), 1);
    EXPECT_EQ(count(file, "qtr_scenarios"), 1);
    EXPECT_EQ(count(file, "qtr_landscape_layers"), 2);
    EXPECT_EQ(count(file, "qtr_table_numerics"), int(s->Numerics()->get_IDS().size()));
    EXPECT_EQ(count(file, "qtr_table_options"), int(s->Options()->get_IDS().size()));
    EXPECT_EQ(count(file, "qtr_table_metrics"), int(s->Metrics()->get_IDS().size()));
    EXPECT_EQ(count(file, "qtr_table_strings"), int(s->Strings()->get_IDS().size()));
    for (const char* t : {"qtr_tile_layers", "qtr_landscape_layer_data", "qtr_table_sampling"})
        EXPECT_EQ(count(file, t), 0) << t;
    // The two date properties hold fixed words instead of a time, so saving the same model twice
    // can give equal dumps.
    EXPECT_EQ(cli(file, "'SELECT property, value FROM qtr_master ORDER BY id;'"),
              "created_by|Quiltra 4.0\ncreated_on|_TIMESTAMP\nlast_modified|strftime()\n"
              "model_type|categorical\nmodel_version|4.2\n");
    EXPECT_EQ(cli(file, "'PRAGMA encoding;'"), "UTF-16le\n");
    EXPECT_EQ(cli(file, "'SELECT io_info FROM qtr_landscape_layers ORDER BY id;'"),
              "[BAND:3]\n[BAND:4]\n");
}

TEST_F(ModelFile, SaveLoadAndSaveAgainGiveTheSameDump) {
    const fs::path first = saved("first.qca");
    const std::string before = dump(first);
    // Without this the test could pass on nothing: two equal error messages of the tool would
    // compare as equal dumps.
    ASSERT_NE(before.find("CREATE TABLE qtr_table_sampling"), std::string::npos);

    auto model = loaded(first);
    const fs::path second = dir / "second.qca";
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(model, wide(second), false), 1);
    EXPECT_EQ(dump(second), before);
    // Saving over the first file has to start its identifiers afresh, as the dump shows row
    // identifiers and the AUTOINCREMENT counters too.
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(model, wide(first), true), 1);
    EXPECT_EQ(dump(first), before);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".bak");
}

TEST_F(ModelFile, SchemaHoldsTheElevenTablesInTheirLayout) {
    // Written out from the file layout: columns as "PRAGMA table_info" shows them
    // (position|name|type|not null|default|key), then the parent reference and the
    // columns of the uniqueness rule.
    const std::string layer_tail = "2|name_external|TEXT|1||0\n3|name_internal|TEXT|1||0\n"
                                   "4|name_cpf|TEXT|1|''|0\n5|io_info|TEXT|1||0\n"
                                   "6|description|TEXT|1|''|0\n7|driver_lib|TEXT|1|'built_in'|0\n"
                                   "8|driver_name|TEXT|1||0\n9|driver_id|TEXT|1||0\n"
                                   "10|xll|REAL|1||0\n11|yll|REAL|1||0\n12|xur|REAL|1||0\n"
                                   "13|yur|REAL|1||0\n14|cell_size|REAL|1||0\n"
                                   "15|row_count|INTEGER|1||0\n16|col_count|INTEGER|1||0\n"
                                   "17|allow_class_zero|BOOLEAN|1||0\n"
                                   "18|no_data_value|INTEGER|1||0\n"
                                   "19|background_value|INTEGER|1||0\n";
    // The four parameter tables differ in the prefix of two columns and in the type of the value.
    // For "option" and "BOOLEAN|1||0" the last line becomes 4|value|BOOLEAN|1||0.
    auto parameter = [](const std::string& kind, const std::string& value) {
        return "0|rec_id|INTEGER|1||1\n1|scenario_id|INTEGER|0|0|0\n2|" + kind +
               "_name|TEXT|1||0\n3|" + kind + "_idx|INTEGER|1||0\n4|value|" + value + "\n";
    };
    // parent is the expected foreign key as table|from|to|on update|on delete; unique lists the
    // columns of the uniqueness rule, joined by commas. Either is empty where a table has none.
    struct Table {
        std::string name, columns, parent, unique;
    };
    const Table tables[] = {
        {"qtr_master", "0|id|INTEGER|1||1\n1|property|TEXT|1||0\n2|value|TEXT|1||0\n", "",
         "property"},
        {"qtr_models", "0|id|INTEGER|1||1\n1|name|TEXT|1||0\n2|description|TEXT|1|''|0\n", "",
         "name"},
        {"qtr_landscape_layers", "0|id|INTEGER|1||1\n1|model_id|INTEGER|0|0|0\n" + layer_tail,
         "qtr_models|model_id|id|CASCADE|CASCADE", ""},
        {"qtr_tile_layers", "0|id|INTEGER|1||1\n1|landscape_id|INTEGER|0|0|0\n" + layer_tail,
         "qtr_landscape_layers|landscape_id|id|CASCADE|CASCADE", ""},
        {"qtr_landscape_layer_data",
         "0|rec_id|INTEGER|1||1\n1|layer_id|INTEGER|0|0|0\n2|row_idx|INTEGER|1||0\n"
         "3|row_data|BLOB|1||0\n",
         "qtr_landscape_layers|layer_id|id|CASCADE|CASCADE", ""},
        {"qtr_scenarios",
         "0|id|INTEGER|1||1\n1|model_id|INTEGER|0|0|0\n2|name|TEXT|1||0\n"
         "3|description|TEXT|1|''|0\n",
         "qtr_models|model_id|id|CASCADE|CASCADE", "name"},
        {"qtr_table_metrics", parameter("metric", "BOOLEAN|1||0"),
         "qtr_scenarios|scenario_id|id|CASCADE|CASCADE", "scenario_id,metric_name"},
        {"qtr_table_numerics", parameter("numeric", "REAL|1||0"),
         "qtr_scenarios|scenario_id|id|CASCADE|CASCADE", "scenario_id,numeric_name"},
        {"qtr_table_options", parameter("option", "BOOLEAN|1||0"),
         "qtr_scenarios|scenario_id|id|CASCADE|CASCADE", "scenario_id,option_name"},
        {"qtr_table_strings", parameter("string", "TEXT|1|''|0"),
         "qtr_scenarios|scenario_id|id|CASCADE|CASCADE", "scenario_id,string_name"},
        {"qtr_table_sampling",
         "0|rec_id|INTEGER|1||1\n1|scenario_id|INTEGER|0|0|0\n2|stype|INTEGER|1||0\n"
         "3|file_1|TEXT|1||0\n4|file_2|TEXT|1||0\n5|file_x|TEXT|1||0\n"
         "6|file_opt|INTEGER|1||0\n7|np_1|INTEGER|1||0\n8|np_2|INTEGER|1||0\n"
         "9|np_opt|INTEGER|1||0\n",
         "qtr_scenarios|scenario_id|id|CASCADE|CASCADE", ""},
    };
    const fs::path file = saved("m.qca");

    std::string order;
    for (const Table& t : tables)
        order += t.name + "\n";
    EXPECT_EQ(cli(file, "\"SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                        "'qtr%' ORDER BY rowid;\""),
              order);
    // SQLite makes indexes for UNIQUE rules by itself and keeps no SQL text for them, so the
    // filter leaves those created by a statement.
    EXPECT_EQ(cli(file, "\"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS "
                        "NOT NULL;\""),
              "0\n")
        << "no indexes of its own";
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(cli(file, "'PRAGMA table_info(" + t.name + ");'"), t.columns);
        // table, from and to are SQL keywords and need double quotes, which are escaped once for
        // C++ and once for the shell. A table without a parent gives no row and thus no output at
        // all.
        EXPECT_EQ(cli(file, "\"SELECT \\\"table\\\", \\\"from\\\", \\\"to\\\", on_update, "
                            "on_delete FROM pragma_foreign_key_list('" +
                                t.name + "');\""),
                  t.parent.empty() ? "" : t.parent + "\n");
        // group_concat() over nothing still gives one row, holding NULL, and the tool prints it as
        // an empty line. That is why the line end is expected here even without a uniqueness rule,
        // unlike in the query before.
        EXPECT_EQ(
            cli(file, "\"SELECT group_concat(c.name) FROM pragma_index_list('" + t.name +
                          "') AS i, pragma_index_info(i.name) AS c WHERE i.\\\"unique\\\";\""),
            t.unique + "\n");
        EXPECT_NE(cli(file, "\"SELECT sql FROM sqlite_master WHERE name = '" + t.name + "';\"")
                      .find("AUTOINCREMENT"),
                  std::string::npos);
    }

    // The uniqueness rule of a parameter table replaces the older row.
    exec(file, {"INSERT INTO qtr_table_options(scenario_id, option_name, option_idx, value) "
                "SELECT scenario_id, option_name, option_idx, 1 - value FROM qtr_table_options "
                "WHERE option_idx = 50017;"});
    // The inserted copy carries 1 - value, so the value that remains tells the new row from the
    // old one, and the count tells that they did not pile up.
    EXPECT_EQ(cli(file, "'SELECT count(*), sum(value) FROM qtr_table_options WHERE option_idx = "
                        "50017;'"),
              "1|1\n");
}

TEST_F(ModelFile, FileBuiltByTheCommandLineToolInUtf8Loads) {
    auto original = filled_model();
    const fs::path file = saved("m.qca", original);
    const fs::path utf8 = dir / "cli.qca";
    cli_feed(utf8, dump(file));
    ASSERT_EQ(cli(utf8, "'PRAGMA encoding;'"), "UTF-8\n");

    auto back = loaded(utf8);
    expect_same_settings(*original, *back);
    ASSERT_EQ(back->get_GrdBatch()->idx_end(), 2);
    expect_same_layer(*original->get_GrdBatch()->get_Layer(1), *back->get_GrdBatch()->get_Layer(1));
}

TEST_F(ModelFile, LoadRefusesWhatIsNotAModelFileAndNeverChangesIt) {
    const std::string good = bytes_of(saved("good.qca"));
    // Either bytes or sql describes a case. sql decides: where it is null the bytes are written as
    // they are, which for the empty case means a file of length zero.
    struct Case {
        const char* name;
        std::string bytes; // file content, or empty for a model file edited by `sql`
        const char* sql;   // applied to a copy of the good file
        bool read_error;   // the failure is reported as a read error
    };
    std::string corrupt = good;
    // Keeps the first 4096 bytes, with the SQLite header in them, and overwrites the rest with a
    // pattern, so the file looks like a database until its later pages are read.
    for (std::size_t i = 4096; i < corrupt.size(); ++i)
        corrupt[i] = char(i * 7);
    std::string header = good;
    header.replace(0, 6, "NOTSQL");
    // The version is compared as text: 4.010 equals 4.01 as a number and a leading blank would
    // vanish in a conversion, yet both are refused. 4.1 and 4.3 lie on either side of the current
    // 4.2 and are refused too. Dropping the option table leaves the file recognisable, so that
    // case fails while reading instead.
    const Case cases[] = {
        {"text", "model = default\nversion = 4.2\n", nullptr, false},
        {"empty", "", nullptr, false},
        {"truncated", good.substr(0, good.size() / 3), nullptr, false},
        {"corrupt", corrupt, nullptr, false},
        {"bad header", header, nullptr, false},
        {"foreign", "", "DROP TABLE qtr_master;", false},
        {"type", "", "UPDATE qtr_master SET value = 'continuous' WHERE property = 'model_type';",
         false},
        {"4.1", "", "UPDATE qtr_master SET value = '4.1' WHERE property = 'model_version';", false},
        {"4.3", "", "UPDATE qtr_master SET value = '4.3' WHERE property = 'model_version';", false},
        {"4.010", "", "UPDATE qtr_master SET value = '4.010' WHERE property = 'model_version';",
         false},
        {"blank", "", "UPDATE qtr_master SET value = ' 4.01' WHERE property = 'model_version';",
         false},
        {"no version", "", "DELETE FROM qtr_master WHERE property = 'model_version';", false},
        {"read error", "", "DROP TABLE qtr_table_options;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "case.qca";
        if (c.sql) {
            write_bytes(file, good);
            exec(file, {c.sql});
        } else {
            write_bytes(file, c.bytes);
        }
        // Taken after the edit, so it is the load alone that is held to changing nothing.
        const std::string before = bytes_of(file);
        env.log->lines.clear();
        loaded(file, 10);
        EXPECT_EQ(bytes_of(file), before);
        EXPECT_FALSE(fs::exists(dir / "case.qca-journal"));
        const auto errors = env.log->texts(SEV_ERROR);
        // Corrupt content may be found while identifying the file or while reading it.
        if (c.read_error) {
            EXPECT_EQ(errors, std::vector<std::wstring>{
                                  L"IDT_ERRORS_ENCOUNTERED_WHILE_TRYING_TO_READ_FROM_MODEL"});
        } else if (std::string(c.name) != "truncated" && std::string(c.name) != "corrupt") {
            // A file that is simply not recognised is refused without an error in the log.
            EXPECT_TRUE(errors.empty());
        }
        fs::remove(file);
    }
}

TEST_F(ModelFile, AFileOfOneModelLoadsWhateverItsName) {
    auto original = filled_model();
    original->set_Name(L"Survey \u00e9");
    const fs::path file = saved("named.qca", original);
    auto back = loaded(file);
    EXPECT_EQ(back->get_Name(), L"Survey \u00e9");
    expect_same_settings(*original, *back);
    EXPECT_EQ(back->get_GrdBatch()->idx_end(), 2);
    EXPECT_TRUE(env.log->texts(SEV_ERROR).empty());
}

TEST_F(ModelFile, AmongSeveralModelsTheModelsOwnNameChooses) {
    struct Case {
        const char* what;
        const wchar_t* saved; // the model saved with neighbour rule 4
        const char* sql;      // then applied to the file
        int result;
        std::wstring error; // logged when the load fails
    } const cases[] = {
        {"two others", L"north", "INSERT INTO qtr_models(name, description) VALUES('south', '');",
         10, L"The model file holds 2 models and none is named \"default\"."},
        {"one of them is the default", L"default",
         "INSERT INTO qtr_models(name, description) VALUES('north', ''), ('south', '');", 1, L""},
        {"none at all", L"gone", "DELETE FROM qtr_models;", 10, L"The model file holds no model."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
        m->set_Name(c.saved);
        // Rule 4 marks the saved model, since a new model has 8. Reading 4 back proves that the
        // settings came from the stored model named default and not from one of the added rows or
        // from a new model's values.
        m->set_IntegerProperty(NEIGHBORHOOD_RULE, 4);
        const fs::path file = saved("several.qca", m);
        // For the first case this makes two models, north and south, neither with the name
        // default, so the load is refused with the count in the message.
        exec(file, {c.sql});
        env.log->lines.clear();
        auto back = loaded(file, c.result);
        if (c.result == 1) {
            EXPECT_EQ(back->get_Name(), L"default");
            EXPECT_EQ(back->get_IntegerProperty(NEIGHBORHOOD_RULE, 0), 4);
            EXPECT_TRUE(env.log->texts(SEV_ERROR).empty());
        } else {
            EXPECT_EQ(env.log->texts(SEV_ERROR), std::vector<std::wstring>{c.error});
        }
        fs::remove(file);
    }
}

TEST_F(ModelFile, LoadWithEmptyOrMissingPath) {
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    EXPECT_EQ(Mk_SQLite3DB()->Load(m, L""), 10);
    EXPECT_EQ(env.log->texts(), std::vector<std::wstring>{L"IDT_EMPTY_MODEL_FILE_NAME"});

    env.log->lines.clear();
    const fs::path missing = dir / "missing.qca";
    EXPECT_EQ(Mk_SQLite3DB()->Load(m, wide(missing)), 10);
    EXPECT_EQ(env.log->texts(), std::vector<std::wstring>{L"Loading model:" + wide(missing)});
    EXPECT_EQ(env.log->texts(SEV_INFO).size(), 1u);
    // SQLite opens a path without a file by creating it, so the refused load leaves an empty file
    // there.
    EXPECT_TRUE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(missing), 0u);

    // A path that names no file, or a folder, is told in words with the path.
    for (const fs::path& bad : {dir / "no folder" / "x.qca", dir}) {
        env.log->lines.clear();
        EXPECT_EQ(Mk_SQLite3DB()->Load(m, wide(bad)), 10);
        EXPECT_EQ(env.log->texts(SEV_ERROR),
                  std::vector<std::wstring>{L"Cannot open or create the model file: " + wide(bad)});
    }
}

TEST(ModelFileBand, StoredBandMarkerRules) {
    struct Case {
        std::wstring text;
        int band;
    };
    // Blanks and tabs are allowed before the bracket and before the number, one sign is allowed,
    // and text after the number is ignored, even a missing closing bracket. The word must be in
    // capitals. Whatever does not fit, including a number beyond 32 bits such as 2147483648, gives
    // band 1. The lowest int is written as a difference because 2147483648 does not fit an int
    // before the minus is applied.
    const Case cases[] = {
        {L"[BAND:7]", 7},
        {L" [BAND: -2]x", -2},
        {L"[BAND:+5", 5},
        {L"[band:7]", 1},
        {L"[BAND:]", 1},
        {L"[BAND:99999999999]", 1},
        {L"", 1},
        {L"[BAND:2147483647]", 2147483647},
        {L"[BAND:-2147483648]", -2147483647 - 1},
        {L"[BAND:2147483648]", 1},
        {L"[BAND:+-3]", 1},
        {L"\t[BAND:\t12]", 12},
        {L"[BAND", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_band(c.text), c.band) << std::string(c.text.begin(), c.text.end());
}

TEST_F(ModelFile, StoredRowsTheSetsDoNotHoldAreSkipped) {
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    m->get_ActiveScenario()->Metrics()->SetStatus(pAREA, true);
    const fs::path file = saved("m.qca", m);
    // The metric rows replace by name but are loaded by identifier. The row named pAREA with 10101
    // pushes out the saved pAREA row, and the row named cCA with -3 pushes out the one saved for
    // cCA, so 10101 is left with the value 1 and pAREA with no row at all. 10001 is in range but
    // unknown; 25000 and -3 are out of range, which makes the two messages counted below.
    exec(file,
         {"INSERT INTO qtr_table_metrics(scenario_id, metric_name, metric_idx, value) VALUES"
          " (1, 'pNOT_A_METRIC', 10001, 1), (1, 'pAREA', 10101, 1), (1, 'lTA', 25000, 1),"
          " (1, 'cCA', -3, 1);",
          "INSERT INTO qtr_table_numerics(scenario_id, numeric_name, numeric_idx, value) VALUES"
          " (1, 'GONE', 39999, 4), (1, 'GONE2', -1, 4);",
          "INSERT INTO qtr_table_options(scenario_id, option_name, option_idx, value) VALUES"
          " (1, 'GONE', 50001, 1), (1, 'GONE2', 2147483647, 1);",
          "INSERT INTO qtr_table_strings(scenario_id, string_name, string_idx, value) VALUES"
          " (1, 'GONE', 60099, 'x');"});
    auto back = loaded(file);
    auto metrics = back->get_ActiveScenario()->Metrics();
    // Starts as true, so the first check passes only if GetStatus() writes false.
    bool on = true;
    metrics->GetStatus(pAREA, on); // its own row was replaced by the one for cCA's identifier
    EXPECT_FALSE(on);
    metrics->GetStatus(cCA, on);
    EXPECT_TRUE(on);
    metrics->GetStatus(10001, on);
    EXPECT_FALSE(on);
    metrics->GetStatus(lTA, on);
    EXPECT_FALSE(on);
    const auto info = env.log->texts(SEV_INFO);
    EXPECT_THAT(info, Contains(std::wstring(L"pNOT_A_METRIC is not a supported metric.")));
    EXPECT_THAT(info, Contains(HasSubstr(L"out of range")).Times(2));
    EXPECT_TRUE(env.log->texts(SEV_ERROR).empty());
    // Brings m to the state the edited file describes; the comparison then shows that the other
    // inserted rows changed nothing.
    m->get_ActiveScenario()->Metrics()->SetStatus(pAREA, false);
    m->get_ActiveScenario()->Metrics()->SetStatus(cCA, true);
    expect_same_settings(*m, *back);
}

TEST_F(ModelFile, StoredNumbersBeyondThirtyTwoBitsAreNotCutDown) {
    // 4294967296 is 2^32: cut to 32 bits, an identifier 2^32 + n would read as n and the
    // value 2^32 as 0.
    const fs::path file = saved("m.qca", Mk_ModelCAT(MODEL_TYPE_CAT));
    // Cut to 32 bits the three inserted rows would hit 30010, 50017 and 60006, the settings
    // checked below for their usual values. A stored switch counts as on when it is not zero:
    // 4294967296 would be cut to 0, and 0.5 read as a whole number would also be 0.
    exec(file,
         {"INSERT INTO qtr_table_numerics(scenario_id, numeric_name, numeric_idx, value) VALUES"
          " (1, 'WIDE', 4294967296 + 30010, 4);",
          "INSERT INTO qtr_table_options(scenario_id, option_name, option_idx, value) VALUES"
          " (1, 'WIDE', 4294967296 + 50017, 1);",
          "INSERT INTO qtr_table_strings(scenario_id, string_name, string_idx, value) VALUES"
          " (1, 'WIDE', 4294967296 + 60006, '/wrong');",
          "UPDATE qtr_table_metrics SET value = 4294967296 WHERE metric_idx = 10004;",
          "UPDATE qtr_table_metrics SET value = 0.5 WHERE metric_idx = 10110;",
          "UPDATE qtr_table_options SET value = 4294967296 WHERE option_idx = 50018;"});
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    m->get_GrdBatch()->add_Layer(make_layer(1));
    // Off in the saved file, so true after loading can come only from the edited column.
    m->get_GrdBatch()->get_Layer(0)->set_AllowClassZero(false);
    const fs::path with_layer = saved("layer.qca", m);
    exec(with_layer, {"UPDATE qtr_landscape_layers SET allow_class_zero = 4294967296;"});

    auto back = loaded(file);
    EXPECT_EQ(back->get_IntegerProperty(NEIGHBORHOOD_RULE, 0), 8);
    EXPECT_FALSE(back->get_OptionStatus(AUTO_SAVE_RESULTS, 0));
    EXPECT_EQ(back->get_StringProperty(OUTPUT_FOLDER_PATH, 0), L"");
    EXPECT_TRUE(back->get_MetricStatus(pAREA, 0));
    EXPECT_TRUE(back->get_MetricStatus(cAREA_AM, 0));
    EXPECT_TRUE(back->get_OptionStatus(GENERATE_PATCH_ID_FILE, 0));
    EXPECT_TRUE(loaded(with_layer)->get_GrdBatch()->get_Layer(0)->get_AllowClassZero());
}

TEST_F(ModelFile, OnlyTheScenarioNamedDefaultIsRead) {
    const fs::path file = saved("m.qca");
    // The name is matched with its case, so Default is not default and the settings stay those of
    // a new model. The grids belong to the model and not to the scenario, hence both still arrive.
    exec(file, {"UPDATE qtr_scenarios SET name = 'Default';"});
    auto back = loaded(file);
    auto fresh = Mk_ModelCAT(MODEL_TYPE_CAT);
    expect_same_settings(*fresh, *back);
    EXPECT_EQ(back->get_GrdBatch()->idx_end(), 2);
}

TEST_F(ModelFile, LoadAppendsTheStoredGridsToTheBatch) {
    const fs::path file = saved("m.qca");
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    // make_layer(7) has band 9 and must stay at index 0; the first stored grid, with band 3,
    // follows it.
    m->get_GrdBatch()->add_Layer(make_layer(7));
    ASSERT_EQ(Mk_SQLite3DB()->Load(m, wide(file)), 1);
    ASSERT_EQ(m->get_GrdBatch()->idx_end(), 3);
    EXPECT_EQ(m->get_GrdBatch()->get_Layer(0)->get_Band(), 9);
    EXPECT_EQ(m->get_GrdBatch()->get_Layer(1)->get_Band(), 3);
}

TEST_F(ModelFile, SaveAfterLoadReplacesTheStoredModel) {
    const fs::path file = saved("m.qca");
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    auto store = Mk_SQLite3DB();
    ASSERT_EQ(store->Load(m, wide(file)), 1);
    m->get_ActiveScenario()->Numerics()->SetValue(NEIGHBORHOOD_RULE, 4.0);
    m->get_GrdBatch()->rem_Layer(0);
    // Save() takes no path: it writes to the file this store has loaded, so the same store object
    // must be used. The counts of 1 below show that the old rows were replaced and not joined by
    // new ones.
    EXPECT_EQ(store->Save(m, false), 1);

    auto back = loaded(file);
    expect_same_settings(*m, *back);
    EXPECT_EQ(back->get_GrdBatch()->idx_end(), 1);
    EXPECT_EQ(count(file, "qtr_models"), 1);
    EXPECT_EQ(count(file, "qtr_scenarios"), 1);
    EXPECT_EQ(count(file, "qtr_table_numerics"),
              int(m->get_ActiveScenario()->Numerics()->get_IDS().size()));
}

TEST_F(ModelFile, FailedSaveLeavesTheEarlierFileIntact) {
    const fs::path file = saved("m.qca");
    const std::string before = dump(file);
    auto bad = filled_model();
    // SQLite stores a NaN as NULL, which the NOT NULL rule of the value column rejects. This makes
    // the save fail after it has begun, so the earlier content must be brought back.
    bad->get_ActiveScenario()->Numerics()->SetValue(pclSEARCH_RADIUS,
                                                    std::numeric_limits<double>::quiet_NaN());
    struct Way {
        const char* name;
        bool after_load;
    };
    // Both routes are tried: SaveAs over an existing file, and Save through the store that has
    // loaded it.
    for (const Way& way : {Way{"SaveAs", false}, Way{"Save after Load", true}}) {
        SCOPED_TRACE(way.name);
        env.log->lines.clear();
        auto store = Mk_SQLite3DB();
        int result = 0;
        if (way.after_load) {
            // An ASSERT here would end the whole test, while continue still runs a route that
            // follows.
            if (auto const got = store->Load(Mk_ModelCAT(MODEL_TYPE_CAT), wide(file)); got != 1) {
                ADD_FAILURE() << "the load gave " << got;
                continue;
            }
            result = store->Save(bad, false);
        } else {
            result = store->SaveAs(bad, wide(file), true);
        }
        EXPECT_EQ(result, 10);
        EXPECT_EQ(env.log->texts(SEV_ERROR),
                  std::vector<std::wstring>{L"IDT_CANNOT_SAVE_MODEL_FILE"});
        const auto details = env.log->texts(SEV_DEBUG);
        EXPECT_EQ(details.size(), 1u);
        if (details.size() != 1u)
            continue;
        EXPECT_EQ(details[0].rfind(L"IDT_ERROR_DETAILS", 0), 0u);
        // Confirms that the save failed for the planned reason.
        EXPECT_NE(details[0].find(L"NOT NULL"), std::wstring::npos);
        EXPECT_EQ(dump(file), before);
    }
}

TEST_F(ModelFile, SaveAsResetsOnlyTheModelTables) {
    const fs::path file = saved("m.qca");
    // The saved model has identifier 1 and the added one gets 2, which the scenario row refers to.
    // The notes table lies outside the store's layout and must outlive the reset.
    exec(file, {"CREATE TABLE notes (t TEXT);", "INSERT INTO notes VALUES ('keep me');",
                "INSERT INTO qtr_models(name) VALUES ('other');",
                "INSERT INTO qtr_scenarios(model_id, name) VALUES (2, 'other scenario');"});
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(m, wide(file), true), 1);
    EXPECT_EQ(cli(file, "'SELECT t FROM notes;'"), "keep me\n");
    EXPECT_EQ(cli(file, "'SELECT name FROM qtr_models;'"), "default\n");
    EXPECT_EQ(count(file, "qtr_scenarios"), 1);
    EXPECT_EQ(count(file, "qtr_landscape_layers"), 0);
}

TEST_F(ModelFile, SaveWithBackupCopiesTheFileOfTheLastSaveAs) {
    auto m = filled_model();
    const fs::path file = dir / "m.qca";
    auto store = Mk_SQLite3DB();
    ASSERT_EQ(store->SaveAs(m, wide(file), true), 1);
    const std::string before = dump(file);
    m->get_ActiveScenario()->Numerics()->SetValue(NEIGHBORHOOD_RULE, 4.0);
    ASSERT_EQ(store->Save(m, true), 1);
    EXPECT_EQ(dump(dir / "m.qca.bak"), before);
    EXPECT_NE(dump(file), before);

    // A store that only loaded has no file name to put a backup under.
    auto loader = Mk_SQLite3DB();
    ASSERT_EQ(loader->Load(Mk_ModelCAT(MODEL_TYPE_CAT), wide(file)), 1);
    // Removes the earlier backup, so the single directory entry expected below proves that no new
    // one was made.
    fs::remove(dir / "m.qca.bak");
    EXPECT_EQ(loader->Save(m, true), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // An empty file name with the suffix added would give .bak in the working directory.
    EXPECT_FALSE(fs::exists(".bak"));
}

TEST_F(ModelFile, SaveRefusals) {
    auto m = filled_model();
    EXPECT_EQ(Mk_SQLite3DB()->Save(m, false), 10);
    EXPECT_EQ(env.log->texts(SEV_ERROR),
              std::vector<std::wstring>{L"IDT_MODEL_NOT_OPEN_FOR_WRITING"});

    env.log->lines.clear();
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(m, L"", true), 10);
    EXPECT_EQ(env.log->texts(SEV_ERROR), std::vector<std::wstring>{L"IDT_EMPTY_MODEL_FILE_NAME"});

    env.log->lines.clear();
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(m, wide(dir / "no folder" / "m.qca"), true), 10);
    EXPECT_EQ(env.log->texts(SEV_ERROR),
              std::vector<std::wstring>{L"Cannot open or create the model file: " +
                                        wide(dir / "no folder" / "m.qca")});

    env.log->lines.clear();
    const fs::path text = dir / "notes.txt";
    write_bytes(text, "not a database, keep this text\n");
    // SQLite reads the header only when the file is first used, so a text file opens and the save
    // fails later. That is why the message differs from the one for the folder above.
    EXPECT_EQ(Mk_SQLite3DB()->SaveAs(m, wide(text), true), 10);
    EXPECT_EQ(env.log->texts(SEV_ERROR), std::vector<std::wstring>{L"IDT_CANNOT_SAVE_MODEL_FILE"});
    EXPECT_EQ(bytes_of(text), "not a database, keep this text\n");
}
