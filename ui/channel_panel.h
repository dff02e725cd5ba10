#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace corvessa {

class FrameStore;

/// The "Telemetry" group (`Frame2`): per channel 1..8 an option button with the channel's caption
/// (`Option1_i`), a read-only value box (`Text1_i`) and a unit label (`Label2_i`), plus the
/// satellite label `Label1`. Widgets are owned by the panel; channel numbers index everything.
class ChannelPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit ChannelPanel(QWidget *parent = nullptr);

    /// Fills the option captions, unit labels and the value boxes' accessible texts.
    void setChannelCaptions();
    /// Shows frame n of store in the value boxes, with the default locale's decimal separator.
    void showFrame(const FrameStore &store, std::int64_t n);
    /// Highlights the value box of channel 1..8 and switches its option button on, the others off.
    void selectChannel(int channel);

    /// Caption of channel 1..8 as its option button shows it.
    QString caption(int channel) const;
    /// Unit of channel 1..8 as its unit label shows it (empty for channel 1).
    QString unit(int channel) const;

    /// The satellite label text; empty until a beacon names a satellite.
    QString satelliteLabel() const;
    void setSatelliteLabel(const QString &label);

signals:
    /// The operator clicked the option button of channel 1..8.
    void channelClicked(int channel);

private:
    // Index 0 is unused so that channel numbers index the arrays directly.
    std::array<QRadioButton *, 9> m_option{};
    std::array<QLineEdit *, 9> m_value{};
    std::array<QLabel *, 9> m_unit{};
    QLabel *m_satelliteLabel = nullptr;
};

} // namespace corvessa
