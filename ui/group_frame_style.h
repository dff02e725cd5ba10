#pragma once

#include <QProxyStyle>

namespace corvessa {

/// A style as the named one draws, except that a group box's frame is only its outline: the
/// Fusion frame shades the group's interior a little darker than the window, which would leave
/// the two groups grey in the screenshot's PNG where the rest of the window turns transparent.
class GroupFrameStyle : public QProxyStyle
{
    Q_OBJECT

public:
    /// styleKey names the style to draw everything else, as QStyleFactory knows it ("Fusion").
    explicit GroupFrameStyle(const QString &styleKey);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace corvessa
