// The chart along UTC: the real chart widget on the offscreen platform, its axis chosen with
// the keyboard as a person would.

#include "decoder/beacon_decoder.h"
#include "decoder/frame_store.h"
#include "ui/history_chart.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <qcustomplot.h>

using corvessa::FrameStore;
using corvessa::HistoryChart;

// Each case gets a fresh FrameStore and HistoryChart, and the settings are cleared before every
// case, so an axis kept by one case cannot carry into the next.
class HistoryChartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void plotsTheFramesWithATimeAlongUtcWithGapsBetweenPasses();
    void hoverShowsTheFramesTime();
    void theChoiceIsKeptAndCanBeUndone();
    void saysSoWhenNoFrameHasATime();

private:
    // Two passes 95 minutes apart (frames 1-3 and 5-6); frame 4 was typed and has no time.
    static constexpr const char *TwoPasses = "# 2017-06-03 09:12:00 UTC\r\n"
                                             "ON01TR 00 A0 7F 28 14 6E 70 78\r\n"
                                             "# 2017-06-03 09:12:40 UTC\r\n"
                                             "ON01TR 00 A2 7F 28 14 6E 70 78\r\n"
                                             "# 2017-06-03 09:13:20 UTC\r\n"
                                             "ON01TR 00 A4 7F 28 14 6E 70 78\r\n"
                                             "ON01TR 00 B0 7F 28 14 6E 70 78\r\n"
                                             "# 2017-06-03 10:47:00 UTC\r\n"
                                             "ON01TR 00 A6 7F 28 14 6E 70 78\r\n"
                                             "# 2017-06-03 10:47:40 UTC\r\n"
                                             "ON01TR 00 A8 7F 28 14 6E 70 78";

    // Presses Down on the focused axis box, which moves from the first entry to the next; the
    // comparison shows that UTC follows Frame in the list and that a keyboard change alone
    // switches the chart.
    void chooseUtc(HistoryChart &chart)
    {
        auto *choice = chart.findChild<QComboBox *>(QStringLiteral("ChartAxis"));
        QVERIFY(choice);
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(chart.axis(), HistoryChart::Axis::Utc);
    }
    // The chart on screen with the battery voltage of the two passes.
    static void showBatteryVoltsOfTwoPasses(HistoryChart &chart, FrameStore &store)
    {
        // Channel 2 is plotted in volts; the cases expect 11.0 to 11.4 for the five timed frames
        // and 11.8 for frame 4.
        corvessa::decodeBeaconText(TwoPasses, store);
        chart.resize(650, 300);
        chart.show();
        chart.plotChannel(store, 2, QStringLiteral("V"));
    }
    static QCPGraphDataContainer &points(HistoryChart &chart)
    {
        // Returns the data of the first graph of the plot named MSChart1 by reference; the cases
        // fetch it again after the axis changes rather than keep an earlier reference.
        return *chart.findChild<QCustomPlot *>(QStringLiteral("MSChart1"))->graph(0)->data();
    }

    // Used as XDG_CONFIG_HOME and lives as long as the test object, so every case writes its
    // settings into the same folder.
    QTemporaryDir m_config;
};

void HistoryChartTest::initTestCase()
{
    // The choice is kept in the user's settings: a folder of the test's own (Qt finds it once
    // per process).
    QVERIFY(m_config.isValid());
    // This must happen here, before init() or any chart makes a QSettings; otherwise the choice
    // would be written to the user's real config folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void HistoryChartTest::init()
{
    // Clears the kept axis so every case starts on the Frame axis. Without this, the UTC choice
    // kept by theChoiceIsKeptAndCanBeUndone would leave the chart on UTC in later cases, and
    // chooseUtc's Down key would change nothing.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
              QStringLiteral("corvessa"))
        .clear();
}

void HistoryChartTest::plotsTheFramesWithATimeAlongUtcWithGapsBetweenPasses()
{
    FrameStore store;
    HistoryChart chart;
    showBatteryVoltsOfTwoPasses(chart, store);
    // Along the Frame axis every frame is a point, including frame 4, which has no time.
    QCOMPARE(points(chart).size(), 6);
    chooseUtc(chart);

    // Five frames with a time and one gap between the passes.
    auto &data = points(chart);
    QCOMPARE(data.size(), 6);
    const double start = 1'496'481'120; // 2017-06-03 09:12:00 UTC
    // Frames 1 to 3 come 40 s apart. The second pass starts 95 minutes after the first frame, and
    // 95 × 60 = 5700 s. The NaN entry stands for the gap point, whose key only has to fall between
    // the two passes.
    const double keys[] = {start, start + 40, start + 80, NAN, start + 5700, start + 5740};
    const double volts[] = {11.0, 11.1, 11.2, NAN, 11.3, 11.4};
    for (int i = 0; i < 6; ++i) {
        const auto point = data.at(i);
        if (std::isnan(keys[i])) {
            QVERIFY(std::isnan(point->value));
            // QCustomPlot breaks the line at a NaN value, so the two passes are not joined across
            // the gap.
            QVERIFY(point->key > start + 80 && point->key < start + 5700);
        } else {
            QCOMPARE(point->key, keys[i]);
            QCOMPARE(point->value, volts[i]);
        }
    }
}

void HistoryChartTest::hoverShowsTheFramesTime()
{
    FrameStore store;
    HistoryChart chart;
    showBatteryVoltsOfTwoPasses(chart, store);
    auto *plot = chart.findChild<QCustomPlot *>(QStringLiteral("MSChart1"));
    // Along the frames, a frame with a time says it.
    QPointF at(plot->xAxis->coordToPixel(2), plot->yAxis->coordToPixel(11.1));
    QCOMPARE(chart.toolTipAt(at), QStringLiteral("Frame 2, 2017-06-03 09:12:40 UTC: 11.1 V"));
    at = QPointF(plot->xAxis->coordToPixel(4), plot->yAxis->coordToPixel(11.8));
    // Frame 4 has no time, so its tip gives only the number and the value.
    QCOMPARE(chart.toolTipAt(at), QStringLiteral("Frame 4: 11.8 V"));

    chooseUtc(chart);
    // On the UTC axis the keys are Unix seconds: 1'496'481'120 + 5700 = 1'496'486'820, the first
    // frame of the second pass.
    at = QPointF(plot->xAxis->coordToPixel(1'496'486'820), plot->yAxis->coordToPixel(11.3));
    QCOMPARE(chart.toolTipAt(at), QStringLiteral("Frame 5, 2017-06-03 10:47:00 UTC: 11.3 V"));
}

void HistoryChartTest::theChoiceIsKeptAndCanBeUndone()
{
    {
        // This chart is destroyed at the closing brace, so the second chart can learn the axis
        // only from the settings.
        HistoryChart chart;
        chooseUtc(chart);
    }
    FrameStore store;
    corvessa::decodeBeaconText(TwoPasses, store);
    HistoryChart chart;
    QCOMPARE(chart.axis(), HistoryChart::Axis::Utc);
    chart.plotChannel(store, 2, QStringLiteral("V"));
    // A chart loaded straight into UTC still gives five timed points plus the gap point.
    QCOMPARE(points(chart).size(), 6);
    auto *choice = chart.findChild<QComboBox *>(QStringLiteral("ChartAxis"));
    QCOMPARE(choice->currentText(), QStringLiteral("UTC"));
    choice->setFocus();
    // Up from UTC goes back to the first entry, Frame.
    QTest::keyClick(choice, Qt::Key_Up);
    QCOMPARE(chart.axis(), HistoryChart::Axis::Frame);
    // Back to one point per frame, keyed by its number.
    QCOMPARE(points(chart).size(), 6);
    // Index 3 is frame 4, the untimed frame, which is back with key 4 and value 11.8.
    QCOMPARE(points(chart).at(3)->key, 4.0);
    QCOMPARE(points(chart).at(3)->value, 11.8);
    // A chart made now reads the kept choice, which is Frame again, so undoing the choice was kept
    // too.
    QCOMPARE(HistoryChart().axis(), HistoryChart::Axis::Frame);
}

void HistoryChartTest::saysSoWhenNoFrameHasATime()
{
    FrameStore store;
    // A single frame with no time line before it, so no point can go on the UTC axis.
    corvessa::decodeBeaconText("ON01TR 00 A0 7F 28 14 6E 70 78", store);
    HistoryChart chart;
    chart.plotChannel(store, 2, QStringLiteral("V"));
    chooseUtc(chart);
    QCOMPARE(points(chart).size(), 0);
    auto *plot = chart.findChild<QCustomPlot *>(QStringLiteral("MSChart1"));
    bool shown = false;
    // The message is looked for among the plot's items as a visible text item that mentions UTC,
    // not by its exact wording.
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto *text = qobject_cast<QCPItemText *>(plot->item(i)))
            shown = shown || (text->visible() && text->text().contains(QStringLiteral("UTC")));
    QVERIFY(shown);
}

QTEST_MAIN(HistoryChartTest)
#include "history_chart_test.moc"
