// TIniFile: an in-memory image of an INI-style text file (the `TINIFILE`
// class, created by `TINIFILE_X`), with typed reads and writes and a rewrite
// of the whole file.
//
// The file format as it is read:
//   - lines end with CR; LF bytes are dropped wherever they stand (so CR LF,
//     LF CR and a lone CR all end a line, and a file with LF line ends only is
//     one long unterminated line);
//   - the last line counts only when it ends with CR;
//   - an empty line, or one of blanks only, is skipped;
//   - "[" in the first column opens a section named by the text up to the
//     first "]" (all the rest of the line when there is none);
//   - ";" in the first column is a comment, kept in place;
//   - a line holding "=" is an entry: key before the first "=", value after
//     it, neither trimmed ("Key = x" has the key "Key " and the value " x");
//   - any other line is an entry whose key is the whole line, value empty;
//   - entries and comments before the first section form the top level.
// Section names and keys are compared without regard to ASCII case.
//
// UpdateFile writes the image back: top-level items first as they stand,
// then every section as "[name]", its comments and "key=value" lines and one
// empty line; every line ends with CR LF.  The new file is written beside the
// old one and renamed over it only once complete, so a failed write (a full
// disk) leaves the old file as it was.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace st {

// One element of the image: a key/value entry, a comment, or a section with
// its own entries and comments.
struct IniItem {
    enum class Kind { Entry, Comment, Section };
    Kind kind = Kind::Entry;
    std::string key;             // entry key; section name
    std::string value;           // entry value; comment text (with its ';')
    std::vector<IniItem> items;  // a section's entries and comments, in order
};

class TIniFile {
public:
    // TINIFILE_X():New.  An empty name writes "No filename passed to
    // TIniFILE_X():New()" to the error output and gives no object.  A missing
    // file is created empty (when a file of the same name in another letter
    // case exists, that one is used).  A file that cannot be read gives an
    // empty image and a load status that says why.
    static std::unique_ptr<TIniFile> New(const std::string& fileName);

    const std::string& FileName() const { return fileName_; }
    const std::vector<IniItem>& Contents() const { return contents_; }

    // Ok, Io (the file could not be read or created) or Corrupt (it is too big
    // for a settings file, or its lines end with LF only, so nothing in it
    // could be read).  The image is usable in every case.
    const Status& loadStatus() const { return load_; }
    // Harmless oddities found while reading (an unterminated last line that
    // was ignored), one sentence each, naming the file.
    const std::vector<std::string>& notes() const { return notes_; }

    // The value as stored (untrimmed), or `def` when the section or key is
    // missing.  An empty section means the top level.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // An empty key writes "Must specify an identifier" to the error output
    // and changes nothing.  Empty section: the top-level entry is replaced or
    // a new one is put at the very beginning.  Otherwise the entry of the
    // first matching section is replaced or appended at the section's end;
    // with no such section a new one is appended at the end of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Numbers as text: the leading number of the stored text (blanks before
    // it allowed, anything after it ignored, none = 0); `def` when missing.
    Decimal ReadNumber(std::string_view section, std::string_view key, Decimal def = {}) const;
    void WriteNumber(std::string_view section, std::string_view key, Decimal value);
    // Dates as eight digits yyyymmdd; `def` when missing or not a valid date.
    Date ReadDate(std::string_view section, std::string_view key, Date def = {}) const;
    void WriteDate(std::string_view section, std::string_view key, Date value);
    // ".t." or ".f." (any case); `def` when missing or anything else.
    bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Removes the entry (the first one of that key in the first matching
    // section; top level for an empty section).
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name; an empty name removes all
    // top-level entries (top-level comments stay).
    void EraseSection(std::string_view section);
    // The keys of a section in order; an empty name lists the top-level keys.
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::string> ReadSections() const;

    // Writes the image to the file (see above).
    Status UpdateFile() const;

    // The text UpdateFile writes.
    std::string render() const;
    // Parses text as the file reader does (for tests and tools).
    static std::vector<IniItem> parse(std::string_view bytes, bool* lastLineIgnored = nullptr);

private:
    TIniFile() = default;
    IniItem* findSection(std::string_view name);
    const IniItem* findSection(std::string_view name) const;
    const IniItem* findEntry(std::string_view section, std::string_view key) const;

    std::string fileName_;
    std::vector<IniItem> contents_;
    Status load_;
    std::vector<std::string> notes_;
};

// The leading number of a text as the legacy VAL() reads it: blanks, an
// optional sign, digits with at most one decimal point; 0 when none.
Decimal valueOfText(std::string_view text);
// A number as the shortest text that gives it back: "8080", "-1.5".
std::string textOfValue(Decimal value);

}  // namespace st
