// The one headless application of the tests: a fresh data directory with
// the program's date fixed, a headless terminal with its screen, work areas,
// the program state and the App over them, as the start-up builds it.  The
// Ui records what is said (RecordingUi) or, for tests that look at the
// message window, is the screen's own (ScreenUi).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "app/startup.h"
#include "common/recording_ui.h"
#include "common/tables.h"
#include "common/temp_dir.h"
#include "context/app.h"
#include "context/state.h"
#include "platform/keys.h"
#include "platform/headless_terminal.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "store/opening.h"
#include "store/table.h"
#include "text/codepage.h"

namespace st::testkit {

// The three register tables opened as the start-up opens them (created when
// missing), without the start-up recalculation.
inline void openRegister(App& app) {
    const std::pair<int, const char*> tables[] = {{area::ROK, "st_ROK"}, {area::ROK_P, "st_ROK_p"}, {area::ST, "st"}};
    const char* aliases[] = {"rok", "rok_p", "st"};
    for (int i = 0; i < 3; ++i) {
        app.areas.select(tables[i].first);
        OpenContext ctx = openContext(app, tables[i].first);
        ASSERT_TRUE(OTWARCIEBAZY(ctx, tables[i].second, aliases[i]));
    }
}

enum class UiKind { Recording, Screen };

class HeadlessAppTest : public ::testing::Test {
protected:
    explicit HeadlessAppTest(std::string tag, UiKind ui = UiKind::Recording, const char* today = "2020-03-15")
        : tag_(std::move(tag)), uiKind_(ui), today_(today) {}

    void SetUp() override {
        tmp_ = std::make_unique<TempDataDir>(tag_, today_);
        dir_ = tmp_->path();
        scr_ = std::make_unique<Screen>(term_, CodePage::cp852());
        Ui* ui = &ui_;
        if (uiKind_ == UiKind::Screen) {
            screenUi_ = std::make_unique<ScreenUi>(*scr_);
            ui = screenUi_.get();
        }
        app_ = std::make_unique<App>(App{state_, areas_, *ui, scr_.get(), &scr_->keyboard(), dir_.string()});
    }
    void TearDown() override {
        areas_.closeAll();
        tmp_.reset();
    }

    // The register opened as the start-up opens it, after the run's
    // variables were reset.
    void openRegister() {
        initRunVariables(*app_);
        testkit::openRegister(*app_);
    }

    Table* st() const { return areas_.at(area::ST); }
    Table* rok() const { return areas_.at(area::ROK); }
    Table* rokP() const { return areas_.at(area::ROK_P); }

    // A marker file in the data directory.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    std::string row(int r) const { return scr_->text(r); }

    HeadlessTerminal term_;
    std::unique_ptr<Screen> scr_;
    RecordingUi ui_;                       // what was said (UiKind::Recording)
    std::unique_ptr<ScreenUi> screenUi_;   // the message window (UiKind::Screen)
    WorkAreas areas_;
    ProgramState state_;
    std::unique_ptr<App> app_;
    std::filesystem::path dir_;

private:
    std::string tag_;
    UiKind uiKind_;
    const char* today_;
    std::unique_ptr<TempDataDir> tmp_;
};

}  // namespace st::testkit
