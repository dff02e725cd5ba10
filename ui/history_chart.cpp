#include "ui/history_chart.h"

#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/value_text.h"
#include "gui_common/qt_text.h"
#include "gui_common/twips.h"
#include "gui_common/window_fonts.h"
#include "ui/user_settings.h"

#include <QComboBox>
#include <QDateTime>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace corvessa {

namespace {

const QColor lineColor(0, 128, 192);

// Frames brought into the chart in one turn of the event loop: some 40 ms.
constexpr qint64 sliceFrames = qint64{1} << 20;

const QString axisKey = QStringLiteral("chart/axis");

// A low-orbit pass lasts at most some 15 minutes and the next comes an orbit (about 90
// minutes) later; frames further apart than this are not joined by a line.
constexpr double passGapSeconds = 5 * 60;

// "2017-06-03 09:12:23 UTC".
QString utcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

QString chartToolTip()
{
    return HistoryChart::tr("graphical value");
}

void styleAxis(QCPAxis *axis, const QFont &font)
{
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Frame1"));

    m_chart = new QCustomPlot(this);
    m_chart->setObjectName(QStringLiteral("MSChart1"));
    m_chart->setGeometry(twipsRect(120, 240, 9495, 4095));
    m_chart->setToolTip(chartToolTip());
    m_chart->setAccessibleName(chartToolTip());
    m_chart->setFont(sansSerifFont(8.25));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_chart->setLocale(locale);

    // The plot, tick labels included, fills the chart less a 240-twip margin on every side.
    m_chart->plotLayout()->setAutoMargins(QCP::msNone);
    const int margin = twips(240);
    m_chart->plotLayout()->setMargins(QMargins(margin, margin, margin, margin));

    const QFont axisFont = sansSerifFont(8);
    styleAxis(m_chart->xAxis, axisFont);
    styleAxis(m_chart->yAxis, axisFont);

    // Frame numbers are whole numbers: ticks at integer steps only.
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(1.0);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    m_frameTicker = ticker;
    m_chart->xAxis->setTicker(ticker);
    m_chart->xAxis->setNumberFormat(QStringLiteral("f"));
    m_chart->xAxis->setNumberPrecision(0);
    auto timeTicker = QSharedPointer<QCPAxisTickerDateTime>::create();
    timeTicker->setDateTimeSpec(Qt::UTC);
    timeTicker->setTickCount(6);
    m_timeTicker = timeTicker;

    // Along the frames or along UTC, in the corner of the group across from its caption.
    m_axisChoice = new QComboBox(this);
    m_axisChoice->setObjectName(QStringLiteral("ChartAxis"));
    m_axisChoice->addItem(tr("Frame"));
    m_axisChoice->addItem(tr("UTC"));
    m_axisChoice->setFont(sansSerifFont(8));
    m_axisChoice->setGeometry(twipsRect(8280, 0, 1335, 300));
    m_axisChoice->setAccessibleName(tr("Chart axis"));
    m_axisChoice->setToolTip(tr("Plot the channel over the frames or over their UTC time"));
    connect(m_axisChoice, &QComboBox::activated, this,
            [this](int index) { setAxis(index == 1 ? Axis::Utc : Axis::Frame); });

    m_graph = m_chart->addGraph();
    m_graph->setPen(QPen(lineColor));
    m_graph->setAdaptiveSampling(true);
    // Plain lines draw a long history in half the time, and the flat look suits the window.
    m_chart->setNotAntialiasedElements(QCP::aePlottables | QCP::aeAxes | QCP::aeGrid |
                                       QCP::aeSubGrid | QCP::aeZeroLine);

    m_noTimes = new QCPItemText(m_chart);
    m_noTimes->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_noTimes->position->setCoords(0.5, 0.5);
    m_noTimes->setFont(sansSerifFont(8.25));
    m_noTimes->setText(tr("No frame has a UTC time: frames heard on the air, from a SatNOGS "
                          "recording or with a start time have one"));
    m_noTimes->setVisible(false);

    m_emptyKeyLower = m_chart->xAxis->range().lower;
    m_emptyKeyUpper = m_chart->xAxis->range().upper;
    m_emptyValueLower = m_chart->yAxis->range().lower;
    m_emptyValueUpper = m_chart->yAxis->range().upper;

    m_chart->installEventFilter(this);

    m_slicer.setInterval(0);
    m_slicer.setSingleShot(true);
    connect(&m_slicer, &QTimer::timeout, this, [this] { continuePlot(sliceFrames); });

    if (userSettings().value(axisKey).toString() == QStringLiteral("utc")) {
        m_axis = Axis::Utc;
        m_axisChoice->setCurrentIndex(1);
        m_chart->xAxis->setTicker(m_timeTicker);
    }
}

void HistoryChart::setAxis(Axis axis)
{
    m_axisChoice->setCurrentIndex(axis == Axis::Utc ? 1 : 0);
    if (axis == m_axis)
        return;
    m_axis = axis;
    userSettings().setValue(axisKey,
                            axis == Axis::Utc ? QStringLiteral("utc") : QStringLiteral("frame"));
    m_slicer.stop();
    m_graph->data()->clear();
    m_timeFrames.clear();
    m_noTimes->setVisible(false);
    m_chart->xAxis->setTicker(axis == Axis::Utc ? m_timeTicker : m_frameTicker);
    m_chart->xAxis->setTickLabels(true);
    // The frames go back into the emptied graph and are drawn in any case.
    m_interrupted = true;
    if (m_store != nullptr)
        plotChannel(*m_store, m_channel, m_unit);
    else
        m_chart->replot();
    emit axisChanged(axis);
}

void HistoryChart::plotChannel(const FrameStore &store, int channel, const QString &unit)
{
    if (m_axis == Axis::Utc) {
        m_slicer.stop();
        m_interrupted = false;
        m_store = &store;
        m_channel = channel;
        m_unit = unit;
        plotOverTime();
        return;
    }
    // Most keystrokes leave the frames as they were (a note, half a beacon line), so the chart
    // is redrawn only when what it shows changes. A plot cut short is drawn in any case.
    m_changed = isPlotting() || m_interrupted || channel != m_channel || unit != m_unit ||
                store.count() != m_graph->data()->size();
    m_interrupted = false;
    m_store = &store;
    m_channel = channel;
    m_unit = unit;
    startSync();
    continuePlot(sliceFrames);
}

void HistoryChart::plotOverTime()
{
    struct Point
    {
        double seconds;
        double value;
        qint64 frame;
    };
    std::vector<Point> timed;
    const auto frames = m_store->frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (const auto utc = frames[i].utc)
            timed.push_back({static_cast<double>(utc->ms) / 1000.0, frames[i].value(m_channel),
                             static_cast<qint64>(i) + 1});
    }
    // Logs joined in any order still plot along the clock.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Point &a, const Point &b) { return a.seconds < b.seconds; });

    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(timed.size() * 2));
    m_timeFrames.clear();
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        if (i > 0 && timed[i].seconds - timed[i - 1].seconds > passGapSeconds) {
            // A point without a value breaks the line between two passes.
            points.append(QCPGraphData((timed[i].seconds + timed[i - 1].seconds) / 2,
                                       std::numeric_limits<double>::quiet_NaN()));
            m_timeFrames.append(0);
        }
        points.append(QCPGraphData(timed[i].seconds, timed[i].value));
        m_timeFrames.append(timed[i].frame);
        lowest = std::min(lowest, timed[i].value);
        highest = std::max(highest, timed[i].value);
    }
    m_graph->data()->set(points, true);
    m_noTimes->setVisible(timed.empty());

    auto *ticker = static_cast<QCPAxisTickerDateTime *>(m_timeTicker.data());
    if (timed.empty()) {
        m_chart->xAxis->setRange(m_emptyKeyLower, m_emptyKeyUpper);
        m_chart->yAxis->setRange(m_emptyValueLower, m_emptyValueUpper);
        m_chart->xAxis->setTickLabels(false);
    } else {
        const double first = timed.front().seconds;
        const double last = timed.back().seconds;
        // A little room on either side, at least half a minute, so a lone frame is seen.
        const double room = std::max(30.0, (last - first) * 0.02);
        m_chart->xAxis->setRange(first - room, last + room);
        m_chart->xAxis->setTickLabels(true);
        const bool oneDay = last - first + 2 * room <= 24 * 3600.0;
        ticker->setDateTimeFormat(oneDay ? QStringLiteral("HH:mm")
                                         : QStringLiteral("dd MMM HH:mm"));
        const double pad = highest > lowest ? (highest - lowest) * 0.05 : 1.0;
        m_chart->yAxis->setRange(lowest - pad, highest + pad);
    }
    m_chart->replot();
}

void HistoryChart::completePlot()
{
    if (isPlotting())
        continuePlot(std::numeric_limits<qint64>::max());
}

void HistoryChart::startSync()
{
    m_synced = 0;
    m_syncCount = m_store->count();
    m_lowest = std::numeric_limits<double>::infinity();
    m_highest = -m_lowest;
}

void HistoryChart::continuePlot(qint64 frameBudget)
{
    m_slicer.stop();
    if (m_store->count() != m_syncCount) {
        // The frames changed under a long plot (a log coming in, which is plotted when it is
        // all in): the chart shows what it showed until the next plot.
        m_interrupted = true;
        return;
    }
    if (!syncPoints(frameBudget)) {
        m_slicer.start();
        return;
    }
    if (!m_changed)
        return;

    const qint64 count = m_syncCount;
    if (count > 0) {
        // Frames sit in the middle of their category, as on a category axis; the value axis
        // spans the data with a little room above and below.
        m_chart->xAxis->setRange(0.5, static_cast<double>(count) + 0.5);
        const double pad = m_highest > m_lowest ? (m_highest - m_lowest) * 0.05 : 1.0;
        m_chart->yAxis->setRange(m_lowest - pad, m_highest + pad);
    } else {
        // Ranges left from the last frames would frame an empty chart under a new caption.
        m_chart->xAxis->setRange(m_emptyKeyLower, m_emptyKeyUpper);
        m_chart->yAxis->setRange(m_emptyValueLower, m_emptyValueUpper);
    }
    m_chart->replot();
}

bool HistoryChart::syncPoints(qint64 frameBudget)
{
    // The graph's own points are updated in place: frames past the count go, new frames are
    // appended, and in between only values that differ are written. No copy of the data.
    QCPGraphDataContainer &points = *m_graph->data();
    const auto frames = m_store->frames();
    const auto count = static_cast<qint64>(frames.size());
    if (points.size() > count)
        points.removeAfter(static_cast<double>(count));
    const qint64 end = count - m_synced > frameBudget ? m_synced + frameBudget : count;

    qint64 n = m_synced;
    const qint64 held = std::min<qint64>(end, points.size());
    for (auto point = points.begin() + n; n < held; ++n, ++point) {
        const double value = frames[static_cast<std::size_t>(n)].value(m_channel);
        if (point->value != value) {
            point->value = value;
            m_changed = true;
        }
        m_lowest = std::min(m_lowest, value);
        m_highest = std::max(m_highest, value);
    }
    if (n < end) {
        QVector<QCPGraphData> added;
        added.reserve(end - n);
        for (; n < end; ++n) {
            const double value = frames[static_cast<std::size_t>(n)].value(m_channel);
            added.append(QCPGraphData(static_cast<double>(n + 1), value));
            m_lowest = std::min(m_lowest, value);
            m_highest = std::max(m_highest, value);
        }
        points.add(added, true);
        m_changed = true;
    }
    m_synced = end;
    return end == count;
}

QString HistoryChart::toolTipAt(QPointF pos) const
{
    QVariant details;
    const double distance = m_graph->selectTest(pos, false, &details);
    if (distance < 0.0 || distance > m_chart->selectionTolerance())
        return chartToolTip();
    const auto selection = details.value<QCPDataSelection>();
    if (selection.isEmpty())
        return chartToolTip();
    const int index = selection.dataRange().begin();
    const auto point = m_graph->data()->at(index);
    if (std::isnan(point->value))
        return chartToolTip();
    const qint64 frame = m_axis == Axis::Utc ? m_timeFrames.value(index)
                                             : static_cast<qint64>(std::llround(point->key));
    QString value = toQString(valueText(m_channel, point->value, decimalSeparator()));
    if (m_channel == 1 && obcModeName(point->value))
        value =
            toQString(shortestText(point->value)) + QStringLiteral(" (") + value + QLatin1Char(')');
    else if (!m_unit.isEmpty())
        value += QLatin1Char(' ') + m_unit;
    if (m_store != nullptr && frame >= 1 && frame <= m_store->count()) {
        if (const auto utc = m_store->frame(frame).utc)
            return tr("Frame %1, %2: %3")
                .arg(static_cast<qlonglong>(frame))
                .arg(utcText(utc->ms), value);
    }
    return tr("Frame %1: %2").arg(static_cast<qlonglong>(frame)).arg(value);
}

bool HistoryChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chart && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), toolTipAt(help->pos()), m_chart);
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace corvessa
