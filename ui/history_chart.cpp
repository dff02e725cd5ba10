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
}

void HistoryChart::plotChannel(const FrameStore &store, int channel, const QString &unit)
{
    const auto count = static_cast<int>(store.count());
    QCPGraphDataContainer &points = *m_graph->data();
    // Most keystrokes leave the frames as they were (a note, half a beacon line), so the chart
    // is redrawn only when what it shows changes.
    bool changed = channel != m_channel || unit != m_unit || count != points.size();
    m_channel = channel;
    m_unit = unit;

    // The graph's own points are updated in place: frames past the count go, new frames are
    // appended, and in between only values that differ are written. No copy of the data.
    if (points.size() > count)
        points.removeAfter(static_cast<double>(count));
    for (int n = points.size() + 1; n <= count; ++n)
        points.add(QCPGraphData(static_cast<double>(n), 0.0));
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    auto point = points.begin();
    for (const TelemetryFrame &frame : store.frames()) {
        const double value = frame.value(channel);
        if (point->value != value) {
            point->value = value;
            changed = true;
        }
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        ++point;
    }
    if (!changed)
        return;

    if (count > 0) {
        // Frames sit in the middle of their category, as on a category axis; the value axis
        // spans the data with a little room above and below.
        m_chart->xAxis->setRange(0.5, static_cast<double>(count) + 0.5);
        const double pad = highest > lowest ? (highest - lowest) * 0.05 : 1.0;
        m_chart->yAxis->setRange(lowest - pad, highest + pad);
    } else {
        // Ranges left from the last frames would frame an empty chart under a new caption.
        m_chart->xAxis->setRange(m_emptyKeyLower, m_emptyKeyUpper);
        m_chart->yAxis->setRange(m_emptyValueLower, m_emptyValueUpper);
    }
    m_chart->replot();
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
