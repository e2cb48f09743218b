// The rendering back-end `W32TYPEFILE`: draws a print-job file page by page
// on a page device, interpreting what a printer would:
//
//   CR (an LF after it skipped)  next line, 6 lines per inch whatever the
//                     font; a new page when the next line would cross the
//                     bottom margin
//   FF                new page, unless at most 7 bytes of the file follow it
//                     (so the form feed that ends a statement adds no page)
//   ESC ...           the PCL commands of print/escape.h change the font
//                     (width in characters per inch, size, weight, italic,
//                     underline) or draw a bitmap; anything else prints as
//                     text, the ESC as a blank
//   letter BS mark    one Polish letter (POLSKIE)
//   other bytes < 32  blanks
//   bytes 128..255    letters of the data's code page
//
// The font survives page breaks (SAVEFONT / RESTFONT).  Lines from..to
// inclusive are drawn (from 0 or 1: the first line; a range starting after
// line 0 begins in the statements' font, 20 characters per inch, since it
// skips their set-up line).  The margin moves the left edge by 12 device
// units per character.  The file is read in blocks of 20000 bytes; memory
// does not grow with it.
//
// Geometry is in device units of the page device (its dots per inch); the
// device's origin is the page corner, its printable area starts at the
// physical offsets.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class CodePage;

// The font of the printer object.
struct PrintFont {
    std::string face = "Courier New";
    int points = 12;
    int cpi = 10;          // characters per inch; 0 = the face's own width
    int weight = 0;        // 0 = normal (400)
    bool underline = false;
    bool italic = false;
    int charset = 0;       // 0 = the OEM code page of the data
    bool operator==(const PrintFont&) const = default;
    int effectiveWeight() const { return weight == 0 ? 400 : weight; }
};

// The drawing side of a printer (the device context).
class PageDevice {
public:
    virtual ~PageDevice() = default;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    virtual int pageWidth() const = 0;    // physical, device units
    virtual int pageHeight() const = 0;
    virtual int offsetX() const = 0;      // printable area's physical offset
    virtual int offsetY() const = 0;
    virtual bool canDrawBitmaps() const { return true; }

    // Starts the document and its first page.
    virtual Status startDoc(const std::string& title) = 0;
    virtual void newPage() = 0;              // ends the page, starts the next
    virtual Status endDoc() = 0;             // ends the open page and the document
    virtual void abortDoc() = 0;             // drops the document

    virtual void setFont(const PrintFont& f) = 0;
    virtual int charHeight() const = 0;      // of the current font, device units
    // Draws `chars` characters (UTF-8 `text`) with the bottom of the text at
    // y; returns the advance in device units.
    virtual int drawText(int x, int y, std::string_view text, int chars) = 0;
    // Draws an image file stretched into the rectangle; false when it could
    // not be read.
    virtual bool drawBitmap(const std::string& file, int x1, int y1, int x2, int y2) = 0;
};

struct RenderResult {
    int pages = 0;          // pages of the finished document (0 when abandoned)
    bool printed = false;   // something was drawn; otherwise the document was abandoned
    long lines = 0;         // lines drawn
};

inline constexpr std::size_t kRenderBlock = 20000;

// Renders `file` (the name as on disk) on the device.  `cp` is the data's
// code page (bytes 128..255 and the Polish letters).
Status W32TYPEFILE(const std::string& file, PageDevice& dev, int margin, long from, long to, const CodePage& cp,
                   RenderResult* result = nullptr);

}  // namespace st
