#pragma once

#include <QGroupBox>

class QCPGraph;
class QCustomPlot;

namespace corvessa {

class FrameStore;

/// The chart group (`Frame1`, its caption naming the plotted channel) with the line chart
/// `MSChart1`: one channel over frames 1..count, keyed by frame number.
class HistoryChart : public QGroupBox
{
    Q_OBJECT

public:
    explicit HistoryChart(QWidget *parent = nullptr);

    /// Plots channel 1..8 of frames 1..store.count() and rescales the axes; unit is shown
    /// with hovered values. With no frames the chart is empty.
    void plotChannel(const FrameStore &store, int channel, const QString &unit);

    /// What hovering at pos (chart coordinates) tells: the frame number and value of the point
    /// of the line under the pointer, or the chart's tool tip off the line.
    QString toolTipAt(QPointF pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCustomPlot *m_chart = nullptr;
    QCPGraph *m_graph = nullptr;
    int m_channel = 0;
    QString m_unit;
};

} // namespace corvessa
