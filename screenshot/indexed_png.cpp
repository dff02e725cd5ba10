/*
 * Turns a captured window picture into a palette PNG. cropForPng cuts out the frame area scaled by
 * the device pixel ratio. toIndexedImage first builds an exact palette and falls back to
 * libimagequant only when there are more than 256 colours. writeIndexedPng chains the two and
 * writes the file. On both paths the windowGrey entry gets alpha 0, so the background turns
 * transparent. A null image at any step becomes a reason string for the caller.
 */
#include "screenshot/indexed_png.h"

#include "gui_common/window_grey.h"
#include "screenshot/window_capture.h"

#include <QHash>
#include <QList>
#include <libimagequant.h>
#include <memory>
#include <vector>

namespace corvessa {

namespace {

constexpr int maxColours = 256;
// RGB_MASK keeps the red, green and blue bits and clears alpha, so the entry has the grey's colour
// with alpha 0.
constexpr QRgb transparentEntry = windowGrey & RGB_MASK; // the window grey with alpha 0

QRgb paletteEntry(QRgb colour)
{
    // Only the palette entry changes; indexOf is keyed by the original pixel, so grey pixels still
    // find their index.
    return colour == windowGrey ? transparentEntry : colour;
}

// Maps each colour to its own entry, or returns a null image when there are too many.
QImage exactIndexed(const QImage &rgb)
{
    QHash<QRgb, uchar> indexOf;
    QList<QRgb> colourTable;
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            auto found = indexOf.constFind(in[x]);
            if (found == indexOf.constEnd()) {
                // With 256 entries already taken, a 257th distinct colour gives up; the null image
                // sends toIndexedImage to quantizedIndexed.
                if (colourTable.size() == maxColours)
                    return {};
                // Indexes are given in first-seen order, 0 to 255; the size is below 256 here, so
                // it fits in a uchar.
                found = indexOf.insert(in[x], static_cast<uchar>(colourTable.size()));
                colourTable.append(paletteEntry(in[x]));
            }
            out[x] = *found;
        }
    }
    indexed.setColorTable(colourTable);
    return indexed;
}

struct LiqDeleter
{
    void operator()(liq_attr *attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image *image) const { liq_image_destroy(image); }
    void operator()(liq_result *result) const { liq_result_destroy(result); }
};
template <typename T> using LiqPointer = std::unique_ptr<T, LiqDeleter>;

// Lets libimagequant choose the 256 colours. The background goes in with alpha 0 so that it
// keeps an entry of its own and no other colour is merged into the transparent one.
QImage quantizedIndexed(const QImage &rgb)
{
    QImage rgba = rgb.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        uchar *pixel = rgba.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
            // In RGBA8888 the bytes are R, G, B, A in memory order on any byte order, so they
            // compare directly with the grey's channels.
            if (pixel[0] == qRed(windowGrey) && pixel[1] == qGreen(windowGrey) &&
                pixel[2] == qBlue(windowGrey))
                pixel[3] = 0;
        }
    }

    // The rows point into rgba, which is declared before the liq objects and so lives until
    // remapping is done.
    std::vector<void *> inRows(static_cast<size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        inRows[static_cast<size_t>(y)] = rgba.scanLine(y);

    const LiqPointer<liq_attr> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), maxColours) != LIQ_OK)
        return {};
    const LiqPointer<liq_image> image(
        liq_image_create_rgba_rows(attr.get(), inRows.data(), rgba.width(), rgba.height(), 0));
    if (!image)
        return {};
    // The result is adopted into a LiqPointer only after quantizing succeeded; the three pointers
    // are then destroyed in the reverse order: result, image, attr.
    liq_result *rawResult = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK)
        return {};
    const LiqPointer<liq_result> result(rawResult);
    // Window pictures are flat areas and sharp text: dithering would only add noise.
    liq_set_dithering_level(result.get(), 0.0F);

    QImage indexed(rgba.size(), QImage::Format_Indexed8);
    std::vector<unsigned char *> outRows(static_cast<size_t>(indexed.height()));
    for (int y = 0; y < indexed.height(); ++y)
        outRows[static_cast<size_t>(y)] = indexed.scanLine(y);
    if (liq_write_remapped_image_rows(result.get(), image.get(), outRows.data()) != LIQ_OK)
        return {};

    const liq_palette *palette = liq_get_palette(result.get());
    QList<QRgb> colourTable;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color &c = palette->entries[i];
        // Entries below half alpha come from the zero-alpha background, so they become the
        // transparent grey entry.
        colourTable.append(c.a < 128 ? transparentEntry : qRgb(c.r, c.g, c.b));
    }
    indexed.setColorTable(colourTable);
    return indexed;
}

} // namespace

QImage cropForPng(const QImage &capture)
{
    const qreal ratio = capture.devicePixelRatio();
    // At a ratio of 2 the frame becomes (2, 190, 1318, 890) in device pixels; whatever lies
    // outside the capture is cut off next.
    const QRect scaled(qRound(pngCropRect.x() * ratio), qRound(pngCropRect.y() * ratio),
                       qRound(pngCropRect.width() * ratio), qRound(pngCropRect.height() * ratio));
    return capture.copy(scaled & capture.rect());
}

QImage toIndexedImage(const QImage &image)
{
    // In RGB32 every pixel is a QRgb with alpha 0xff, the same as qRgb gives windowGrey, so the
    // grey compares equal.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QImage indexed = exactIndexed(rgb);
    return indexed.isNull() ? quantizedIndexed(rgb) : indexed;
}

QString writeIndexedPng(const QImage &capture, const QString &path)
{
    const QImage cropped = cropForPng(capture);
    // An empty crop gives a null image here, before any colour work.
    if (cropped.isNull())
        return QStringLiteral("the picture has nothing inside the PNG frame");
    const QImage indexed = toIndexedImage(cropped);
    if (indexed.isNull())
        return QStringLiteral("its colours could not be reduced to 256");
    return writeImageFile(indexed, path, "PNG");
}

} // namespace corvessa
