// The asset forms over a headless terminal in a fresh data directory: the
// three register tables opened as the start-up opens them, assets added by
// hand (optionally computed by the engine), keys queued before a form runs,
// and the messages said recorded.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/engine_adapter.h"
#include "common/app_fixture.h"
#include "store/netuse.h"

namespace st::formstest {

using testkit::fillRow;
using testkit::Row;

class FormsTest : public testkit::HeadlessAppTest {
protected:
    FormsTest() : HeadlessAppTest("forms") {}
    void SetUp() override {
        HeadlessAppTest::SetUp();
        setLockSleep([](int) {});
    }
    void TearDown() override {
        HeadlessAppTest::TearDown();
        setLockSleep({});
    }

    // Opens st_ROK, st_ROK_p and st as the start-up does (creating them).
    void openTables() {
        initRunVariables(*app_);
        state_.HH = "20\\03";
        testkit::openRegister(*app_);
        state_.DAC_KONTA = st()->hasField("WN_000");
        areas_.select(area::ST);
    }

    // Appends an asset; with `compute` the engine builds its year records.
    // The asset is left current.
    void addAsset(const Row& row, bool compute = true) {
        Table* t = st();
        ASSERT_TRUE(ADD_REC(*t, 1));
        fillRow(*t, row);
        ASSERT_TRUE(t->unlock().ok());
        const uint32_t rec = t->recno();
        areas_.select(area::ST);
        if (compute) {
            EngineContext engine = engineContext(*app_);
            JEDEN_ST(engine);
            JEDEN_ST_P(engine);
        }
        ASSERT_TRUE(t->go(rec).ok());
    }

    // Appends a year record to the table in `area`.
    void addYear(int area, const Row& row) {
        Table* t = areas_.at(area);
        ASSERT_TRUE(ADD_REC(*t, 1));
        fillRow(*t, row);
        ASSERT_TRUE(t->unlock().ok());
    }

    // Goes to the year record of index + year in `area`; false when none.
    bool year(int area, const std::string& index, const std::string& y) {
        Table* t = areas_.at(area);
        std::string key = index;
        key.resize(8, ' ');
        return t->seek(key + y).found();
    }

    // Positions st on the asset with the index.
    void onAsset(const std::string& index) {
        Table* t = st();
        for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip(1))
            if (t->trimmed("INDEKS") == index) return;
        FAIL() << "no asset " << index;
    }

    void keys(std::initializer_list<int> ks) { term_.feed(ks); }
    void type(const std::string& s) { term_.type(s); }
    void enters(int n) {
        for (int i = 0; i < n; ++i) term_.feed(key::Enter);
    }

    std::string text(int row, int col, int len) const { return scr_->text(row, col, len); }
};

}  // namespace st::formstest
