#pragma once

#include <QGroupBox>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

class QCPAxisTicker;
class QCPGraph;
class QCPItemText;
class QComboBox;
class QCustomPlot;

namespace corvessa {

class FrameStore;

/// The chart group (`Frame1`, its caption naming the plotted channel) with the line chart
/// `MSChart1`: one channel over frames 1..count, keyed by frame number, or over the UTC time
/// of the frames that have one, as the choice `ChartAxis` in the group's corner says.
class HistoryChart : public QGroupBox
{
    Q_OBJECT

public:
    /// What the horizontal axis counts.
    enum class Axis
    {
        Frame,
        Utc
    };

    /// Starts with the axis chosen last, as kept in the user's settings.
    explicit HistoryChart(QWidget *parent = nullptr);

    Axis axis() const { return m_axis; }
    /// Plots along `axis` from the next plot on (at once when frames are plotted) and keeps
    /// the choice in the user's settings.
    void setAxis(Axis axis);

    /// Plots channel 1..8 of frames 1..store.count() and rescales the axes; unit is shown
    /// with hovered values. With no frames the chart is empty and its axes span what they
    /// spanned before the first plot. A history of more than about a million frames comes in
    /// over several turns of the event loop and is drawn once it is all in; store must stay
    /// alive until then. A change to the frames meanwhile stops it, and the chart shows what it
    /// showed until the next call.
    void plotChannel(const FrameStore &store, int channel, const QString &unit);
    /// True while a long history is still coming into the chart.
    bool isPlotting() const { return m_slicer.isActive(); }
    /// Brings a long history in at once, so that the chart shows it now.
    void completePlot();

    /// What hovering at pos (chart coordinates) tells: the frame number, its UTC time when it
    /// has one, and the value of the point of the line under the pointer, or the chart's tool
    /// tip off the line.
    QString toolTipAt(QPointF pos) const;

signals:
    void axisChanged(corvessa::HistoryChart::Axis axis);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void plotOverTime();
    void showFrameAxis();
    void startSync();
    void continuePlot(qint64 frameBudget);
    bool syncPoints(qint64 frameBudget);

    QCustomPlot *m_chart = nullptr;
    QCPGraph *m_graph = nullptr;
    QComboBox *m_axisChoice = nullptr;
    QCPItemText *m_noTimes = nullptr;
    QSharedPointer<QCPAxisTicker> m_frameTicker;
    QSharedPointer<QCPAxisTicker> m_timeTicker;
    Axis m_axis = Axis::Frame;
    // Along UTC: the frame number of each point of the graph, 0 for the gap between passes.
    QVector<qint64> m_timeFrames;
    // The axis ranges of the chart before anything was plotted, in frames and channel units.
    double m_emptyKeyLower = 0.0;
    double m_emptyKeyUpper = 0.0;
    double m_emptyValueLower = 0.0;
    double m_emptyValueUpper = 0.0;
    int m_channel = 0;
    QString m_unit;
    // The plot in progress: its frames, how many were brought into the graph of how many, the
    // range of their values so far, and whether the chart must be drawn anew.
    const FrameStore *m_store = nullptr;
    QTimer m_slicer;
    qint64 m_synced = 0;
    qint64 m_syncCount = 0;
    double m_lowest = 0.0;
    double m_highest = 0.0;
    bool m_changed = false;
    bool m_interrupted = false; // a plot stopped by a change to its frames, or a new axis
};

} // namespace corvessa
