// F9 in the real program: statement 1 through its forms into the station's
// print-job file and the viewer, the same bytes as `st report`; statement 3
// shows its group summary, then its full run; Esc in a parameter form prints
// nothing and gives the browser back as it was.
#include "e2e/e2e_fixture.h"

namespace st::e2e {
namespace {

std::string bytesOf(const sfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(E2eTest, ReportMenuWritesWhatStReportWrites) {
    sfs::path dir = newDir("demo");
    ASSERT_EQ(runBinary("demo " + shellQuote(dir.string()), "2025-06-30"), 0);
    start("a", dir, "2025-06-30");
    ASSERT_TRUE(ready("a"));
    const std::string browser = screen("a");

    // Statement 3, Esc in its parameter form.
    keys("a", {"F9"});
    ASSERT_TRUE(waitFor("a", "3. Stan umorzen na koniec"));
    keys("a", {"Down", "Down", "Enter"});
    ASSERT_TRUE(waitFor("a", "mm.rr   :"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitGone("a", "mm.rr   :"));
    EXPECT_EQ(screen("a"), browser);
    EXPECT_FALSE(sfs::exists(dir / "rob" / "wydruk01.prn"));

    // Statement 1 for 2024 on printer EPSON.
    keys("a", {"F9"});
    ASSERT_TRUE(waitFor("a", "1. Tabela amortyzacyjna"));
    keys("a", {"Enter"});
    ASSERT_TRUE(waitFor("a", "ROK     :"));
    keys("a", {"C-y"});
    text("a", "2024");
    keys("a", {"Enter", "Enter", "Enter", "C-y"});
    text("a", "EPSON");
    keys("a", {"Enter", "Enter"});
    ASSERT_TRUE(waitFor("a", "Ile wierszy na stronie ?"));
    EXPECT_NE(screen("a").find("TABELA AMORTYZACYJNA"), std::string::npos);
    keys("a", {"Enter", "Enter"});
    // The viewer shows the statement; Esc closes it.
    ASSERT_TRUE(waitFor("a", "TABELA AMORTYZACYJNA SRODKOW TRWALYCH ZA ROK 2024"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "F10-Koniec"));
    const std::string job = bytesOf(dir / "rob" / "wydruk01.prn");
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.substr(0, 5), "\x1b" "3 \r\n");
    EXPECT_NE(job.find("TABELA AMORTYZACYJNA SRODKOW TRWALYCH ZA ROK 2024"), std::string::npos);

    const sfs::path batch = root_ / "batch.prn";
    const int rc = std::system(("cd " + shellQuote(dir.string()) + " && ST_TODAY=2025-06-30 " + shellQuote(binary_) +
                                " report 1 --year 2024 --printer epson --out " + shellQuote(batch.string()))
                                   .c_str());
    ASSERT_EQ(WEXITSTATUS(rc), 0);
    EXPECT_EQ(bytesOf(batch), job);

    // Statement 3: the group summary in the viewer, then the full run.
    keys("a", {"F9"});
    ASSERT_TRUE(waitFor("a", "3. Stan umorzen na koniec"));
    keys("a", {"Down", "Down", "Enter"});
    ASSERT_TRUE(waitFor("a", "mm.rr   :"));
    keys("a", {"Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
    ASSERT_TRUE(waitFor("a", "Ile wierszy na stronie ?"));
    keys("a", {"Enter", "Enter"});
    ASSERT_TRUE(waitFor("a", "ZESTAWIENIE ZBIORCZE"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitGone("a", "ZESTAWIENIE ZBIORCZE"));
    ASSERT_TRUE(waitFor("a", "STAN UMORZEN  01.2025"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "F10-Koniec"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

}  // namespace
}  // namespace st::e2e
