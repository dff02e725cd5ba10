/*
 * Builds the telemetry group at fixed twip positions: for each channel a radio button, a read-only
 * value box and a unit label, kept in arrays indexed by channel number, plus a coloured satellite
 * label. The constructor only places widgets, and setChannelCaptions must run before captions,
 * units or accessible texts show anything. showFrame fills the value boxes from one frame,
 * selectChannel tints one value box and checks its button, and a click on a button comes back out
 * as channelClicked.
 */
#include "ui/channel_panel.h"

#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/value_text.h"
#include "gui_common/qt_text.h"
#include "gui_common/twips.h"
#include "gui_common/window_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace corvessa {

namespace {

// Where each channel's controls sit in the group, in twips: the channels run down three
// columns (1-3, then 4, 5, 8, then 6, 7), which is why 8 comes before 6.
struct ChannelPlace
{
    int channel;
    int optionLeft;
    int top;
    int optionWidth;
};

// Table order only decides creation order; each entry carries its own channel number, which picks
// the array slot.
constexpr std::array<ChannelPlace, ChannelCount> channelPlaces{{
    {1, 240, 360, 1695},
    {2, 240, 600, 1695},
    {3, 240, 840, 1575},
    {4, 3360, 360, 1695},
    {5, 3360, 600, 1695},
    {8, 3360, 840, 1575},
    {6, 6480, 360, 1695},
    {7, 6480, 600, 1575},
}};

// Offsets from the option button's left edge to the value box and the unit label.
constexpr int valueOffset = 1800;
// For channel 4, whose button is at 3360 twips, the value box starts at 5160 and the unit label at
// 6000.
constexpr int unitOffset = 2640;

const QColor normalValueColor(255, 255, 255);
const QColor selectedValueColor(255, 255, 192);
const QColor satelliteColor(0, 0, 192);

// Returns early when the colour already matches, so selectChannel, which visits every box,
// repaints only the boxes whose colour changes.
void setBaseColor(QWidget *widget, const QColor &color)
{
    if (widget->palette().color(QPalette::Base) == color)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

} // namespace

ChannelPanel::ChannelPanel(QWidget *parent) : QGroupBox(tr("Telemetry"), parent)
{
    setObjectName(QStringLiteral("Frame2"));
    setFont(sansSerifFont(8.25, true));
    const QFont controlFont = sansSerifFont(8.25);

    for (const ChannelPlace &place : channelPlaces) {
        const int i = place.channel;
        const QString suffix = QString::number(i);

        // Every widget is parented to the panel, which deletes them with itself.
        auto *option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("Option1_") + suffix);
        option->setFont(controlFont);
        option->setGeometry(twipsRect(place.optionLeft, place.top, place.optionWidth, 255));
        // i is captured by value, so each button reports its own channel.
        connect(option, &QRadioButton::clicked, this, [this, i] { emit channelClicked(i); });
        m_option.at(static_cast<std::size_t>(i)) = option;

        auto *value = new QLineEdit(this);
        value->setObjectName(QStringLiteral("Text1_") + suffix);
        value->setFont(controlFont);
        value->setReadOnly(true);
        value->setGeometry(twipsRect(place.optionLeft + valueOffset, place.top, 735, 285));
        setBaseColor(value, normalValueColor);
        m_value.at(static_cast<std::size_t>(i)) = value;

        auto *unitLabel = new QLabel(this);
        unitLabel->setObjectName(QStringLiteral("Label2_") + suffix);
        unitLabel->setFont(controlFont);
        unitLabel->setGeometry(twipsRect(place.optionLeft + unitOffset, place.top, 375, 255));
        m_unit.at(static_cast<std::size_t>(i)) = unitLabel;
    }

    m_satelliteLabel = new QLabel(this);
    m_satelliteLabel->setObjectName(QStringLiteral("Label1"));
    m_satelliteLabel->setFont(sansSerifFont(8.25, true));
    m_satelliteLabel->setGeometry(twipsRect(6480, 960, 3135, 255));
    m_satelliteLabel->setAccessibleDescription(tr("Satellite"));
    QPalette palette = m_satelliteLabel->palette();
    palette.setColor(QPalette::WindowText, satelliteColor);
    m_satelliteLabel->setPalette(palette);
}

void ChannelPanel::setChannelCaptions()
{
    // Captions and units come from the channel table; the value boxes get the same texts as
    // accessible name and description.
    for (int i = 1; i <= ChannelCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const QString caption = toQString(ChannelTable::caption(i));
        const QString unit = toQString(ChannelTable::unit(i));
        m_option.at(index)->setText(caption);
        m_unit.at(index)->setText(unit);
        m_value.at(index)->setAccessibleName(caption);
        m_value.at(index)->setAccessibleDescription(unit);
    }
}

void ChannelPanel::showFrame(const FrameStore &store, std::int64_t n)
{
    // The separator is looked up once and used for every channel of the frame.
    const char32_t separator = decimalSeparator();
    for (int i = 1; i <= ChannelCount; ++i) {
        // Each value goes through valueText for its channel, so how it reads depends on the
        // channel as well as the number.
        const std::string text = valueText(i, store.value(n, i), separator);
        m_value.at(static_cast<std::size_t>(i))->setText(toQString(text));
    }
}

void ChannelPanel::selectChannel(int channel)
{
    for (int i = 1; i <= ChannelCount; ++i)
        setBaseColor(m_value.at(static_cast<std::size_t>(i)),
                     i == channel ? selectedValueColor : normalValueColor);
    // Option buttons of one group switch each other off.
    m_option.at(static_cast<std::size_t>(channel))->setChecked(true);
}

QString ChannelPanel::caption(int channel) const
{
    // Reads the button's text rather than the table, so it is empty until setChannelCaptions has
    // run.
    return m_option.at(static_cast<std::size_t>(channel))->text();
}

QString ChannelPanel::unit(int channel) const
{
    return m_unit.at(static_cast<std::size_t>(channel))->text();
}

QString ChannelPanel::satelliteLabel() const
{
    return m_satelliteLabel->text();
}

void ChannelPanel::setSatelliteLabel(const QString &label)
{
    m_satelliteLabel->setText(label);
}

} // namespace corvessa
