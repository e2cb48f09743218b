// Small registers for the statements, built in code: the asset table, both
// year tables and the group dictionary, opened as the start-up opens them,
// with an App (no screen) to run statements on, and golden-file comparison.
//
// The main register (year 2024) shows, in group order:
//   group 1  B1 fractional rate 2.5; B2 liquidated 10.05.2024
//   group 3  Z1 a year record of zeros only (the group gets no subtotal)
//   group 4  M3 liquidated 2023 (left out), M5 no 2024 year record (only 2023),
//            M4 dated movements (increase 05.06, second increase 01.09,
//            decrease 01.03, depreciation increase 05.06 and decrease
//            01.07), T1 with a separate tax schedule, M1 accepted 05.12.2024,
//            M2 accepted 10.01.2025 (left out)
//   group 40 G40, not in the group dictionary (blank name); price 3500 above
//            its gross value 3000; fully depreciated in 02.2024; a Latin-2
//            letter in its name
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "context/app.h"
#include "context/state.h"
#include "engine/engine_fixture.h"
#include "print/sink.h"
#include "reports/params.h"
#include "reports/statements.h"
#include "store/layouts.h"

namespace st::reporttest {

using testkit::makeTable;

using enginetest::Row;

// A year record: index, year, rate, the given amounts, and the twelve months
// as "a,b,...", "x*12" repeats allowed.
inline Row year(const std::string& indeks, const std::string& rok, const std::string& amo, Row amounts,
                const std::string& months = "") {
    Row r{{"INDEKS", indeks}, {"ROK", rok}, {"AMO", amo}};
    r.insert(r.end(), amounts.begin(), amounts.end());
    if (!months.empty()) {
        const std::string all = enginetest::expandMonths(months);
        std::size_t pos = 0;
        for (int m = 1; m <= 12; ++m) {
            const std::size_t comma = all.find(',', pos);
            const std::string v = all.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            pos = comma + 1;
            char name[8];
            std::snprintf(name, sizeof name, "UM_%02d", m);
            if (v != "-") r.emplace_back(name, v);
        }
    }
    return r;
}

inline std::string golden(const std::string& name) {
    return std::string(ST_SOURCE_DIR) + "/tests/reports/golden/" + name;
}

class ReportRegister : public enginetest::Register {
protected:
    void SetUp() override {
        enginetest::Register::SetUp();
        state.M_ROK = "2024";
    }
    void TearDown() override {
        app_.reset();
        enginetest::Register::TearDown();
    }

    App& app() {
        if (!app_) app_ = std::make_unique<App>(App{state, areas, ui, nullptr, nullptr, dir()});
        return *app_;
    }

    // The group dictionary with these (group, name) pairs and its index.
    void groups(const std::vector<std::pair<std::string, std::string>>& g) {
        std::vector<Row> rows;
        for (const auto& [code, name] : g) rows.push_back({{"GRUPA", code}, {"NAZWA", name}});
        testkit::makeTable("st_grupy.dbf", enginetest::fieldsOf(groupsDescriptor()), rows);
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open("st_grupy.dbf", OpenMode::Exclusive, &t).ok());
        ASSERT_TRUE(t->createIndex("st_grupy.ntx", kKeyGroups).ok());
    }

    void buildMain(bool accounts = false) {
        using enginetest::asset;
        groups({{"1", "Budynki i lokale"},
                {"3", "Kotly i maszyny energetyczne"},
                {"4", "Maszyny, urzadzenia i aparaty ogolnego zastosowania"}});
        std::vector<Row> assets = {
            asset("B1", "20200315", "100000", "2.5", "L", {{"GRUPA", "1"}, {"NAZWA", "BUDYNEK BIUROWY"}}),
            asset("B2", "20220110", "12000", "20", "L",
                  {{"GRUPA", "1"}, {"NAZWA", "WIATA STALOWA"}, {"DATA_LT", "20240510"}, {"U", "L"}}),
            asset("Z1", "20230101", "0", "0", "L", {{"GRUPA", "3"}, {"NAZWA", "KOCIOL (DAROWIZNA)"}}),
            asset("M1", "20241205", "6000", "30", "L", {{"GRUPA", "4"}, {"NAZWA", "TOKARKA CNC"}}),
            asset("M2", "20250110", "7000", "30", "L", {{"GRUPA", "4"}, {"NAZWA", "FREZARKA"}}),
            asset("M3", "20180101", "4000", "20", "L",
                  {{"GRUPA", "4"}, {"NAZWA", "PRASA"}, {"DATA_LT", "20230630"}, {"U", "L"}}),
            asset("M4", "20210401", "8000", "12.5", "L", {{"GRUPA", "4"}, {"NAZWA", "SPREZARKA"}}),
            asset("M5", "20190101", "5000", "20", "L",
                  {{"GRUPA", "4"}, {"NAZWA", "WIERTARKA"}, {"WARTOSC_UM", "5000"}, {"U", "U"}}),
            asset("T1", "20220301", "10000", "10", "L",
                  {{"GRUPA", "4"}, {"NAZWA", "KOPARKA"}, {"AMO_P", "20"}, {"METODA_P", "L"}}),
            asset("G40", "20200101", "3500", "10", "L",
                  {{"GRUPA", "40"}, {"NAZWA", "REGA\x9d"}, {"DZIAL", "MAG"}, {"ROK_UM", "2024"}, {"MIE_UM", "02"}}),
        };
        std::vector<Row> book = {
            year("B1", "2024", "2.5", {{"WI_BO", "100000"}, {"WI_BZ", "100000"}, {"UM_BO", "10416.65"},
                                       {"UM_RO", "2500"}, {"UM_BZ", "12916.65"}},
                 "208.33*11,208.37"),
            year("B2", "2024", "20", {{"WI_BO", "12000"}, {"WI_BZ", "12000"}, {"UM_BO", "4600"}, {"UM_RO", "1000"},
                                      {"UM_BZ", "5600"}},
                 "200*5,-*7"),
            year("Z1", "2024", "0", {}),
            year("M1", "2024", "30", {{"WI_ZW", "6000"}, {"WI_ZW_DATA", "20241205"}, {"WI_BZ", "6000"}}),
            year("M2", "2024", "30", {{"WI_ZW", "7000"}, {"WI_BZ", "7000"}}),
            year("M3", "2024", "20", {{"WI_BO", "4000"}, {"WI_BZ", "4000"}, {"UM_BO", "4000"}, {"UM_BZ", "4000"}}),
            year("M4", "2024", "12.5",
                 {{"WI_BO", "8000"}, {"WI_ZW", "1000"}, {"WI_ZW_DATA", "20240605"}, {"WI_ZW2", "500"},
                  {"WI_ZW2_DAT", "20240901"}, {"WI_ZM", "300"}, {"WI_ZM_DATA", "20240301"}, {"WI_BZ", "9200"},
                  {"UM_BO", "2500"}, {"UM_ZW", "100"}, {"UM_ZW_DATA", "20240605"}, {"UM_ZM", "50"},
                  {"UM_ZM_DATA", "20240701"}, {"UM_RO", "1200"}, {"UM_BZ", "3750"}},
                 "100*12"),
            year("M5", "2023", "20", {{"WI_BO", "5000"}, {"WI_BZ", "5000"}, {"UM_BO", "4000"}, {"UM_RO", "1000"},
                                      {"UM_BZ", "5000"}},
                 "100*10,-*2"),
            year("T1", "2024", "10", {{"WI_BO", "10000"}, {"WI_BZ", "10000"}, {"UM_BO", "1750"}, {"UM_RO", "1000"},
                                      {"UM_BZ", "2750"}},
                 "83.33*11,83.37"),
            year("G40", "2024", "10", {{"WI_BO", "3000"}, {"WI_BZ", "3000"}, {"UM_BO", "1200"}, {"UM_RO", "300"},
                                       {"UM_BZ", "1500"}},
                 "25*12"),
        };
        std::vector<Row> tax = {
            year("T1", "2024", "20", {{"WI_BO", "10000"}, {"WI_BZ", "10000"}, {"UM_BO", "3500"}, {"UM_RO", "2000"},
                                      {"UM_BZ", "5500"}},
                 "166.67*11,166.63"),
        };
        build(assets, book, tax, accounts);
    }

    // Runs one statement into memory.
    std::string run(StatementFn fn, const ReportParams& p) {
        MemorySink sink;
        Status s = fn(app(), p, sink);
        EXPECT_TRUE(s.ok()) << s.message();
        return sink.bytes;
    }

    ReportParams params(const std::string& month = "01") {
        ReportParams p;
        p.MM_ROK = "2024";
        p.MM_MM = month;
        p.MM_DATA = Date::of(2025, 1, 15);
        return p;
    }

    // Compares with a golden file; ST_UPDATE_GOLDEN=1 writes it instead.
    static void expectGolden(const std::string& bytes, const std::string& name) {
        const std::string path = golden(name);
        if (std::getenv("ST_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << bytes;
            return;
        }
        const std::string want = testkit::readFile(path);
        ASSERT_FALSE(want.empty()) << "no golden file " << path;
        EXPECT_EQ(bytes, want) << "differs from " << name;
    }

    ProgramState state;

private:
    std::unique_ptr<App> app_;
};

// Runs a shell command: its standard output, its exit status in `rc`.
inline std::string shell(const std::string& cmd, int* rc = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A python3 script (single quotes not allowed), its output with errors.
inline std::string python(const std::string& script) { return shell("/usr/bin/python3 -c '" + script + "' 2>&1"); }

// The lines of a print-job text (split at CR LF).
inline std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t e = bytes.find("\r\n", pos);
        out.push_back(bytes.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
        if (e == std::string::npos) break;
        pos = e + 2;
    }
    return out;
}

// The first line that begins with `prefix` ("" when none).
inline std::string lineStarting(const std::string& bytes, const std::string& prefix) {
    for (const std::string& l : lines(bytes))
        if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return {};
}

// The cells of the first line containing `key`: the line split at "|", each
// cell without surrounding blanks, joined with "|" again ("" when no line).
inline std::string cells(const std::string& bytes, const std::string& key) {
    for (const std::string& l : lines(bytes)) {
        if (l.find(key) == std::string::npos) continue;
        std::string out, cell;
        auto flush = [&] {
            const auto b = cell.find_first_not_of(' ');
            out += b == std::string::npos ? "" : cell.substr(b, cell.find_last_not_of(' ') - b + 1);
            cell.clear();
        };
        for (char c : l) {
            if (c == '|') {
                flush();
                out += '|';
            } else {
                cell += c;
            }
        }
        flush();
        return out;
    }
    return {};
}

}  // namespace st::reporttest
