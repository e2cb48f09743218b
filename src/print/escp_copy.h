// The ESC/P conversion copy: a print-job file written for a printer that
// speaks ESC/P turned into one whose set-up codes are the PCL strings the
// PDF export knows (print/pdf_line.h).
//
// Lines are copied unchanged up to the first line that contains ESC "3".
// In that line ESC "3" followed by byte 30 is removed (when there is none,
// ESC "3" alone, the byte after it staying).  From that line on, in every
// line, in this order: every remaining ESC "3" is removed; ESC "!!" becomes
// the large-print PCL set-up; ESC "!" 1 followed by ESC "!" 5 becomes the
// statements' PCL set-up, and so does ESC "!" 5 alone; ESC "!" 1 is removed;
// any other ESC "!" with the byte after it becomes the statements' set-up.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

// ZMIEN_CIAG: every occurrence of `from` replaced by `to`.
std::string ZMIEN_CIAG(std::string_view text, std::string_view from, std::string_view to);
// ZMIEN_XXX: every occurrence of the two-byte `prefix`, together with the
// byte after it, replaced by `to`.
std::string ZMIEN_XXX(std::string_view text, std::string_view prefix, std::string_view to);

class EscpConversion {
public:
    // The converted form of the next line of the file.
    std::string line(std::string_view text);

private:
    bool started_ = false;  // the first line holding ESC "3" has been met
};

// Writes the converted copy of `source` into `target` (each line ended by
// CR LF); the target is replaced only when the copy is complete.
Status escpConversionCopy(const std::string& source, const std::string& target);

}  // namespace st
