// Seeded mutation fuzzing of the configuration-file reader, a few seconds: a
// valid "vat.ini" is damaged at random (bytes changed, lines cut, brackets
// and separators moved, line ends mixed) and read every way the program
// reads it.  Nothing may crash, and reading never writes the file.  The
// seed is printed; ST_FUZZ_SEED repeats a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "common/files.h"
#include "common/temp_dir.h"
#include "util/config.h"
#include "util/ini.h"

namespace st {
namespace {

using testkit::readFile;

TEST(ConfigFuzz, DamagedSettingsFilesAreReadWithoutACrashAndNeverWritten) {
    const char* fixed = std::getenv("ST_FUZZ_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : unsigned(std::random_device{}());
    std::printf("fuzz seed %u (ST_FUZZ_SEED=%u repeats it)\n", seed, seed);
    std::mt19937 rng(seed);
    testkit::TempDir dir("cfgfuzz");
    const std::string path = dir.file("vat.ini");
    const std::string good =
        "; settings\r\n[System]\r\nMode=VGA\r\nPrinterName=Biuro\r\nPrinterType=LASER\r\n\r\n"
        "[KSIEGOWA]\r\nPrinterName=HP LaserJet\r\nDF_IpPort=9100\r\nDF_IpAddr=10.0.0.7\r\n";
    const char pieces[][8] = {"[", "]", "=", ";", "\r\n", "\n", "\r", "\x8f", "\0", " ", "[]", "==", "\t"};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    long runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::string bad = good;
        for (int e = 1 + int(rng() % 5); e > 0 && !bad.empty(); --e) {
            const size_t at = rng() % bad.size();
            switch (rng() % 4) {
                case 0: bad[at] = char(rng()); break;
                case 1: bad.resize(at); break;
                case 2: bad.insert(at, std::string(pieces[rng() % std::size(pieces)], 1 + (rng() % 2))); break;
                default: bad.erase(at, 1 + rng() % 12); break;
            }
        }
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        }
        ++runs;
        auto ini = TIniFile::New(path);
        ASSERT_TRUE(ini);
        for (const std::string& section : ini->ReadSections())
            for (const std::string& key : ini->ReadSection(section)) {
                (void)ini->ReadString(section, key);
                (void)ini->ReadNumber(section, key);
                (void)ini->ReadDate(section, key);
                (void)ini->ReadBool(section, key);
            }
        Config cfg(path);
        for (const char* name : {"PRINTERNAME", "PRINTERTYPE", "DF_IPPORT", "TERMINAL_MODE"})
            for (const char* section : {"KSIEGOWA", "System", ""}) (void)cfg.ReadValue(section, name);
        ASSERT_EQ(readFile(path), bad) << "run " << runs << ": reading changed the file";
    }
    std::printf("%ld damaged settings files\n", runs);
    EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace st
