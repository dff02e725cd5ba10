#include "screenshot/screenshot_names.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace corvessa {

QString bitmapFileName(const QString &imagePath, const QString &label, const QDate &date)
{
    return imagePath + label.left(6) + QLatin1Char('_') +
           date.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".bmp");
}

QString pngFileName(const QString &bitmapPath)
{
    const QString bitmapSuffix = QStringLiteral(".bmp");
    if (bitmapPath.endsWith(bitmapSuffix))
        return bitmapPath.chopped(bitmapSuffix.size()) + QStringLiteral(".png");
    return bitmapPath + QStringLiteral(".png");
}

bool isWritableFolder(const QString &folder)
{
    // Mode bits say little for root or on a read-only mount: create a file and see.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".corvessa-probe-XXXXXX")));
    return probe.open();
}

QString screenshotPrefix(const QString &imagePath, bool imagePathFromFile,
                         const QString &picturesFolder)
{
    if (imagePathFromFile || picturesFolder.isEmpty())
        return imagePath;
    // The default prefix is a folder followed by a separator.
    const QString programFolder = QFileInfo(imagePath + QLatin1Char('x')).absolutePath();
    if (isWritableFolder(programFolder))
        return imagePath;
    QDir().mkpath(picturesFolder);
    return QDir(picturesFolder).absolutePath() + QLatin1Char('/');
}

} // namespace corvessa
