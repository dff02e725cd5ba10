#pragma once

#include <QWidget>
#include <deque>
#include <vector>

class QCPColorMap;
class QCPItemStraightLine;
class QCustomPlot;
class QMouseEvent;

namespace corvessa {

/// A waterfall of the audio band (`SpectrumStrip`): the newest spectrum row at the top, the
/// frequency along the bottom, every signal the decoder follows marked by a line (the strongest
/// brighter). A click pins the followed signal nearest the pointer, or the tone under it when
/// none is near (tonePinned); a double click frees it again (toneFreed).
class SpectrumStrip : public QWidget
{
    Q_OBJECT

public:
    /// Rows kept on screen.
    static constexpr int rows = 60;

    /// The band shown is 0 to topHz.
    explicit SpectrumStrip(double topHz, QWidget *parent = nullptr);

    /// Adds a row at the top: values in dB relative to full scale, evenly spread over the band.
    void addRow(const std::vector<float> &row);
    /// Clears the waterfall.
    void clear();
    /// Marks the followed tone in Hz; 0 hides the mark.
    void setFollowedTone(double hz);
    /// Marks every signal followed, tones in Hz (none: no marks).
    void setTrackTones(const std::vector<double> &tones);
    const std::vector<double> &trackTones() const { return m_trackHz; }
    /// Marks the pinned tone in Hz; 0 hides the mark.
    void setPinnedTone(double hz);
    double pinnedTone() const { return m_pinnedHz; }
    double followedTone() const { return m_followedHz; }

    /// The plot, owned by the strip (for tests that click at a frequency).
    QCustomPlot *plot() const { return m_plot; }
    /// The frequency in Hz under a horizontal pixel position of the plot.
    double frequencyAt(double x) const;
    /// The horizontal pixel position of the plot showing a frequency in Hz.
    double positionOf(double hz) const;

signals:
    /// The operator clicked the strip at this tone, Hz.
    void tonePinned(double hz);
    /// The operator double-clicked the strip to free the tone.
    void toneFreed();

private:
    void pressed(QMouseEvent *event);
    void doubleClicked(QMouseEvent *event);

    double m_topHz;
    QCustomPlot *m_plot = nullptr;
    QCPColorMap *m_map = nullptr;
    QCPItemStraightLine *m_followed = nullptr;
    QCPItemStraightLine *m_pinned = nullptr;
    std::vector<QCPItemStraightLine *> m_tracks; // one per signal followed, hidden when unused
    std::vector<double> m_trackHz;
    std::deque<std::vector<float>> m_rows; // newest first
    double m_followedHz = 0;
    double m_pinnedHz = 0;
    double m_floorDb = 0; // noise floor the colours start from
};

} // namespace corvessa
