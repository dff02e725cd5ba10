/*
 * Walks a PNG file chunk by chunk and records the IHDR colour type, the PLTE and tRNS bodies, and
 * whether IEND was reached. A file that cannot be opened or lacks the PNG signature yields the
 * defaults.
 */
#include "tests/screenshot/png_chunks.h"

#include <QFile>
#include <QtEndian>

PngChunks readPngChunks(const QString &path)
{
    PngChunks chunks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chunks;
    const QByteArray data = file.readAll();
    if (!data.startsWith("\x89PNG\r\n\x1a\n"))
        return chunks;
    qsizetype pos = 8;
    // Each chunk is 4 length bytes, 4 type bytes, the body and a 4-byte CRC, so 12 bytes beyond
    // the body must remain for a chunk to be read, and the step past it is 12 + length.
    while (pos + 12 <= data.size()) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(data.constData() + pos));
        const QByteArray type = data.mid(pos + 4, 4);
        const QByteArray body = data.mid(pos + 8, length);
        if (type == "IHDR")
            chunks.colourType = static_cast<uchar>(body.at(9));
        else if (type == "PLTE")
            chunks.palette = body;
        else if (type == "tRNS")
            chunks.alpha = body;
        else if (type == "IEND")
            chunks.valid = true;
        pos += 12 + length;
    }
    chunks.paletteEntries = static_cast<int>(chunks.palette.size() / 3);
    return chunks;
}
