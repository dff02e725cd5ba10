#pragma once

#include <QByteArray>
#include <QString>

// What a PNG file declares about its colours, read from its chunks rather than through a
// decoder, which would hide how the file is really stored.
struct PngChunks
{
    bool valid = false;
    int colourType = -1;    // 3 is an indexed (palette) PNG
    int paletteEntries = 0; // PLTE length / 3
    QByteArray palette;     // PLTE: r, g, b per entry
    QByteArray alpha;       // tRNS: alpha of the first entries, the rest are opaque
};

PngChunks readPngChunks(const QString &path);
