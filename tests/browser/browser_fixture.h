// A browser over a headless terminal in a fresh data directory: the three
// register tables opened as the start-up opens them, a few assets added by
// hand, and helpers to read the screen.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/browser.h"
#include "common/app_fixture.h"
#include "store/netuse.h"

namespace st::browsertest {

struct AssetRow {
    std::string index;
    std::string data;  // yyyymmdd or empty
    std::string name;
    std::string group = "1";
    std::string u = " ";
    std::string rokUm;
    std::string dataLt;  // yyyymmdd or empty
};

class BrowserTest : public testkit::HeadlessAppTest {
protected:
    BrowserTest() : HeadlessAppTest("browser", testkit::UiKind::Screen) {}
    void TearDown() override {
        browser_.reset();
        HeadlessAppTest::TearDown();
    }

    // Opens st_ROK, st_ROK_p and st as the start-up does (creating them).
    void openTables() {
        initRunVariables(*app_);
        state_.M_ROK = "2020";
        testkit::openRegister(*app_);
    }

    void add(const AssetRow& r) {
        Table* t = areas_.at(area::ST);
        ASSERT_TRUE(ADD_REC(*t, 1));
        ASSERT_TRUE(t->put("INDEKS", r.index).ok());
        ASSERT_TRUE(t->put("DATA", Date::fromDtos(r.data)).ok());
        ASSERT_TRUE(t->put("NAZWA", r.name).ok());
        ASSERT_TRUE(t->put("GRUPA", r.group).ok());
        ASSERT_TRUE(t->put("U", r.u).ok());
        ASSERT_TRUE(t->put("ROK_UM", r.rokUm).ok());
        ASSERT_TRUE(t->put("DATA_LT", Date::fromDtos(r.dataLt)).ok());
        ASSERT_TRUE(t->unlock().ok());
    }

    // Builds the browser (TB_ST steps 1-8) and draws the first round.
    void startBrowser() {
        browser_ = std::make_unique<Browser>(*app_, "st", "st");
        ASSERT_TRUE(browser_->open());
        browser_->redraw();
    }

    // One key as the loop carries it out, then the next round's redraw.
    bool key(int k) {
        bool go = browser_->dispatch(k);
        browser_->redraw();
        return go;
    }
    void type(const std::string& s) {
        for (char c : s) key(static_cast<unsigned char>(c));
    }

    std::string current() const { return areas_.at(area::ST)->trimmed("INDEKS"); }
    Attr attr(int r, int c) const { return scr_->attrAt(r, c); }

    std::unique_ptr<Browser> browser_;
};

}  // namespace st::browsertest
