// A page device that draws into a PDF file with cairo: an A4 portrait page
// seen as a 600-dots-per-inch printer whose printable area starts 100 dots
// (about 4 mm) from the left and top edges, as a laser printer reports it.
// As on a printer, device coordinates count from the printable area's
// corner, so text placed at the physical offsets lands 200 dots in.
//
// Fonts are looked up through fontconfig by face name ("Courier New" finds a
// metric-compatible monospaced face), sized in points at 600 dpi and
// stretched so that one character is exactly 1/n inch wide for n characters
// per inch.  Weights from 600 up are bold.  The PDF holds the text as text
// (it can be searched and extracted).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "print/render.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace st {

class CairoPdfDevice : public PageDevice {
public:
    static constexpr int kDpi = 600;
    static constexpr int kPageWidth = 4961;   // 210 mm
    static constexpr int kPageHeight = 7016;  // 297 mm
    static constexpr int kOffset = 100;

    explicit CairoPdfDevice(std::string pdfPath);
    ~CairoPdfDevice() override;

    int dpiX() const override { return kDpi; }
    int dpiY() const override { return kDpi; }
    int pageWidth() const override { return kPageWidth; }
    int pageHeight() const override { return kPageHeight; }
    int offsetX() const override { return kOffset; }
    int offsetY() const override { return kOffset; }

    Status startDoc(const std::string& title) override;
    void newPage() override;
    Status endDoc() override;
    void abortDoc() override;
    void setFont(const PrintFont& f) override;
    int charHeight() const override { return charHeight_; }
    int drawText(int x, int y, std::string_view text, int chars) override;
    bool drawBitmap(const std::string& file, int x1, int y1, int x2, int y2) override;

private:
    cairo_font_face_t* face(const PrintFont& f);
    void applyFont();
    void release();

    std::string path_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PrintFont font_;
    bool fontDirty_ = true;
    int charHeight_ = 0;
    double advance_ = 0, descent_ = 0, em_ = 0;
    std::map<std::tuple<std::string, bool, bool>, std::pair<cairo_font_face_t*, double>> faces_;  // face, natural advance / em
};

}  // namespace st
