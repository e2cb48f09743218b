/*
 * Draws the page device's text and bitmaps into a PDF with cairo, working in 600-dpi dots that a
 * scale on the context turns into PDF points. startDoc creates the surface and context and must
 * come before any drawing. newPage emits a page, endDoc emits the last page and finishes the file,
 * and abortDoc only drops the cairo objects. Font faces are created once per name, bold and
 * italic, and kept in faces_ with their measured width ratio until the device is destroyed.
 * applyFont derives the font matrix and the metrics that charHeight and drawText use, and
 * estimates them while no context exists.
 */
#include "print/cairo_device.h"
#include "base/text.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "print/bmp.h"

namespace st {

namespace {
// Points per dot are 72 / 600 = 0.12, so the 4961 x 7016-dot page becomes about 595 x 842 points.
constexpr double kPointsPerDot = 72.0 / CairoPdfDevice::kDpi;

bool endsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lowerAscii(s[s.size() - n + i]) != suffix[i]) return false;
    }
    return true;
}
}  // namespace

CairoPdfDevice::CairoPdfDevice(std::string pdfPath) : path_(std::move(pdfPath)) {}

CairoPdfDevice::~CairoPdfDevice() {
    release();
    for (auto& [key, f] : faces_) cairo_font_face_destroy(f.first);
}

// Each pointer is nulled after it is destroyed, so a second call, such as the destructor's after
// endDoc, does nothing.
void CairoPdfDevice::release() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

Status CairoPdfDevice::startDoc(const std::string& title) {
    release();
    surface_ = cairo_pdf_surface_create(path_.c_str(), kPageWidth * kPointsPerDot, kPageHeight * kPointsPerDot);
    // On failure cairo returns an error surface rather than null, so the reason is read before
    // release() destroys that surface.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        const std::string why = cairo_status_to_string(cairo_surface_status(surface_));
        release();
        return Status::Io("cannot create " + path_ + ": " + why);
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "ST");
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, kPointsPerDot, kPointsPerDot);
    // Device coordinates start at the printable area's corner, as a
    // printer's device context has them.
    cairo_translate(cr_, kOffset, kOffset);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, 1);
    fontDirty_ = true;
    applyFont();
    return Status::Ok();
}

void CairoPdfDevice::newPage() {
    if (cr_) cairo_show_page(cr_);
}

Status CairoPdfDevice::endDoc() {
    if (!cr_) return Status::Invalid("no document open");
    // The last page is emitted here, so a newPage just before endDoc would leave an empty last
    // page.
    cairo_show_page(cr_);
    cairo_surface_finish(surface_);
    const cairo_status_t s = cairo_surface_status(surface_);
    release();
    if (s != CAIRO_STATUS_SUCCESS) return Status::Io("writing " + path_ + ": " + cairo_status_to_string(s));
    return Status::Ok();
}

void CairoPdfDevice::abortDoc() {
    // The caller drops the file; finishing only releases cairo's hold on it.
    release();
}

cairo_font_face_t* CairoPdfDevice::face(const PrintFont& f) {
    const bool bold = f.effectiveWeight() >= 600;
    auto key = std::make_tuple(f.face, bold, f.italic);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.first;
    cairo_font_face_t* ff = cairo_toy_font_face_create(
        f.face.c_str(), f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The face's own character width per em, to stretch it to n per inch.
    cairo_matrix_t m, id;
    // The face is measured at a 1000-unit scale so the widest advance divided by 1000 is its width
    // per em; an advance of 600 units gives a ratio of 0.6.
    cairo_matrix_init_scale(&m, 1000, 1000);
    cairo_matrix_init_identity(&id);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_scaled_font_t* sf = cairo_scaled_font_create(ff, &m, &id, opt);
    cairo_font_extents_t ext;
    cairo_scaled_font_extents(sf, &ext);
    double ratio = ext.max_x_advance > 0 ? ext.max_x_advance / 1000.0 : 0.6;
    cairo_scaled_font_destroy(sf);
    cairo_font_options_destroy(opt);
    faces_[key] = {ff, ratio};
    return ff;
}

void CairoPdfDevice::setFont(const PrintFont& f) {
    if (f == font_ && !fontDirty_) return;
    font_ = f;
    fontDirty_ = true;
    applyFont();
}

void CairoPdfDevice::applyFont() {
    cairo_font_face_t* ff = face(font_);
    const double ratio = faces_[std::make_tuple(font_.face, font_.effectiveWeight() >= 600, font_.italic)].second;
    em_ = font_.points * static_cast<double>(kDpi) / 72.0;
    // At n characters per inch each character must be 600 / n dots wide, so the horizontal scale
    // is that width divided by the face's ratio. At 20 cpi with a ratio of 0.6 this gives 30 / 0.6
    // = 50 dots per em. Without cpi the font is scaled evenly by em_, which is 10 * 600 / 72,
    // about 83 dots, for 10 points.
    const double sx = font_.cpi > 0 ? (static_cast<double>(kDpi) / font_.cpi) / ratio : em_;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, em_);
    if (cr_) {
        cairo_set_font_face(cr_, ff);
        cairo_set_font_matrix(cr_, &m);
        cairo_font_extents_t ext;
        cairo_font_extents(cr_, &ext);
        advance_ = ext.max_x_advance;
        descent_ = ext.descent;
        charHeight_ = static_cast<int>(std::lround(ext.ascent + ext.descent));
        // Only a font applied to a context clears the flag; estimated metrics leave it set, so a
        // later setFont with the same font still applies it.
        fontDirty_ = false;
    } else {
        advance_ = sx * ratio;
        descent_ = em_ * 0.2;
        charHeight_ = static_cast<int>(std::lround(em_ * 1.13));
    }
}

// The width comes from `chars`, not from measuring `text`, and it is returned even when nothing is
// drawn: with a 30-dot advance, 10 characters give 300.
int CairoPdfDevice::drawText(int x, int y, std::string_view text, int chars) {
    const int adv = static_cast<int>(std::lround(advance_ * chars));
    if (!cr_ || chars <= 0) return adv;
    const double base = y - descent_;
    cairo_move_to(cr_, x, base);
    // cairo_show_text needs a NUL-terminated string, which a string_view does not guarantee.
    std::string z(text);
    cairo_show_text(cr_, z.c_str());
    if (font_.underline) {
        cairo_rectangle(cr_, x, base + em_ * 0.10, adv, std::max(1.0, em_ * 0.05));
        cairo_fill(cr_);
    }
    return adv;
}

bool CairoPdfDevice::drawBitmap(const std::string& file, int x1, int y1, int x2, int y2) {
    if (!cr_ || x2 <= x1 || y2 <= y1) return false;
    cairo_surface_t* img = nullptr;
    if (endsWithNoCase(file, ".png")) {
        img = cairo_image_surface_create_from_png(file.c_str());
    } else {
        Bitmap bmp;
        if (!loadBmp(file, bmp).ok()) return false;
        img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bmp.width, bmp.height);
        if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(img);
            unsigned char* data = cairo_image_surface_get_data(img);
            const int stride = cairo_image_surface_get_stride(img);
            for (int r = 0; r < bmp.height; ++r)
                std::memcpy(data + static_cast<std::size_t>(r) * stride,
                            bmp.argb.data() + static_cast<std::size_t>(r) * bmp.width,
                            static_cast<std::size_t>(bmp.width) * 4);
            cairo_surface_mark_dirty(img);
        }
    }
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return false;
    }
    const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
    cairo_save(cr_);
    cairo_translate(cr_, x1, y1);
    // Maps the image's pixels onto the rectangle: a 200-pixel-wide image in a 600-dot box is drawn
    // at 3 dots per pixel. The save and restore keep this transform from affecting later drawing.
    cairo_scale(cr_, static_cast<double>(x2 - x1) / w, static_cast<double>(y2 - y1) / h);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(img);
    return true;
}

}  // namespace st
