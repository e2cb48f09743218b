// The print viewer as a user meets it: `st view` on a long print file in a
// real terminal (tmux), paging, scrolling sideways, copying and editing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "e2e/tmux_driver.h"

namespace st::e2e {
namespace {

class ViewerE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        tmp_ = std::make_unique<testkit::TempDir>("view-e2e");
        dir_ = tmp_->path();
        std::ofstream f(dir_ + "/wydruk01.prn", std::ios::binary);
        f << "\x1b(s20H";
        for (int i = 1; i <= 300; ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "\r\n%05d Zak\x88" "ad ", i);
            f << buf << std::string(100, '.') << "|" << i;
        }
        f << "\r\n\f\r\n";
        f.close();
        std::ofstream(dir_ + "/vat.ini", std::ios::binary) << "[System]\r\nPrinterName=" << dir_ << "/out.prn\r\n";
        ASSERT_TRUE(t_.start(std::string(ST_BINARY_DIR) + "/st view wydruk01.prn", dir_));
        ASSERT_TRUE(t_.waitFor("Esc-Wyjscie")) << t_.capture();
    }
    void TearDown() override {
        t_.kill();
        tmp_.reset();
    }
    // One key, then wait until row `row` begins with `text`.
    void press(const std::string& k, int row, const std::string& text) {
        t_.keys({k});
        EXPECT_TRUE(waitRow(row, text)) << "after " << k << ":\n" << t_.capture();
    }
    bool waitRow(int row, const std::string& text, int ms = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (line(row).rfind(text, 0) == 0) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    std::string line(int row) {
        std::istringstream in(t_.capture());
        std::string l;
        for (int r = 0; r <= row && std::getline(in, l); ++r) {
        }
        return l;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TmuxSession t_;
    std::unique_ptr<testkit::TempDir> tmp_;
    std::string dir_;
};

TEST_F(ViewerE2e, PagesAndColumns) {
    EXPECT_EQ(line(24), "wydruk01.prn           Keys: ↑↓←→ PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie");
    EXPECT_EQ(line(1).rfind("00001 Zakład ", 0), 0u);
    press("PageDown", 0, "00024 Zakład");
    press("Down", 0, "00025 Zakład");
    press("Up", 0, "00024 Zakład");
    press("PageUp", 0, "←(s20H");
    press("C-PageDown", 23, "♀");
    EXPECT_EQ(line(0).substr(0, 5), "00278");
    // The last page stays.  Nothing changes on the screen to wait for, and a
    // key typed while the viewer still works is dropped, so give it time.
    t_.keys({"PageDown"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(line(0).substr(0, 5), "00278");
    press("C-PageUp", 1, "00001");
    press("Right", 1, "kład ....");              // column 9
    press("End", 1, std::string(40, '.'));       // 49
    press("Left", 1, std::string(40, '.'));      // 41
    press("Home", 1, "00001 Zakład");            // 1
    press("End", 1, std::string(40, '.'));
    press("Enter", 1, "00001 Zakład");
    t_.keys({"Escape"});
    EXPECT_TRUE(t_.waitEnded());
}

TEST_F(ViewerE2e, CopyEditAndPrintTheEditedText) {
    t_.keys({"M-t"});
    ASSERT_TRUE(waitRow(24, "Skopiowac do pliku TXT:")) << t_.capture();
    t_.text("kopia");
    t_.keys({"Enter"});
    ASSERT_TRUE(t_.waitFor("Skopiowano do TXT\\KOPIA.TXT")) << t_.capture();
    EXPECT_EQ(read("txt/kopia.txt"), read("wydruk01.prn"));
    t_.keys({"Escape"});  // ends the 10-second message
    ASSERT_TRUE(waitRow(24, "wydruk01.prn"));

    t_.keys({"M-w"});
    ASSERT_TRUE(waitRow(24, "L    1  K    1    ^M/^Y-wstaw/skasuj wiersz")) << t_.capture();
    press("C-y", 1, "│00001 Zakład");  // the set-up line deleted
    t_.keys({"End"});
    t_.text(" OK");
    EXPECT_TRUE(waitRow(24, "L    1  K  119")) << t_.capture();
    t_.keys({"F5"});
    ASSERT_TRUE(t_.waitFor("PRZYGOTUJ  DRUKARKE")) << t_.capture();
    t_.keys({"Enter"});
    // The printer is a file written in place: wait until the whole job is in it.
    std::string printed;
    for (int i = 0; i < 200; ++i) {
        printed = read("out.prn");
        if (printed.find("|300") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(printed.substr(0, 2 + 13), "\r\n00001 Zak\x88" "ad ");
    EXPECT_NE(printed.find("|1 OK\r\n00002"), std::string::npos);
    EXPECT_EQ(read("txt/wydruk01.txt").substr(0, 13), "00001 Zak\x88" "ad ");
    t_.keys({"Escape"});
    ASSERT_TRUE(waitRow(24, "wydruk01.prn")) << t_.capture();
    t_.keys({"Escape"});
    EXPECT_TRUE(t_.waitEnded());
}

}  // namespace
}  // namespace st::e2e
