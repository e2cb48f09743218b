// Helpers of the JPK tests: where the schemas are, the settings file of a
// data directory, running xmllint and the independent table reader.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace st::jpktest {

// The schemas live beside the checkout (../shared/jpk); a worktree may sit
// one level deeper.  Empty when none is found.
inline std::string schemaDir() {
    namespace fs = std::filesystem;
    for (const char* up : {"/../shared/jpk", "/../../shared/jpk"}) {
        fs::path p = fs::path(ST_SOURCE_DIR + std::string(up));
        if (fs::exists(p / "local_JPK_ST_KR-1_v1-0.xsd")) return fs::weakly_canonical(p).string();
    }
    return {};
}

inline std::string run(const std::string& cmd, int* rc) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        *rc = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *rc = ::pclose(p);
    return out;
}

// xmllint --schema against the local stand-in schema of the variant; the
// output names the first errors when it fails.
inline ::testing::AssertionResult validates(const std::string& file, bool kr) {
    const std::string dir = schemaDir();
    if (dir.empty()) return ::testing::AssertionFailure() << "schemas not found beside " << ST_SOURCE_DIR;
    const std::string xsd = dir + (kr ? "/local_JPK_ST_KR-1_v1-0.xsd" : "/local_JPK_ST-1_v1-2.xsd");
    int rc = 0;
    std::string out = run("xmllint --noout --schema '" + xsd + "' '" + file + "' 2>&1 | head -20", &rc);
    if (out.find(" validates") != std::string::npos && out.find("error") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file << ":\n" << out;
}

// The settings file with a [JPK] section (lines end with CR LF, as the
// settings reader requires).
inline void writeSettings(const std::filesystem::path& dir, const std::string& lines) {
    std::ofstream out(dir / "vat.ini", std::ios::binary);
    out << "[JPK]\r\n";
    size_t start = 0;
    while (start < lines.size()) {
        size_t nl = lines.find('\n', start);
        if (nl == std::string::npos) nl = lines.size();
        out << lines.substr(start, nl - start) << "\r\n";
        start = nl + 1;
    }
}

// A complete taxpayer of a company keeping full books.
inline const char* kCompany =
    "NIP=526-025-02-74\nPelnaNazwa=Zakłady Próbne & Syn <Sp. z o.o.>\nREGON=012345678\nKodUrzedu=1471\n"
    "Wojewodztwo=MAZOWIECKIE\nPowiat=Warszawa\nGmina=Warszawa\nUlica=Lipowa\nNrDomu=12\nNrLokalu=3\n"
    "Miejscowosc=Warszawa\nKodPocztowy=00-950\nEmail=biuro@example.pl\nTelefon=221234567";

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace st::jpktest
