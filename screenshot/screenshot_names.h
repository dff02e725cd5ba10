#pragma once

#include <QString>

class QDate;

namespace corvessa {

/// Name of the screenshot bitmap: imagePath, the first six characters of the satellite label
/// (fewer when it is shorter), "_", the date as DDMMYYYY, ".bmp".
QString bitmapFileName(const QString &imagePath, const QString &label, const QDate &date);

/// Name of the PNG written beside the bitmap: the same path with only the extension changed.
QString pngFileName(const QString &bitmapPath);

/// True when a file can really be created in folder (tried, not guessed from the mode bits).
bool isWritableFolder(const QString &folder);

/// The prefix screenshots are written under. A prefix from the settings file is used as it is;
/// the default prefix (the program folder) gives way to picturesFolder when the program folder
/// cannot be written, as for an installed program.
QString screenshotPrefix(const QString &imagePath, bool imagePathFromFile,
                         const QString &picturesFolder);

} // namespace corvessa
