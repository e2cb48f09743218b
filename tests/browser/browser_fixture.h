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

#include "context/app.h"
#include "common/fixtures.h"
#include "common/register.h"
#include "app/startup.h"
#include "context/state.h"
#include "browser/browser.h"
#include "platform/terminal.h"
#include "text/codepage.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/opening.h"
#include "store/table.h"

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

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = std::make_unique<testkit::TempDataDir>("browser", "2020-03-15");
        dir_ = tmp_->path();
        scr_ = std::make_unique<Screen>(term_, CodePage::cp852());
        ui_ = std::make_unique<ScreenUi>(*scr_);
        app_ = std::make_unique<App>(App{state_, areas_, *ui_, scr_.get(), &scr_->keyboard(), dir_.string()});
    }
    void TearDown() override {
        browser_.reset();
        areas_.closeAll();
        tmp_.reset();
    }

    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

    // Opens st_ROK, st_ROK_p and st as the start-up does (creating them).
    void openTables() {
        initRunVariables(*app_);
        state_.M_ROK = "2020";
        testkit::openRegister(*app_);
    }

    void add(const AssetRow& r) {
        Table* t = areas_.at(area::ST);
        ASSERT_TRUE(ADD_REC(*t, 1));
        t->put("INDEKS", r.index);
        t->put("DATA", Date::fromDtos(r.data));
        t->put("NAZWA", r.name);
        t->put("GRUPA", r.group);
        t->put("U", r.u);
        t->put("ROK_UM", r.rokUm);
        t->put("DATA_LT", Date::fromDtos(r.dataLt));
        t->unlock();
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

    std::string row(int r) const { return scr_->text(r); }
    std::string current() const { return areas_.at(area::ST)->trimmed("INDEKS"); }
    Attr attr(int r, int c) const { return scr_->attrAt(r, c); }

    HeadlessTerminal term_;
    std::unique_ptr<Screen> scr_;
    std::unique_ptr<ScreenUi> ui_;
    WorkAreas areas_;
    ProgramState state_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Browser> browser_;
    std::filesystem::path dir_;

private:
    std::unique_ptr<testkit::TempDataDir> tmp_;
};

}  // namespace st::browsertest
