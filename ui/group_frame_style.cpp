#include "ui/group_frame_style.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace corvessa {

namespace {

// Fusion leaves this much room above a group's frame, and as much again above an untitled one.
constexpr int frameTopMargin = 3;

} // namespace

GroupFrameStyle::GroupFrameStyle(const QString &styleKey) : QProxyStyle(styleKey) {}

void GroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The outline sits where Fusion draws it: below the title when there is one, one pixel in
    // from the sides, along the bottom edge.
    const auto *group = qobject_cast<const QGroupBox *>(widget);
    const bool titled = group == nullptr || group->isCheckable() || !group->title().isEmpty();
    int top = frameTopMargin;
    if (titled)
        top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                        option->fontMetrics.height());
    const QRect outline = option->rect.adjusted(1, top + 1, -1, 0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(option->palette.color(QPalette::Window).darker(111));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    painter->restore();
}

} // namespace corvessa
