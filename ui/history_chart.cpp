#include "ui/history_chart.h"

#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/value_text.h"
#include "gui_common/qt_text.h"
#include "gui_common/twips.h"
#include "gui_common/window_fonts.h"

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
    m_chart->xAxis->setTicker(ticker);
    m_chart->xAxis->setNumberFormat(QStringLiteral("f"));
    m_chart->xAxis->setNumberPrecision(0);

    m_graph = m_chart->addGraph();
    m_graph->setPen(QPen(lineColor));
    m_graph->setAdaptiveSampling(true);
    // Plain lines draw a long history in half the time, and the flat look suits the window.
    m_chart->setNotAntialiasedElements(QCP::aePlottables | QCP::aeAxes | QCP::aeGrid |
                                       QCP::aeSubGrid | QCP::aeZeroLine);

    m_emptyKeyLower = m_chart->xAxis->range().lower;
    m_emptyKeyUpper = m_chart->xAxis->range().upper;
    m_emptyValueLower = m_chart->yAxis->range().lower;
    m_emptyValueUpper = m_chart->yAxis->range().upper;

    m_chart->installEventFilter(this);

    m_slicer.setInterval(0);
    m_slicer.setSingleShot(true);
    connect(&m_slicer, &QTimer::timeout, this, [this] { continuePlot(sliceFrames); });
}

void HistoryChart::plotChannel(const FrameStore &store, int channel, const QString &unit)
{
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
    const auto point = m_graph->data()->at(selection.dataRange().begin());
    QString value = toQString(valueText(m_channel, point->value, decimalSeparator()));
    if (m_channel == 1 && obcModeName(point->value))
        value =
            toQString(shortestText(point->value)) + QStringLiteral(" (") + value + QLatin1Char(')');
    else if (!m_unit.isEmpty())
        value += QLatin1Char(' ') + m_unit;
    return tr("Frame %1: %2").arg(static_cast<qlonglong>(std::llround(point->key))).arg(value);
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
