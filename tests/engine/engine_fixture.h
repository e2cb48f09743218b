// A small register in a fresh data directory (the working directory while a
// test runs): st, st_ROK and st_ROK_p built from preset rows and opened the
// way the start-up opens them, plus an engine context whose locks make one
// attempt (a test can refuse chosen locks) and whose today is fixed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "base/text.h"
#include "common/tables.h"
#include "common/temp_dir.h"
#include "engine/depreciation.h"
#include "base/ui.h"
#include "store/areas.h"
#include "store/layouts.h"
#include "store/opening.h"
#include "store/table.h"

namespace st::enginetest {

using testkit::fillRow;
using testkit::makeTable;
using testkit::readFile;
using testkit::Row;

// A year record of the asset: INDEKS and ROK, then `more`.
inline Row yearRow(const std::string& indeks, const std::string& year, Row more) {
    Row r{{"INDEKS", indeks}, {"ROK", year}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
}

// UM_<from> .. UM_<to> all set to `value`.
inline Row months(const std::string& value, int from = 1, int to = 12) {
    Row r;
    for (int m = from; m <= to; ++m) {
        char name[8];
        std::snprintf(name, sizeof name, "UM_%02d", m);
        r.push_back({name, value});
    }
    return r;
}

inline Row join(Row a, const Row& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A field's stored text without blanks on either side (numbers are stored
// right-aligned).
inline std::string valueOf(const Table& t, const std::string& field) { return trim(t.str(field)); }

inline std::vector<FieldDef> fieldsOf(const std::string& descriptor) {
    Descriptor d;
    EXPECT_TRUE(parseDescriptor(descriptor, &d).ok()) << descriptor;
    return d.fields;
}

inline Date dateOf(const std::string& isoOrDtos) {
    std::string s;
    for (char c : isoOrDtos)
        if (c != '-') s += c;
    return Date::fromDtos(s);
}

// Months of a year record as "a,b,...": trimmed stored text, "-" for blank.
inline std::string monthsOf(const Table& t) {
    std::string out;
    for (int m = 1; m <= 12; ++m) {
        char name[8];
        std::snprintf(name, sizeof name, "UM_%02d", m);
        std::string v = valueOf(t, name);
        if (!out.empty()) out += ',';
        out += v.empty() ? "-" : v;
    }
    return out;
}

// "100.00*9" style repeats expanded: "-,-,0.00,100.00*9" -> 12 items.
inline std::string expandMonths(const std::string& want) {
    std::string out;
    std::stringstream in(want);
    std::string item;
    while (std::getline(in, item, ',')) {
        int times = 1;
        size_t star = item.find('*');
        if (star != std::string::npos) {
            times = std::stoi(item.substr(star + 1));
            item = item.substr(0, star);
        }
        for (int i = 0; i < times; ++i) out += (out.empty() ? "" : ",") + item;
    }
    return out;
}

// An expected "FIELD=value|..." text with month lists written in the short
// form ("UM=0.00,100.00*11").
inline std::string expected(const std::string& want) {
    std::string out;
    std::stringstream in(want);
    std::string item;
    while (std::getline(in, item, '|')) {
        if (item.rfind("UM=", 0) == 0) item = "UM=" + expandMonths(item.substr(3));
        out += (out.empty() ? "" : "|") + item;
    }
    return out;
}

// The field names of an expected text, for reading the same fields back.
inline std::string namesOf(const std::string& want) {
    std::string out;
    std::stringstream in(want);
    std::string item;
    while (std::getline(in, item, '|')) out += (out.empty() ? "" : " ") + item.substr(0, item.find('='));
    return out;
}

class Register : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<testkit::TempDataDir>("engine");
        dir_ = root_->path();
    }
    void TearDown() override {
        areas.closeAll();
        root_.reset();
    }

    // Starts over in a new empty data directory (one per case of a table).
    void fresh() {
        areas.closeAll();
        st = rok = rokP = nullptr;
        ctx_.reset();
        refuse = nullptr;
        refuseAppend = nullptr;
        lockCalls.clear();
        dir_ = root_->path() / ("case" + std::to_string(++cases_));
        std::filesystem::create_directory(dir_);
        std::filesystem::current_path(dir_);
    }

    std::string dir() const { return dir_.string(); }

    void marker(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

    // Builds the three tables from the preset rows and opens them as the
    // start-up does (st_ROK, st_ROK_p, st); the start-up pass runs only when
    // `runInitRok` is set.
    void build(const std::vector<Row>& assets, const std::vector<Row>& book = {}, const std::vector<Row>& tax = {},
               bool accounts = false, bool trace = false, bool runInitRok = false) {
        makeTable("st.dbf", fieldsOf(stDescriptor("st", accounts, trace)), assets);
        makeTable("st_rok.dbf", fieldsOf(yearDescriptor("st_ROK", trace)), book);
        makeTable("st_rok_p.dbf", fieldsOf(yearDescriptor("st_ROK_p", trace)), tax);
        openRegister(runInitRok);
    }

    void openRegister(bool runInitRok) {
        OpenContext oc{areas, ui, 0, "", true, false, "", ""};
        oc.indeksowac = true;
        oc.sss = area::ROK;
        areas.select(area::ROK);
        ASSERT_TRUE(OTWARCIEBAZY(oc, "st_ROK", "rok"));
        oc.sss = area::ROK_P;
        areas.select(area::ROK_P);
        ASSERT_TRUE(OTWARCIEBAZY(oc, "st_ROK_p", "rok_p"));
        oc.sss = area::ST;
        areas.select(area::ST);
        OpenResult opened = OTWARCIEBAZY(oc, "st", "st");
        ASSERT_TRUE(opened);
        if (runInitRok && opened.alone) {
            EngineContext& c = ctx();
            INIT_ROK(c);
        }
        st = areas.at(area::ST);
        rok = areas.at(area::ROK);
        rokP = areas.at(area::ROK_P);
        ASSERT_TRUE(st && rok && rokP);
    }

    // The engine context of the test: today fixed, one lock attempt each,
    // `refuse` (when set) turning chosen locks down.
    EngineContext& ctx(const std::string& today = "") {
        if (!ctx_) {
            ctx_ = std::make_unique<EngineContext>(EngineContext{areas, dateOf(today_), dir(), {}, {}, {}, {}});
            ctx_->recLock = [this](Table& t, int seconds) {
                lockCalls.push_back(seconds);
                if (refuse && refuse(t, seconds)) return Status::Busy("refused by the test");
                return t.lockRecord();
            };
            ctx_->addRec = [this](Table& t, int seconds) {
                if (refuseAppend && refuseAppend(t)) return Status::Busy("refused by the test");
                return t.appendBlank();
            };
            ctx_->markerExists = [d = dir()](std::string_view name) { return markerFileExists(d, name); };
        }
        if (!today.empty()) ctx_->today = dateOf(today);
        return *ctx_;
    }
    void setToday(const std::string& today) {
        today_ = today;
        if (ctx_) ctx_->today = dateOf(today);
    }

    // Puts `st` on the asset with this index (order 1 stays controlling).
    void gotoAsset(const std::string& indeks) {
        ASSERT_TRUE(st->goTop().ok());
        while (!st->eof() && st->trimmed("INDEKS") != indeks) ASSERT_TRUE(st->skip(1).ok());

        ASSERT_FALSE(st->eof()) << "no asset " << indeks;
    }

    // The computation a form runs after a save: book, then tax.
    void compute(const std::string& indeks, std::string_view mode = {}) {
        gotoAsset(indeks);
        JEDEN_ST(ctx(), mode);
        JEDEN_ST_P(ctx());
    }

    static std::string padded(const std::string& indeks) {
        std::string k = indeks;
        k.resize(8, ' ');
        return k;
    }

    // Positions the year table on the record of (indeks, year); false when none.
    bool seekYear(Table& t, const std::string& indeks, int year) {
        return t.seek(padded(indeks) + std::to_string(year)).found();
    }

    // "FIELD=value|FIELD=value|..." of a year record ("UM" gives the months);
    // "<none>" when the record does not exist.
    std::string yearFields(Table& t, const std::string& indeks, int year, const std::string& fields) {
        if (!seekYear(t, indeks, year)) return "<none>";
        return fieldsText(t, fields);
    }
    std::string assetFields(const std::string& indeks, const std::string& fields) {
        gotoAsset(indeks);
        return fieldsText(*st, fields);
    }
    static std::string fieldsText(const Table& t, const std::string& fields) {
        std::stringstream in(fields);
        std::string name, out;
        while (in >> name) {
            std::string v = name == "UM" ? monthsOf(t) : valueOf(t, name);
            out += (out.empty() ? "" : "|") + name + "=" + v;
        }
        return out;
    }

    // Compares a year record (year > 0) or the asset (year 0) with an
    // expected text; "<none>" expects no such year record.
    void check(Table& t, const std::string& indeks, int year, const std::string& want, const std::string& what = "") {
        if (year == 0) {
            EXPECT_EQ(assetFields(indeks, namesOf(want)), expected(want)) << what << " asset " << indeks;
        } else if (want == "<none>") {
            EXPECT_FALSE(seekYear(t, indeks, year)) << what << " " << indeks << " " << year;
        } else {
            EXPECT_EQ(yearFields(t, indeks, year, namesOf(want)), expected(want)) << what << " " << indeks << " " << year;
        }
    }

    // The number of live year records of an asset.
    int yearCount(Table& t, const std::string& indeks) {
        int n = 0;
        if (!t.seek(padded(indeks)).found()) return 0;
        Status m;
        while (m.ok() && !t.eof() && t.str("INDEKS") == padded(indeks)) {
            ++n;
            m = t.skip(1);
        }
        EXPECT_TRUE(m.ok()) << m.message();
        return n;

    }

    QuietUi ui;
    WorkAreas areas;
    Table* st = nullptr;
    Table* rok = nullptr;
    Table* rokP = nullptr;
    std::function<bool(Table&, int)> refuse;
    std::function<bool(Table&)> refuseAppend;
    std::vector<int> lockCalls;

private:
    std::unique_ptr<testkit::TempDataDir> root_;
    std::filesystem::path dir_;
    int cases_ = 0;
    std::string today_ = "2021-06-30";
    std::unique_ptr<EngineContext> ctx_;
};

// An asset row: index, acquisition date, price, book rate, method; the base
// follows the price, the purchase date the acquisition date, no tax schedule.
inline Row asset(const std::string& indeks, const std::string& data, const std::string& cena,
                 const std::string& amo, const std::string& metoda = "L", Row extra = {}) {
    Row r{{"INDEKS", indeks}, {"DATA", data},     {"DATA_PZ", data}, {"CENA", cena},
          {"PODSTAWA", cena}, {"AMO", amo},       {"METODA", metoda}, {"PODSTAWA_P", cena},
          {"AMO_P", "0"}};
    for (auto& kv : extra) {
        bool replaced = false;
        for (auto& old : r)
            if (old.first == kv.first) {
                old.second = kv.second;
                replaced = true;
            }
        if (!replaced) r.push_back(kv);
    }
    return r;
}

// A register in which `st recalc` runs as from the command line, on a fixed
// day (ST_TODAY).
class RecalcRegister : public Register {
protected:
    void SetUp() override {
        Register::SetUp();
        ::setenv("ST_TODAY", "2021-06-30", 1);
    }
    void TearDown() override {
        ::unsetenv("ST_TODAY");
        Register::TearDown();
    }
    static int recalc() {
        char arg0[] = "recalc";
        char* argv[] = {arg0, nullptr};
        return cmdRecalc(1, argv);
    }
};

}  // namespace st::enginetest
