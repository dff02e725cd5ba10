/*
 * Builds the window's fonts with pixel sizes converted from the designed point sizes at 96 dpi, so
 * text keeps its place on the fixed pixel layout whatever the screen's dpi.
 */
#include "gui_common/window_fonts.h"

#include <QFont>
#include <QStringList>
#include <cmath>

namespace corvessa {

namespace {

int pixelsOfPoints(double points)
{
    // 8.25 pt gives 8.25 * 96 / 72 = 11.0, so 11 px; 10 pt gives 13.33, rounded to 13 px.
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

} // namespace

QFont sansSerifFont(double points, bool bold)
{
    QFont font;
    // Qt takes the first family in the list that is installed and ends with the generic name.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelsOfPoints(points));
    font.setBold(bold);
    return font;
}

QFont fixedFont(double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(false);
    font.setPixelSize(pixelsOfPoints(points));
    return font;
}

} // namespace corvessa
