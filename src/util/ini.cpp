/*
 * Loads an INI file into a tree of IniItem values, lets callers read and change it in memory, and
 * writes it back through replaceFile only when UpdateFile is called. Lines must end in CR LF:
 * parse ends a line at each CR, drops every LF and treats text after the last CR as an unfinished
 * line. Entries before the first section header stay at the top level; once a header is seen,
 * every later entry and comment belongs to the latest section. Key and section names are compared
 * without regard to case, and valueOfText and textOfValue convert numbers to and from the stored
 * text.
 */
#include "util/ini.h"
#include "base/text.h"
#include "platform/fdio.h"
#include "platform/fs.h"
#include "platform/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace st {

namespace {

// A settings file is a few hundred bytes; anything far bigger is not one.
constexpr size_t kMaxFileSize = 1 << 20;

bool sameText(std::string_view a, std::string_view b) { return equalsIgnoreCase(a, b); }

bool blankLine(std::string_view line) {
    // Only blanks and tabs count, so an empty line is blank too.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}


// Top-level items before any header stay in top; parseLine pushes section headers itself, so only
// entries and comments come here.
void addItem(std::vector<IniItem>& top, IniItem item) {
    // Once a section is open, everything goes into the last one.
    if (!top.empty() && top.back().kind == IniItem::Kind::Section)
        top.back().items.push_back(std::move(item));
    else
        top.push_back(std::move(item));
}

void parseLine(std::vector<IniItem>& top, const std::string& line) {
    if (blankLine(line)) return;
    IniItem item;
    // Blank and empty lines returned above, so line has a first character here.
    if (line[0] == '[') {
        size_t close = line.find(']', 1);
        item.kind = IniItem::Kind::Section;
        // A header without ']' takes the rest of the line as its name, so "[Work" gives "Work";
        // text after ']' is dropped.
        item.key = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        top.push_back(std::move(item));
        return;
    }
    if (line[0] == ';') {
        // A comment keeps the whole line, ';' included, and render writes it back unchanged.
        item.kind = IniItem::Kind::Comment;
        item.value = line;
    } else {
        size_t eq = line.find('=');
        item.kind = IniItem::Kind::Entry;
        // A line without '=' becomes a key with an empty value, and render writes it back with '='
        // added.
        if (eq == std::string::npos) {
            item.key = line;
        } else {
            item.key = line.substr(0, eq);
            item.value = line.substr(eq + 1);
        }
    }
    addItem(top, std::move(item));
}

std::vector<IniItem>* entriesOf(std::vector<IniItem>& top, IniItem* section) {
    return section ? &section->items : &top;
}

}  // namespace

Decimal valueOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            num += c;
            digits = true;
        } else if (c == '.' && !point) {
            num += c;
            point = true;
        } else {
            break;
        }
        if (num.size() > 30) break;  // beyond any setting; keeps the parse in range
    }
    // Text with no digits, such as "abc", "-" or "", gives the default Decimal.
    if (!digits) return Decimal{};
    // A trailing point is dropped and a '+' is removed before Decimal::parse, so "+7." is parsed
    // as "7".
    if (num.back() == '.') num.pop_back();
    if (num[0] == '+') num.erase(0, 1);
    return Decimal::parse(num).value_or(Decimal{});
}

std::string textOfValue(Decimal value) {
    // Written at full scale, then trailing zeros and a bare point are removed: 12.500 gives "12.5"
    // and 3.000 gives "3".
    std::string s = value.str(Decimal::kScaleDigits);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::vector<IniItem> TIniFile::parse(std::string_view bytes, bool* lastLineIgnored) {
    std::vector<IniItem> top;
    std::string line;
    for (char c : bytes) {
        // LF is dropped wherever it stands and only CR ends a line, so a file with LF-only endings
        // becomes one long unfinished line.
        if (c == '\n') continue;
        if (c == '\r') {
            parseLine(top, line);
            line.clear();
            continue;
        }
        line += c;
    }
    // Reports whether non-blank text followed the last CR; that text is never parsed.
    if (lastLineIgnored) *lastLineIgnored = !blankLine(line);
    return top;
}

std::unique_ptr<TIniFile> TIniFile::New(const std::string& fileName) {
    if (fileName.empty()) {
        std::fputs("No filename passed to TIniFILE_X():New()\n", stderr);
        return nullptr;
    }
    std::unique_ptr<TIniFile> ini(new TIniFile());
    ini->fileName_ = fileName;

    struct stat sb;
    // When the name does not exist as given, fs::find may supply another path, and that path is
    // then used both for reading and by UpdateFile.
    if (::stat(fileName.c_str(), &sb) != 0) {
        std::string other = fs::find(fileName);
        if (!other.empty()) ini->fileName_ = other;
    }
    const std::string& path = ini->fileName_;

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL creates the file only if nobody else has, so a file made meanwhile by another
        // process is not truncated; that case gives EEXIST, which is not reported.
        int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0) {
            ::close(made);
        } else if (errno != EEXIST) {
            ini->notes_.push_back(path + ": missing, and it could not be created (" + errnoText(errno) +
                                  "); every setting reads as empty");
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // If the file is still missing, the image stays empty with an ok load status, and the note
        // above records why.
        if (fd < 0 && errno == ENOENT) return ini;  // nothing to read: all settings empty
    }
    if (fd < 0) {
        ini->load_ = Status::Io(path + ": cannot be read (" + errnoText(errno) + "); every setting reads as empty");
        return ini;
    }
    // Opening a directory read-only can succeed, so fstat is used to reject it.
    if (::fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        ::close(fd);
        ini->load_ = Status::Io(path + ": is a directory, not a settings file; every setting reads as empty");
        return ini;
    }

    std::string data;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ini->load_ = Status::Io(path + ": read error (" + errnoText(err) + "); every setting reads as empty");
            return ini;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
        // The size is checked after each 256-byte chunk, so reading stops soon after the limit
        // rather than loading a huge file.
        if (data.size() > kMaxFileSize) {
            ::close(fd);
            ini->load_ = Status::Corrupt(path + ": larger than 1 MiB, not a settings file; every setting reads as empty");
            return ini;
        }
    }
    ::close(fd);

    bool lastIgnored = false;
    ini->contents_ = parse(data, &lastIgnored);
    // In an LF-only file every line ends up in the ignored tail, so it is marked Corrupt; with CR
    // LF endings, only a last line without its end gets a note.
    if (data.find('\r') == std::string::npos && data.find('\n') != std::string::npos && lastIgnored) {
        ini->load_ = Status::Corrupt(path + ": its lines end with LF only; every line must end with CR LF, "
                                            "so no setting was read");
    } else if (lastIgnored) {
        ini->notes_.push_back(path + ": the last line has no line end and was ignored");
    }
    return ini;
}

IniItem* TIniFile::findSection(std::string_view name) {
    for (auto& it : contents_)
        if (it.kind == IniItem::Kind::Section && sameText(it.key, name)) return &it;
    return nullptr;
}

const IniItem* TIniFile::findSection(std::string_view name) const {
    for (auto& it : contents_)
        if (it.kind == IniItem::Kind::Section && sameText(it.key, name)) return &it;
    return nullptr;
}

const IniItem* TIniFile::findEntry(std::string_view section, std::string_view key) const {
    const std::vector<IniItem>* items = &contents_;
    // An empty section name means the top-level entries before the first header.
    if (!section.empty()) {
        const IniItem* sec = findSection(section);
        if (!sec) return nullptr;
        items = &sec->items;
    }
    for (auto& it : *items)
        if (it.kind == IniItem::Kind::Entry && sameText(it.key, key)) return &it;
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const IniItem* e = findEntry(section, key);
    // An entry that is present but empty returns empty text, not def.
    return e ? e->value : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // An empty key is refused with a message, and the image is left unchanged.
    if (key.empty()) {
        std::fputs("Must specify an identifier\n", stderr);
        return;
    }
    IniItem entry;
    entry.kind = IniItem::Kind::Entry;
    entry.key = std::string(key);
    entry.value = std::string(value);
    // New top-level entries go at the front so that they render before the first header; placed
    // after it, they would be read back into that section.
    if (section.empty()) {
        for (auto& it : contents_) {
            if (it.kind == IniItem::Kind::Entry && sameText(it.key, key)) {
                it.value = entry.value;
                return;
            }
        }
        contents_.insert(contents_.begin(), std::move(entry));
        return;
    }
    IniItem* sec = findSection(section);
    // A missing section is created at the end, holding the new entry.
    if (!sec) {
        IniItem fresh;
        fresh.kind = IniItem::Kind::Section;
        fresh.key = std::string(section);
        fresh.items.push_back(std::move(entry));
        contents_.push_back(std::move(fresh));
        return;
    }
    // An existing key is updated in place, keeping its position and the spelling of the stored
    // key.
    for (auto& it : sec->items) {
        if (it.kind == IniItem::Kind::Entry && sameText(it.key, key)) {
            it.value = entry.value;
            return;
        }
    }
    sec->items.push_back(std::move(entry));
}

Decimal TIniFile::ReadNumber(std::string_view section, std::string_view key, Decimal def) const {
    const IniItem* e = findEntry(section, key);
    return e ? valueOfText(e->value) : def;
}

void TIniFile::WriteNumber(std::string_view section, std::string_view key, Decimal value) {
    WriteString(section, key, textOfValue(value));
}

Date TIniFile::ReadDate(std::string_view section, std::string_view key, Date def) const {
    const IniItem* e = findEntry(section, key);
    if (!e) return def;
    // Text that gives an empty date from Date::fromDtos falls back to def.
    Date d = Date::fromDtos(e->value);
    return d.empty() ? def : d;
}

void TIniFile::WriteDate(std::string_view section, std::string_view key, Date value) {
    // An empty date is stored as empty text.
    WriteString(section, key, value.empty() ? std::string() : value.dtos());
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    const IniItem* e = findEntry(section, key);
    if (!e) return def;
    // Only ".t." and ".f.", in any case, are understood; any other text gives def.
    if (sameText(e->value, ".t.")) return true;
    if (sameText(e->value, ".f.")) return false;
    return def;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? ".t." : ".f.");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    // Nothing happens for a named section that does not exist; an empty name works on the
    // top-level entries.
    IniItem* sec = section.empty() ? nullptr : findSection(section);
    if (!section.empty() && !sec) return;
    std::vector<IniItem>* items = entriesOf(contents_, sec);
    for (auto it = items->begin(); it != items->end(); ++it) {
        if (it->kind == IniItem::Kind::Entry && sameText(it->key, key)) {
            // Only the first matching entry is removed, and returning right after erase means the
            // invalidated iterator is not used again.
            items->erase(it);
            return;
        }
    }
}

void TIniFile::EraseSection(std::string_view section) {
    if (section.empty()) {
        // An empty name removes only the top-level entries; top-level comments and every section
        // stay.
        std::erase_if(contents_, [](const IniItem& it) { return it.kind == IniItem::Kind::Entry; });
        return;
    }
    // Every section with that name, in any case, is removed together with all its items.
    std::erase_if(contents_, [&](const IniItem& it) {
        return it.kind == IniItem::Kind::Section && sameText(it.key, section);
    });
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    const std::vector<IniItem>* items = &contents_;
    if (!section.empty()) {
        const IniItem* sec = findSection(section);
        if (!sec) return keys;
        items = &sec->items;
    }
    for (auto& it : *items)
        if (it.kind == IniItem::Kind::Entry) keys.push_back(it.key);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (auto& it : contents_)
        if (it.kind == IniItem::Kind::Section) names.push_back(it.key);
    return names;
}

std::string TIniFile::render() const {
    std::string out;
    auto line = [&out](const IniItem& it) {
        if (it.kind == IniItem::Kind::Comment)
            out += it.value;
        else
            out += it.key + "=" + it.value;
        out += "\r\n";
    };
    for (auto& it : contents_) {
        if (it.kind != IniItem::Kind::Section) {
            line(it);
            continue;
        }
        // Each section is written as its header, its items and one blank line; parse skips blank
        // lines, so the blank line does not come back as an item.
        out += "[" + it.key + "]\r\n";
        for (auto& sub : it.items) line(sub);
        out += "\r\n";
    }
    return out;
}

Status TIniFile::UpdateFile() const {
    // The whole image is rendered and passed to replaceFile; on failure the code is kept and the
    // message is extended.
    Status st = replaceFile(fileName_, render());
    if (st.ok()) return st;
    return Status(st.code(), st.message() + ", the file was left as it was");
}

}  // namespace st
