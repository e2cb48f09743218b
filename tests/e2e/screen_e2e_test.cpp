// The text screen on a real terminal: tmux runs tools/screendemo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "e2e/tmux_driver.h"

namespace st::e2e {
namespace {

// Fixture for driving the screendemo tool in tmux: it skips when tmux or the built demo is
// missing, and gives each test its own temporary directory, where the demo's out.txt is read back.
class ScreenE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        demo_ = std::string(ST_BINARY_DIR) + "/screendemo";
        if (!std::filesystem::exists(demo_)) GTEST_SKIP() << "screendemo is not built";
        tmp_ = std::make_unique<testkit::TempDir>("e2e-screen");
        dir_ = tmp_->path();
    }
    void TearDown() override { tmp_.reset(); }
    // Reads all of out.txt on every call, so a wait sees the latest writes; before the file
    // exists, this yields an empty string.
    std::string outFile() {
        std::ifstream in(dir_ / "out.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Polls 100 times at 50 ms, about 5 s in all; unlike the E2eTest waits it records no failure,
    // so callers must assert on the result.
    bool waitOut(const std::string& needle) {
        for (int i = 0; i < 100; ++i) {
            if (outFile().find(needle) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }
    std::string demo_;
    std::unique_ptr<testkit::TempDir> tmp_;
    std::filesystem::path dir_;
};

TEST_F(ScreenE2e, LettersFramesAndTypedPolishLettersInCodePage852) {
    TmuxSession t;
    // The demo gets the relative name out.txt, and outFile reads it from dir_, so this relies on
    // the session starting in dir_.
    ASSERT_TRUE(t.start(demo_ + " out.txt", dir_.string()));
    ASSERT_TRUE(t.waitFor("Start programu ST ...")) << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find("Strona kodowa: 852"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Litery: ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╔═ Ekran ST - próba ═"), std::string::npos) << screen;
    EXPECT_NE(screen.find("┌─────"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╚═════"), std::string::npos) << screen;

    t.text("ąŁx");
    t.keys({"Enter"});
    ASSERT_TRUE(waitOut("field:"));
    EXPECT_NE(outFile().find("field: A5 9D 78 20"), std::string::npos) << outFile();
    ASSERT_TRUE(t.waitFor("Bajty: A5 9D 78"));

    // Each key goes in its own send-keys call; F10 is last, so waiting for its line follows every
    // earlier key.
    for (const char* k : {"M-k", "M-F5", "C-F5", "C-Right", "C-PageDown", "F1", "Escape", "F10"})
        t.keys({k});
    ASSERT_TRUE(waitOut("key: F10"));
    std::string keys = outFile();
    // Each expected name ends with a newline, so it must match a whole entry, not just the start
    // of a longer key name.
    for (const char* name : {"key: Alt+K\n", "key: Alt+F5\n", "key: Ctrl+F5\n", "key: Ctrl+Right\n",
                             "key: Ctrl+PgDn\n", "key: F1\n", "key: Esc\n"})
        EXPECT_NE(keys.find(name), std::string::npos) << name << keys;
    EXPECT_TRUE(t.waitEnded());
}

TEST_F(ScreenE2e, MazoviaWhenTheMarkerFileExists) {
    // An empty marker file is enough to switch the demo to Mazovia instead of 852.
    std::ofstream(dir_ / "MAZOVIA.TXT") << "";
    TmuxSession t;
    ASSERT_TRUE(t.start(demo_ + " out.txt", dir_.string()));
    ASSERT_TRUE(t.waitFor("Strona kodowa: Mazovia")) << t.capture();
    EXPECT_NE(t.capture().find("Litery: ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"), std::string::npos) << t.capture();
    t.text("ą");
    t.keys({"Enter"});
    ASSERT_TRUE(waitOut("field:"));
    EXPECT_NE(outFile().find("field: 86 20"), std::string::npos) << outFile();
    t.keys({"F10"});
}

// After Enter ends the text field, a lone Esc must be reported as its own key.
TEST_F(ScreenE2e, LoneEscIsAKeyOfItsOwn) {
    TmuxSession t;
    ASSERT_TRUE(t.start(demo_ + " out.txt", dir_.string()));
    ASSERT_TRUE(t.waitFor("Wpisz tekst"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor("Nacisnij klawisze"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor("Klawisz: Esc")) << t.capture();
    t.keys({"F10"});
}

}  // namespace
}  // namespace st::e2e
