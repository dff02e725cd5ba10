// The main window driven as a person would: typing, pasting, clicking, opening files.

#include "about/info.h"
#include "decoder/beacon_decoder.h"
#include "decoder/frame_csv.h"
#include "decoder/frame_store.h"
#include "decoder/value_text.h"
#include "gui_common/qt_text.h"
#include "screenshot/indexed_png.h"
#include "screenshot/screenshot_exporter.h"
#include "tests/common/encoded_texts.h"
#include "tests/support/test_window.h"
#include "ui/channel_panel.h"
#include "ui/form1.h"
#include "ui/history_chart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <memory>
#include <qcustomplot.h>

using corvessa::Form1;

namespace {

// Drives the main window through QtTest the way an operator would, with keystrokes, pastes,
// clicks, drops and file opens, and then checks the frame store, the channel panel, the satellite
// label, the history chart, the status line and any files written. Each test builds its own Window
// from the bytes of a settings file. The Window helper reaches every control by its object name,
// so these tests break if a name in the form changes. Most tests decode beacon lines by typing or
// pasting and compare the panel's text for frame 1 and the chart's points against the expected
// values. One test makes random edits and checks that the incremental decoding always matches a
// decode of the whole text.
const QColor white(255, 255, 255);
const QColor yellow(255, 255, 192);

// Label1 texts expected after lines whose identifier is ON01TR and ON02TR; other identifiers such
// as ON03TR leave the label as it was.
const QString beEagleSat = QStringLiteral("BeEagleSAT (ON01TR)");
const QString davurava = QStringLiteral("DAVURAVA (ON02TR)");

// The window with the channel panel's and the chart's controls at hand.
class Window : public corvessa::test::TestWindow
{
public:
    using TestWindow::TestWindow;

    // The beacon input box; the form calls it Text8.
    QPlainTextEdit *text8() { return input(); }
    // Value box of a channel, numbered 1 to 8; child() looks it up by the object name
    // Text1_<channel>.
    QLineEdit *value(int channel)
    {
        return child<QLineEdit>(QStringLiteral("Text1_%1").arg(channel));
    }
    // Radio button that picks the channel the chart plots.
    QRadioButton *option(int channel)
    {
        return child<QRadioButton>(QStringLiteral("Option1_%1").arg(channel));
    }
    // Satellite name that the form shows for the last decode that named one.
    QString label1() { return child<QLabel>(QStringLiteral("Label1"))->text(); }
    // Title of the chart's group box: the chosen channel's caption, with its unit in brackets when
    // the channel has one.
    QString frame1Caption() { return child<QGroupBox>(QStringLiteral("Frame1"))->title(); }
    QCustomPlot *chart() { return child<QCustomPlot>(QStringLiteral("MSChart1")); }
    // The form plots a single curve, so graph 0 holds every point.
    QCPGraph *graph() { return chart()->graph(0); }
    // The HistoryChart is the group box named Frame1 itself, not a child of it.
    corvessa::HistoryChart *historyChart()
    {
        return child<corvessa::HistoryChart>(QStringLiteral("Frame1"));
    }
    QPushButton *screenshotButton() { return child<QPushButton>(QStringLiteral("Command1")); }

    /// The channel values of frame 1 as the panel shows them.
    QStringList values()
    {
        // Reads the boxes in channel order, so index 0 holds the OBC mode.
        QStringList texts;
        for (int i = 1; i <= 8; ++i)
            texts << value(i)->text();
        return texts;
    }
    /// The channels whose value box is highlighted.
    QList<int> yellowBoxes()
    {
        // Returns the highlighted channel numbers in ascending order; a healthy panel gives
        // exactly one entry, the chosen channel.
        QList<int> channels;
        for (int i = 1; i <= 8; ++i) {
            if (value(i)->palette().color(QPalette::Base) == yellow)
                channels << i;
            else if (value(i)->palette().color(QPalette::Base) != white)
                channels << -i; // neither colour: shows up as a mismatch
        }
        return channels;
    }
    QList<QPointF> chartPoints()
    {
        QList<QPointF> points;
        // Keys are frame numbers counted from 1 and values are the chosen channel's values, in the
        // order the graph stores them.
        for (const QCPGraphData &point : *graph()->data())
            points << QPointF(point.key, point.value);
        return points;
    }
    void clickOption(int channel)
    {
        // Clicks near the left edge at mid-height, which stays inside the button whatever the
        // width of its caption.
        QRadioButton *button = option(channel);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
};

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // Helper that writes a fixture file, or ends the whole run through qFatal if it cannot open
    // the file or writes fewer bytes than given.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

/// The Info windows that exist: they are top-level windows of their own.
QList<corvessa::Info *> infoWindows()
{
    // Walks every top-level widget and keeps the ones that cast to Info; used to count how many
    // Info windows are open.
    QList<corvessa::Info *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *info = qobject_cast<corvessa::Info *>(widget))
            found << info;
    }
    return found;
}

} // namespace

// QtTest calls each private slot as a test, feeding it every row its _data slot adds, and calls
// cleanup after each test function.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startUp_data();
    void startUp();
    void controlsAndAccessibleNames_data();
    void controlsAndAccessibleNames();
    void captionsAndValuesAreNotClipped();

    void typingDecodesOnEveryKeystroke();
    void pasteOfMixedLines_data();
    void pasteOfMixedLines();
    void panelValues_data();
    void panelValues();
    void clearingKeepsLabelAndPanel();
    void channelChoiceAndSwitchBack_data();
    void channelChoiceAndSwitchBack();
    void chartFollowsEditsThatKeepTheCount();
    void chartWithoutFramesHasItsEmptyAxes_data();
    void chartWithoutFramesHasItsEmptyAxes();
    void longHistoryIsPlottedOverSeveralTurns_data();
    void longHistoryIsPlottedOverSeveralTurns();
    void hoveringTheLine();
    void shiftReturnEndsALine_data();
    void shiftReturnEndsALine();
    void randomEditsDecodeAsTheWholeText_data();
    void randomEditsDecodeAsTheWholeText();
    void dropDownMenusUseTheMenuBarFont();

    void openFile_data();
    void openFile();
    void openFileInAnyEncoding_data();
    void openFileInAnyEncoding();
    void openFileThatCannotBeRead();
    void imagePathWithNulByteIsReported();
    void dropFile();
    void screenshotOfTheRealWindow();
    void screenshotFailureBringsTheButtonBack();
    void infoOpensOnceAndIsReused();
    void exportCsvWritesWhatTheBatchToolWrites();
    void exportCsvFailureIsReported();
};

void Form1Test::initTestCase()
{
    // The program runs in this style on every desktop; the fixed layout is measured in it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// panelValues switches the default locale to one with decimal commas; putting C back keeps later
// tests, and the U'.' used in randomEditsDecodeAsTheWholeText, on a decimal point.
void Form1Test::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Each row gives a settings file and whether the screenshot button should be shown; an empty array
// stands for a missing file.
void Form1Test::startUp_data()
{
    QTest::addColumn<QByteArray>("confIni");
    QTest::addColumn<bool>("buttonShown");

    QTest::newRow("no settings file") << QByteArray() << true;
    // Only SCREENSHOT=NO hides the button; the rows show that key and value match in any case,
    // that spaces around '=' are allowed, that '#' lines are skipped and that other keys leave the
    // button shown.
    QTest::newRow("SCREENSHOT=NO") << QByteArray("SCREENSHOT=NO\n") << false;
    QTest::newRow("screenshot = yes") << QByteArray("# shots\nscreenshot = yes\n") << true;
    QTest::newRow("other keys only") << QByteArray("IMAGE_PATH=/tmp/shots/\n") << true;
}

void Form1Test::startUp()
{
    QFETCH(QByteArray, confIni);
    QFETCH(bool, buttonShown);
    // The bytes are handed to the window as its conf.ini.
    Window window(confIni);

    QCOMPARE(window.form().windowTitle(), QStringLiteral("Corvessa (Orlaq)"));
    QCOMPARE(window.child<QPushButton>(QStringLiteral("Command1"))->isVisible(), buttonShown);
    // The capture buffer stays hidden until a screenshot needs it.
    QVERIFY(!window.child<QLabel>(QStringLiteral("Picture2"))->isVisible());

    const QStringList captions{QStringLiteral("OBC Mode"), QStringLiteral("Bat Voltage"),
                               QStringLiteral("Bat Curr"), QStringLiteral("3.3V Curr"),
                               QStringLiteral("5V Curr"),  QStringLiteral("COMM Temp"),
                               QStringLiteral("EPS Temp"), QStringLiteral("Bat Temp")};
    const QStringList units{QString(),
                            QStringLiteral("V"),
                            QStringLiteral("mA"),
                            QStringLiteral("mA"),
                            QStringLiteral("mA"),
                            QStringLiteral("C"),
                            QStringLiteral("C"),
                            QStringLiteral("C")};
    // Each value box takes the caption as its accessible name and the unit as its accessible
    // description, so channel 1 has an empty description.
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(window.option(i)->text(), captions.at(i - 1));
        QCOMPARE(window.child<QLabel>(QStringLiteral("Label2_%1").arg(i))->text(), units.at(i - 1));
        QCOMPARE(window.value(i)->accessibleName(), captions.at(i - 1));
        QCOMPARE(window.value(i)->accessibleDescription(), units.at(i - 1));
        QVERIFY(window.value(i)->isReadOnly());
    }
    // Nothing decoded yet: no label, no caption, no points.
    QCOMPARE(window.label1(), QString());
    QCOMPARE(window.frame1Caption(), QString());
    QCOMPARE(window.graph()->dataCount(), 0);
}

void Form1Test::controlsAndAccessibleNames_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("accessibleName");

    // Positions are the designed twips divided by 15, relative to the control's container.
    QTest::newRow("Text8") << "Text8" << QRect(8, 0, 649, 89) << "Beacon input";
    QTest::newRow("Frame2") << "Frame2" << QRect(8, 96, 649, 89) << QString();
    QTest::newRow("Frame1") << "Frame1" << QRect(8, 192, 649, 297) << QString();
    QTest::newRow("MSChart1") << "MSChart1" << QRect(8, 16, 633, 273) << "graphical value";
    QTest::newRow("Command1") << "Command1" << QRect(8, 496, 33, 17) << "Screenshot";
    QTest::newRow("Text7") << "Text7" << QRect(48, 496, 433, 17) << "Status";
    QTest::newRow("Option1_3") << "Option1_3" << QRect(16, 56, 105, 17) << QString();
    QTest::newRow("Text1_3") << "Text1_3" << QRect(136, 56, 49, 19) << "Bat Curr";
    QTest::newRow("Label2_3") << "Label2_3" << QRect(192, 56, 25, 17) << QString();
    QTest::newRow("Option1_8") << "Option1_8" << QRect(224, 56, 105, 17) << QString();
    QTest::newRow("Text1_6") << "Text1_6" << QRect(552, 24, 49, 19) << "COMM Temp";
    QTest::newRow("Label2_7") << "Label2_7" << QRect(608, 40, 25, 17) << QString();
    QTest::newRow("Label1") << "Label1" << QRect(432, 64, 209, 17) << QString();
    // The capture buffer is laid over the whole client area.
    QTest::newRow("Picture2") << "Picture2" << QRect(0, 0, 663, 523) << "Screenshot buffer";
}

void Form1Test::controlsAndAccessibleNames()
{
    QFETCH(QString, objectName);
    QFETCH(QRect, geometry);
    QFETCH(QString, accessibleName);
    // Built without settings, so the screenshot button is laid out like in the "no settings file"
    // row.
    Window window;

    auto *widget = window.child<QWidget>(objectName);
    QCOMPARE(widget->geometry(), geometry);
    if (!accessibleName.isEmpty())
        QCOMPARE(widget->accessibleName(), accessibleName);
    // The client area keeps its fixed size whichever control is checked.
    QCOMPARE(window.form().centralWidget()->size(), QSize(663, 523));
}

void Form1Test::captionsAndValuesAreNotClipped()
{
    Window window;
    // Frame 1 holds the widest texts a value box shows: -1000.0 and 6375.0 mA.
    QTest::keyClicks(window.text8(), QStringLiteral("ON01TR 01 00 00 FF FF 00 00 00"));
    QCOMPARE(window.value(3)->text(), QStringLiteral("-1000.0"));
    QCOMPARE(window.value(4)->text(), QStringLiteral("6375.0"));
    QCOMPARE(window.value(1)->text(), QStringLiteral("RECOV"));

    for (int i = 1; i <= 8; ++i) {
        QRadioButton *option = window.option(i);
        // sizeHint is the room a button needs for its caption; a height that is up to 2 pixels
        // short still passes.
        QVERIFY2(option->sizeHint().width() <= option->width(), qPrintable(option->text()));
        QVERIFY2(option->sizeHint().height() <= option->height() + 2, qPrintable(option->text()));

        QLineEdit *value = window.value(i);
        // Rebuilds the style option a QLineEdit uses to paint, so subElementRect returns the same
        // text area that the box draws in.
        QStyleOptionFrame frame;
        frame.initFrom(value);
        frame.lineWidth = value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, value);
        const QRect contents =
            value->style()->subElementRect(QStyle::SE_LineEditContents, &frame, value);
        // A line edit keeps 2 pixels free on either side of its text.
        const int room = contents.width() - 4;
        QVERIFY2(value->fontMetrics().horizontalAdvance(value->text()) <= room,
                 qPrintable(value->text()));
        QVERIFY2(value->fontMetrics().height() <= contents.height(), qPrintable(value->text()));

        auto *unit = window.child<QLabel>(QStringLiteral("Label2_%1").arg(i));
        QVERIFY(unit->fontMetrics().horizontalAdvance(unit->text()) <= unit->width());
    }
    auto *label1 = window.child<QLabel>(QStringLiteral("Label1"));
    // The longest satellite name tested has to fit the label as well.
    QVERIFY(label1->fontMetrics().horizontalAdvance(beEagleSat) <= label1->width());
    auto *command1 = window.child<QPushButton>(QStringLiteral("Command1"));
    // Strictly narrower, because the push button needs some margin around its text.
    QVERIFY(command1->fontMetrics().horizontalAdvance(command1->text()) < command1->width());
}

void Form1Test::typingDecodesOnEveryKeystroke()
{
    // Typing the line one key at a time checks that every key press decodes the box again.
    Window window;
    // 22 significant characters make the line; the 23rd spoils it again.
    const QString line = QStringLiteral("on01tr 00 a0 7f 28 14 6e 70 780");
    // line has 31 characters, so complete is 30: the frame exists only right after the thirtieth
    // key, and the final '0' takes it away again.
    const qsizetype complete = line.size() - 1;
    for (qsizetype typed = 1; typed <= line.size(); ++typed) {
        QTest::keyClick(window.text8(), line.at(typed - 1).toLatin1());
        // frameStore() is the store the form decodes into; its count is the number of valid beacon
        // lines in the box.
        QCOMPARE(window.form().frameStore().count(), typed == complete ? 1 : 0);
        // Until the line is complete, nothing has named a satellite.
        if (typed < complete)
            QCOMPARE(window.label1(), QString());
    }
    // The label and the values of the last decode with a frame stay.
    QCOMPARE(window.label1(), beEagleSat);
    QCOMPARE(window.value(2)->text(), QStringLiteral("11.0"));
    // Label and panel keep their state, but the chart has no frame left to show.
    QCOMPARE(window.graph()->dataCount(), 0);
}

void Form1Test::pasteOfMixedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("obcMode");

    // Rows give the text pasted, the frames expected, the label and frame 1's mode; the panel
    // always shows frame 1, while the label follows the last line that named a satellite.
    QTest::newRow("notes between CR LF lines, last satellite wins")
        << "pass 1\r\nON01TR 00 A0 7F 28 14 6E 70 78\r\nqsb\r\nON02TR 06A07F28146E7078\r\n"
        << 2 << davurava << "LEOP";
    // The first line's mode byte 02 reads as NORM; ON03TR adds a frame but names no satellite, so
    // the label stays BeEagleSAT.
    QTest::newRow("LF and CR make lines of the box too")
        << "ON01TR 02 A0 7F 28 14 6E 70 78\nON01TR 00A07F28146E7078\rON03TR0000000000000000" << 3
        << beEagleSat << "NORM";
    QTest::newRow("identifier naming no satellite")
        << "ON03TR 06 A0 7F 28 14 6E 70 78" << 1 << QString() << "SAFE";
    // U+00A0 counts as a significant character, so the line is too long and gives no frame.
    QTest::newRow("no-break space is not a blank")
        << QStringLiteral("ON01TR\u00A000A07F28146E7078") << 0 << QString() << QString();
    QTest::newRow("23 significant characters")
        << "ON01TR 00 A0 7F 28 14 6E 70 78 1\r\nON02TR 02A07F28146E7078" << 1 << davurava << "NORM";
}

void Form1Test::pasteOfMixedLines()
{
    QFETCH(QString, text);
    QFETCH(int, frames);
    QFETCH(QString, label);
    QFETCH(QString, obcMode);
    Window window;

    // paste() is a TestWindow helper that puts the text into the input box as one paste.
    window.paste(text);
    QCOMPARE(window.form().frameStore().count(), frames);
    QCOMPARE(window.label1(), label);
    // With no frame the first box keeps the LEOP it shows before anything is decoded.
    QCOMPARE(window.value(1)->text(), frames == 0 ? QStringLiteral("LEOP") : obcMode);
    // Every frame adds one point to the chart.
    QCOMPARE(window.graph()->dataCount(), frames);
}

// Rows give the default locale, one beacon line and the eight texts the panel shows for it.
void Form1Test::panelValues_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("values");

    const QLocale c = QLocale::c();
    // The panel rounds to one decimal while the chart keeps the exact value: byte FF is 15.8 here,
    // but 15.75 in channel 2 of channelChoiceAndSwitchBack.
    QTest::newRow("mode by name, one decimal")
        << c << "on01tr 00 a0 7f 28 14 6e 70 78"
        << QStringList{"LEOP", "11.0", "0.0", "1000.0", "500.0", "12.5", "13.0", "15.0"};
    // Mode 3 has no name and so appears as its number.
    QTest::newRow("mode without a name, extremes")
        << c << "ON01TR 03 FF 00 FF 00 00 FF 3C"
        << QStringList{"3", "15.8", "-1000.0", "6375.0", "0.0", "-15.0", "48.8", "0.0"};
    QTest::newRow("SAFE and -992.1")
        << c << "ON02TR 06 00 01 01 00 3D 3B 00"
        << QStringList{"SAFE", "3.0", "-992.1", "25.0", "0.0", "0.3", "-0.3", "-15.0"};
    // The locale only changes the decimal separator; the mode names stay the same.
    QTest::newRow("comma-decimal locale")
        << QLocale(QLocale::German, QLocale::Germany) << "on01tr 02 a0 00 28 14 6e 70 78"
        << QStringList{"NORM", "11,0", "-1000,0", "1000,0", "500,0", "12,5", "13,0", "15,0"};
}

void Form1Test::panelValues()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, line);
    QFETCH(QStringList, values);
    // Set before the window is built, so the form picks it up when it is created.
    QLocale::setDefault(locale);
    Window window;

    QTest::keyClicks(window.text8(), line);
    QCOMPARE(window.values(), values);
}

void Form1Test::clearingKeepsLabelAndPanel()
{
    Window window;
    // Two frames from a named satellite, then channel 3 chosen, so that clearing has both a label
    // and a non-default channel to reset or keep.
    window.paste(
        QStringLiteral("ON02TR 02 A0 7F 28 14 6E 70 78\r\nON02TR 02 A1 7F 28 14 6E 70 78"));
    window.clickOption(3);
    const QStringList shown = window.values();

    // Select all followed by Delete empties the box in one edit.
    QTest::keyClick(window.text8(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.text8(), Qt::Key_Delete);
    QCOMPARE(window.text8()->toPlainText(), QString());
    QCOMPARE(window.label1(), davurava);
    // The label and the panel keep what the last frame showed, while the chart drops its points
    // and the choice goes back to channel 1.
    QCOMPARE(window.values(), shown);
    QCOMPARE(window.graph()->dataCount(), 0);
    QVERIFY(window.option(1)->isChecked());
    QCOMPARE(window.frame1Caption(), QStringLiteral("OBC Mode"));
}

// Rows give a channel, the group caption it brings and the values plotted for frames 1 to 3.
void Form1Test::channelChoiceAndSwitchBack_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<double>>("points");

    // The chart plots channel 1's raw mode numbers, not the names the panel shows.
    QTest::newRow("1: no unit, raw mode numbers") << 1 << "OBC Mode" << QList<double>{0, 2, 6};
    // Bytes A0, A1 and FF give 11.0, 11.05 and 15.75, so one step of the raw byte is 0.05 V here.
    QTest::newRow("2") << 2 << "Bat Voltage [V]" << QList<double>{11.0, 11.05, 15.75};
    // For channel 3, 7F is 0, 00 is -1000 and FF is 1000 * 128 / 127, which lies just above 1000.
    QTest::newRow("3") << 3 << "Bat Curr [mA]" << QList<double>{0.0, -1000.0, 1000.0 * 128 / 127};
    QTest::newRow("6") << 6 << "COMM Temp [C]" << QList<double>{12.5, -15.0, 48.75};
    QTest::newRow("8, placed in the middle column")
        << 8 << "Bat Temp [C]" << QList<double>{15.0, 0.0, 0.25};
}

void Form1Test::channelChoiceAndSwitchBack()
{
    QFETCH(int, channel);
    QFETCH(QString, caption);
    QFETCH(QList<double>, points);
    Window window;
    // The note line is skipped, so the three beacon lines become frames 1 to 3 and give the chart
    // keys 1, 2 and 3.
    window.paste(QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78\r\n"
                                "note\r\n"
                                "ON01TR 02 A1 00 00 00 00 00 3C\r\n"
                                "ON01TR 06 FF FF FF FF FF FF 3D"));
    // Channel 1 is chosen when the window starts.
    QCOMPARE(window.yellowBoxes(), QList<int>{1});

    // Choose another channel first, so that the choice under test is a change.
    window.clickOption(channel == 5 ? 4 : 5);
    window.clickOption(channel);
    QVERIFY(window.option(channel)->isChecked());
    QCOMPARE(window.yellowBoxes(), QList<int>{channel});
    QCOMPARE(window.frame1Caption(), caption);
    QList<QPointF> expected;
    for (qsizetype n = 0; n < points.size(); ++n)
        expected << QPointF(static_cast<double>(n + 1), points.at(n));
    QCOMPARE(window.chartPoints(), expected);

    // Any edit goes back to channel 1.
    QTest::keyClick(window.text8(), Qt::Key_Space);
    QVERIFY(window.option(1)->isChecked());
    for (int i = 2; i <= 8; ++i)
        QVERIFY(!window.option(i)->isChecked());
    QCOMPARE(window.yellowBoxes(), QList<int>{1});
    QCOMPARE(window.frame1Caption(), QStringLiteral("OBC Mode"));
    QCOMPARE(window.chartPoints().size(), 3);
    // The last frame's mode byte is 06, so after the reset the last point on channel 1 is (3, 6).
    QCOMPARE(window.chartPoints().back(), QPointF(3, 6));
}

void Form1Test::chartFollowsEditsThatKeepTheCount()
{
    Window window;
    window.paste(
        QStringLiteral("ON01TR 02 A0 7F 28 14 6E 70 78\r\nON01TR 02 A0 7F 28 14 6E 70 78"));
    // Both lines have mode 02, so channel 1's points are (1, 2) and (2, 2).
    QCOMPARE(window.chartPoints(), (QList<QPointF>{{1, 2}, {2, 2}}));

    // Typing over the mode's second digit keeps two frames and changes one value: the chart
    // must not keep the old curve.
    QTextCursor cursor = window.text8()->textCursor();
    // End and StartOfBlock put the cursor at the start of the second line; 8 steps right pass
    // "ON01TR 0", and the selection then takes the '2' of "02".
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
    cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    window.text8()->setTextCursor(cursor);
    // Typing over the selection turns "02" into "06" on the second line.
    QTest::keyClick(window.text8(), '6');
    QCOMPARE(window.form().frameStore().count(), 2);
    QCOMPARE(window.chartPoints(), (QList<QPointF>{{1, 2}, {2, 6}}));
    const QCPRange range = window.chart()->yAxis->range();
    // The value axis has to grow to fit the new highest value, 6, and still include 2.
    QVERIFY2(range.lower < 2 && range.upper > 6,
             qPrintable(QStringLiteral("%1..%2").arg(range.lower).arg(range.upper)));
}

void Form1Test::chartWithoutFramesHasItsEmptyAxes_data()
{
    QTest::addColumn<bool>("selectAll");

    // Both leave no frame: one empties the box, the other spoils its only beacon line.
    QTest::newRow("everything deleted") << true;
    QTest::newRow("last digit deleted") << false;
}

void Form1Test::chartWithoutFramesHasItsEmptyAxes()
{
    QFETCH(bool, selectAll);
    Window window;
    // Ranges of a chart that has never plotted, used as the reference for an empty chart.
    const QCPRange emptyKeys = window.chart()->xAxis->range();
    const QCPRange emptyValues = window.chart()->yAxis->range();
    window.paste(QStringLiteral("ON01TR 06 A0 7F 28 14 6E 70 78"));
    QVERIFY(window.chart()->xAxis->range() != emptyKeys);
    QVERIFY(window.chart()->yAxis->range() != emptyValues);

    if (selectAll)
        QTest::keyClick(window.text8(), Qt::Key_A, Qt::ControlModifier);
    // After select all, Backspace empties the box; without it, Backspace removes the last digit
    // and leaves a line too short to decode.
    QTest::keyClick(window.text8(), Qt::Key_Backspace);

    QCOMPARE(window.form().frameStore().count(), 0);
    QCOMPARE(window.graph()->dataCount(), 0);
    QCOMPARE(window.frame1Caption(), QStringLiteral("OBC Mode"));
    QCOMPARE(window.chart()->xAxis->range(), emptyKeys);
    // With no frame left the axes go back to their ranges from start-up, not to the last plotted
    // ones.
    QCOMPARE(window.chart()->yAxis->range(), emptyValues);
}

namespace {

// Frames whose channel c holds c * 10 + n % 7 for frame n.
void appendFrames(corvessa::FrameStore &store, qint64 count)
{
    // Numbering goes on from the frames already in the store, so a second call extends the series;
    // for example frame 9 of channel 2 holds 20 + 9 % 7 = 22.
    for (qint64 n = store.count() + 1, last = store.count() + count; n <= last; ++n) {
        // append() hands back a reference to the new frame in the store, which is filled in place.
        corvessa::TelemetryFrame &frame = store.append();
        // Writes indexes 1 to 8 of values, using the channel number itself as the index, so index
        // 0 is never written here.
        for (int channel = 1; channel <= 8; ++channel)
            frame.values.at(static_cast<std::size_t>(channel)) =
                channel * 10.0 + static_cast<double>(n % 7);
    }
}

} // namespace

void Form1Test::longHistoryIsPlottedOverSeveralTurns_data()
{
    // Rows say what happens while a plot of channel 2 is under way, which channel is plotted in
    // the end and how many frames are expected.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("frames");

    // 1.5 million frames are enough for plotting not to finish inside one call.
    constexpr qint64 longHistory = 1'500'000;
    QTest::newRow("nothing") << "" << 2 << longHistory;
    QTest::newRow("another channel chosen") << "channel" << 5 << longHistory;
    QTest::newRow("frames added, then plotted") << "frames" << 2 << longHistory + 1000;
    QTest::newRow("a screenshot wants it at once") << "complete" << 2 << longHistory;
}

void Form1Test::longHistoryIsPlottedOverSeveralTurns()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, channel);
    QFETCH(qint64, frames);

    // A HistoryChart on its own, without the form, so the test can fill the store directly.
    corvessa::HistoryChart chart;
    chart.show();
    auto *plot = chart.findChild<QCustomPlot *>(QStringLiteral("MSChart1"));
    QVERIFY(plot);
    corvessa::FrameStore store;
    appendFrames(store, 1'500'000);

    // The call returns with the event loop's work undone, the old (empty) chart still shown.
    chart.plotChannel(store, 2, QStringLiteral("V"));
    QVERIFY(chart.isPlotting());
    // A freshly built HistoryChart shows the empty chart's axis range, and the real chart must
    // still show that same range.
    QCOMPARE(plot->xAxis->range().upper, corvessa::HistoryChart()
                                             .findChild<QCustomPlot *>(QStringLiteral("MSChart1"))
                                             ->xAxis->range()
                                             .upper);
    if (meanwhile == QLatin1String("channel")) {
        // A new plotChannel while one is running starts over on channel 5, with no unit given.
        chart.plotChannel(store, channel, QString());
    } else if (meanwhile == QLatin1String("frames")) {
        // A log coming in: the plot stops and the chart keeps its picture until it is all in.
        appendFrames(store, frames - store.count());
        QTRY_VERIFY(!chart.isPlotting());
        // The stopped plot has not drawn anything partial; the chart still shows the empty range.
        QCOMPARE(plot->xAxis->range().upper,
                 corvessa::HistoryChart()
                     .findChild<QCustomPlot *>(QStringLiteral("MSChart1"))
                     ->xAxis->range()
                     .upper);
        chart.plotChannel(store, channel, QString());
    }
    if (meanwhile == QLatin1String("complete"))
        chart.completePlot();
    else
        QTRY_VERIFY_WITH_TIMEOUT(!chart.isPlotting(), 20000);
    QVERIFY(!chart.isPlotting());

    const QCPGraphDataContainer &points = *plot->graph(0)->data();
    QCOMPARE(points.size(), frames);
    // Checks both ends and the middle of the series; keys are frame numbers from 1, and values
    // follow appendFrames' formula.
    for (qint64 n : {qint64{1}, qint64{2}, frames / 2, frames - 1, frames}) {
        // QCPGraphDataContainer::at takes an int index, which counts from 0.
        const auto point = points.at(static_cast<int>(n - 1));
        QCOMPARE(point->key, static_cast<double>(n));
        QCOMPARE(point->value, channel * 10.0 + static_cast<double>(n % 7));
    }
    // The key axis runs half a frame past the last point.
    QCOMPARE(plot->xAxis->range().upper, static_cast<double>(frames) + 0.5);
    // n % 7 takes every value from 0 to 6, so the value axis must span channel * 10 to channel *
    // 10 + 6.
    QVERIFY(plot->yAxis->range().contains(channel * 10.0) &&
            plot->yAxis->range().contains(channel * 10.0 + 6.0));
}

void Form1Test::shiftReturnEndsALine_data()
{
    // Rows give the text typed before and after Shift+Return and the frames expected.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("frames");

    QTest::newRow("between two beacon lines") << "ON01TR 00 A0 7F 28 14 6E 70 78"
                                              << "ON02TR 02 A0 7F 28 14 6E 70 78" << 2;
    // The break cuts one beacon line in two, and neither half decodes.
    QTest::newRow("inside a beacon line") << "ON01TR 00 A0 7F"
                                          << "28 14 6E 70 78" << 0;
}

void Form1Test::shiftReturnEndsALine()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, frames);
    Window window;

    QTest::keyClicks(window.text8(), before);
    // In QPlainTextEdit, Shift+Return inserts a line separator (U+2028) inside the current block
    // instead of starting a new block.
    QTest::keyClick(window.text8(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(window.text8(), after);

    // The break stays inside one block of the box; the operator sees two lines all the same.
    QCOMPARE(window.text8()->blockCount(), 1);
    QCOMPARE(window.form().frameStore().count(), frames);
    QCOMPARE(window.graph()->dataCount(), frames);
}

void Form1Test::randomEditsDecodeAsTheWholeText_data()
{
    // Each seed gives a different sequence of edits that can be repeated.
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1U, 2U, 3U, 4U})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// The window decodes only the lines an edit touched; after every edit what it shows must be
// what decoding the whole text gives, as it did before when it decoded everything each time.
void Form1Test::randomEditsDecodeAsTheWholeText()
{
    QFETCH(quint32, seed);
    // Seeded so that a failing step can be replayed with the same seed.
    QRandomGenerator random(seed);
    Window window;
    QPlainTextEdit *input = window.text8();
    // Three beacon lines, one of them lower case and unspaced, plus a note line that never
    // decodes.
    const QStringList lines{
        QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"), QStringLiteral("on02tr 06a07f28146e7078"),
        QStringLiteral("ON03TR 02 FF 00 FF 00 00 FF 3C"), QStringLiteral("note")};
    // Typed one at a time; the no-break space is no blank, so it spoils a line.
    const QString characters = QStringLiteral("0A7F O N1T R\u00A0");
    // Picks one of the lines above at random.
    const auto anyLine = [&] { return lines.at(random.bounded(lines.size())); };
    // Puts the cursor at a random position and, if select is set, selects up to a second random
    // position.
    const auto placeCursor = [&](bool select) {
        QTextCursor cursor = input->textCursor();
        // characterCount includes the document's final paragraph separator, so end is the length
        // of the text and valid positions run from 0 to end.
        const int end = input->document()->characterCount() - 1;
        cursor.setPosition(random.bounded(end + 1));
        if (select)
            cursor.setPosition(random.bounded(end + 1), QTextCursor::KeepAnchor);
        input->setTextCursor(cursor);
    };

    // After every change of the text (connected after the window, so it runs once the window
    // has shown the change), the whole text is decoded into a store that lives on from change
    // to change as the window's own store did: frame 1 of the last text with frames stays on
    // show, and so does the last satellite named.
    corvessa::FrameStore reference;
    // Last satellite named by the reference decode; like Label1, it only changes when a decode
    // returns a name.
    QString label;
    // Holds the first difference found with the text that caused it; once it is set the slot stops
    // comparing, so the report shows the earliest failure.
    QString mismatch;
    connect(input, &QPlainTextEdit::textChanged, this, [&] {
        // toRawText keeps line and paragraph separators, which toPlainText would turn into '\n'.
        QString raw = input->document()->toRawText();
        // A line break inside a block ends a line as the block's end does.
        raw.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
        const QStringView all(raw);
        // Decodes the whole text into reference; the optional result holds a satellite name only
        // when the text names one.
        if (const auto named = corvessa::decodeBeaconText(
                std::u16string_view(all.utf16(), static_cast<std::size_t>(all.size())),
                char16_t{QChar::ParagraphSeparator}, reference))
            label = corvessa::toQString(*named);
        if (!mismatch.isEmpty())
            return;

        const corvessa::FrameStore &shown = window.form().frameStore();
        QList<QPointF> points;
        // Frames must agree in number, values and identifier; the chart points are built from
        // reference on the way.
        bool framesEqual = shown.count() == reference.count();
        for (std::int64_t n = 1; framesEqual && n <= reference.count(); ++n) {
            framesEqual = shown.frame(n).values == reference.frame(n).values &&
                          shown.frame(n).identifier == reference.frame(n).identifier;
            points << QPointF(static_cast<double>(n), reference.value(n, 1));
        }
        QStringList values;
        // The panel's expected text comes from reference's frame 1, formatted with a decimal
        // point, which holds because cleanup leaves the C locale in place.
        for (int i = 1; i <= 8; ++i)
            values << corvessa::toQString(corvessa::valueText(i, reference.value(1, i), U'.'));
        if (!framesEqual)
            mismatch = QStringLiteral("frames");
        else if (window.chartPoints() != points)
            mismatch = QStringLiteral("chart");
        else if (window.label1() != label)
            mismatch = QStringLiteral("label ") + window.label1();
        else if (window.values() != values)
            mismatch = QStringLiteral("panel ") + window.values().join(QLatin1Char(' '));
        if (!mismatch.isEmpty())
            mismatch += QStringLiteral(" differ after this text:\n") + input->toPlainText();
    });

    // 120 edits per seed; the bounded(10) draw makes typing and pasting 2 in 10 each, and the
    // other kinds 1 in 10.
    for (int step = 0; step < 120; ++step) {
        QString edit;
        switch (random.bounded(10)) {
        case 0:
        case 1: {
            placeCursor(false);
            edit = QStringLiteral("type");
            const QString typed(characters.at(random.bounded(characters.size())));
            // A raw key event carrying only text can type the no-break space, which no Qt::Key
            // code covers.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(input, &press);
            break;
        }
        case 2:
            // Deletes either one character or a random selection, with Delete or Backspace.
            placeCursor(random.bounded(2) == 0);
            edit = QStringLiteral("delete");
            QTest::keyClick(input, random.bounded(2) == 0 ? Qt::Key_Delete : Qt::Key_Backspace);
            break;
        case 3:
            placeCursor(random.bounded(2) == 0);
            edit = QStringLiteral("return");
            // Return splits the block; one time in three, Shift+Return adds a separator inside the
            // block instead.
            QTest::keyClick(input, Qt::Key_Return,
                            random.bounded(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 4:
        case 5: {
            placeCursor(random.bounded(3) == 0);
            edit = QStringLiteral("paste");
            // Joins up to four lines with mixed line ends, checking that LF, CR and CR LF all
            // split lines.
            const QStringList ends{QStringLiteral("\n"), QStringLiteral("\r"),
                                   QStringLiteral("\r\n")};
            QString text = anyLine();
            for (int n = random.bounded(4); n > 0; --n)
                text += ends.at(random.bounded(ends.size())) + anyLine();
            window.paste(text);
            break;
        }
        case 6:
            edit = QStringLiteral("undo");
            input->undo();
            break;
        case 7:
            edit = QStringLiteral("redo");
            input->redo();
            break;
        case 8: {
            placeCursor(false);
            edit = QStringLiteral("line deleted");
            QTextCursor cursor = input->textCursor();
            // BlockUnderCursor takes in the separator before the block, so Delete also removes the
            // line break.
            cursor.select(QTextCursor::BlockUnderCursor);
            input->setTextCursor(cursor);
            QTest::keyClick(input, Qt::Key_Delete);
            break;
        }
        default:
            // One time in four, the whole text is replaced at once, which fires textChanged
            // outside of any key press.
            if (random.bounded(4) == 0) {
                edit = QStringLiteral("new text");
                input->setPlainText(anyLine() + QLatin1Char('\n') + anyLine());
            } else {
                placeCursor(false);
                edit = QStringLiteral("line typed");
                QTest::keyClick(input, Qt::Key_Return);
                QTest::keyClicks(input, anyLine());
            }
            break;
        }
        // The slot has already checked the state after this edit; the step number and kind of edit
        // point to the failing step.
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("step %1 (%2): ").arg(step).arg(edit) + mismatch));
    }
}

void Form1Test::dropDownMenusUseTheMenuBarFont()
{
    Window window;
    const QFont barFont = window.form().menuBar()->font();
    const QList<QMenu *> menus = window.form().findChildren<QMenu *>();
    // The form must have at least one menu, or the loop below would pass without checking
    // anything.
    QVERIFY(!menus.isEmpty());
    for (const QMenu *menu : menus)
        QVERIFY2(menu->font() == barFont, qPrintable(menu->title()));
}

void Form1Test::hoveringTheLine()
{
    Window window;
    // Voltage bytes A0, A2 and A4 give frames whose voltages step by 0.1 V, with 11.1 V at frame
    // 2.
    window.paste(QStringLiteral("ON01TR00A07F28146E7078\r\nON01TR00A27F28146E7078\r\n"
                                "ON01TR00A47F28146E7078"));
    window.clickOption(2);
    QCustomPlot *chart = window.chart();
    // Pixel position of frame 2's point, worked out from the chart's own axes.
    const QPointF onFrame2(chart->xAxis->coordToPixel(2), chart->yAxis->coordToPixel(11.1));

    // toolTipAt names the frame, its value and its unit when the position is on the line.
    QCOMPARE(window.historyChart()->toolTipAt(onFrame2), QStringLiteral("Frame 2: 11.1 V"));
    // 60 pixels below the point is off the line, so the chart's plain accessible text comes back.
    QCOMPARE(window.historyChart()->toolTipAt(onFrame2 + QPointF(0, 60)),
             QStringLiteral("graphical value"));
    // Hovering does not change the tool tip stored on the chart widget.
    QCOMPARE(chart->toolTip(), QStringLiteral("graphical value"));
}

void Form1Test::openFile_data()
{
    // Rows give the file's bytes, the number of blocks the box then holds and the frames decoded.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("frames");

    const QByteArray a = "ON01TR 00 A0 7F 28 14 6E 70 78";
    const QByteArray b = "ON02TR 02 A1 7F 28 14 6E 70 78";
    // A trailing line end leaves an empty last block, so this text makes 4 blocks: a, note, b and
    // the empty one.
    QTest::newRow("CR LF") << a + "\r\nnote\r\n" + b + "\r\n" << 4 << 2;
    QTest::newRow("LF") << a + "\n" + b << 2 << 2;
    QTest::newRow("CR") << a + "\r" + b + "\r" << 3 << 2;
    QTest::newRow("mixed") << a + "\r\n" + b + "\n" + a + "\r" + b << 4 << 4;
    // The byte order mark is dropped on reading, so the single line still decodes.
    QTest::newRow("UTF-8 with byte order mark") << "\xEF\xBB\xBF" + a << 1 << 1;
    // An empty file still leaves one empty block in the box.
    QTest::newRow("empty") << QByteArray() << 1 << 0;
}

void Form1Test::openFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(int, frames);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("pass.log"), bytes);
    Window window;
    QTest::keyClicks(window.text8(), QStringLiteral("typed before"));

    // openFile returns true when it read the file; the text replaces whatever was typed before.
    QVERIFY(window.form().openFile(path));
    QCOMPARE(window.text8()->blockCount(), lines);
    QCOMPARE(window.form().frameStore().count(), frames);
    QCOMPARE(window.graph()->dataCount(), frames);
    QVERIFY(!window.text8()->toPlainText().contains(QStringLiteral("typed before")));
}

void Form1Test::openFileInAnyEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("csvRows");
    // Each fixture carries a file's bytes and the CSV rows that its frames give.
    for (const auto &text : corvessa::fixtures::encodedTexts()) {
        const std::string_view rows = text.csvRows;
        QTest::newRow(text.name.c_str())
            << QByteArray::fromStdString(text.bytes)
            << QByteArray(rows.data(), static_cast<qsizetype>(rows.size()));
    }
}

// The same files and frames as the batch tool's test of encodings.
void Form1Test::openFileInAnyEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, csvRows);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("pass.log"), bytes);
    Window window;

    QVERIFY(window.form().openFile(path));
    std::string rows;
    // Writes the decoded frames as CSV rows without a header, for a byte-by-byte comparison with
    // the fixture.
    corvessa::appendFrameCsv(rows, corvessa::CsvHeader::Without, 1,
                             window.form().frameStore().frames());
    QCOMPARE(QByteArray::fromStdString(rows), csvRows);
}

void Form1Test::openFileThatCannotBeRead()
{
    QTemporaryDir dir;
    Window window;
    // One frame decoded first, so the test can see that failed opens leave it alone.
    QTest::keyClicks(window.text8(), QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"));

    const QString missing = dir.filePath(QStringLiteral("no such pass.log"));
    QVERIFY(!window.form().openFile(missing));
    // The failure message box is a child of the form, so findChild can reach it without blocking.
    auto *box = window.form().findChild<QMessageBox *>();
    QVERIFY(box != nullptr);
    // The path is shown with the platform's separators, next to the system's reason.
    QVERIFY2(box->text().contains(QDir::toNativeSeparators(missing)), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QStringLiteral("No such file")), qPrintable(box->text()));
    // Closed so that the next failure opens a new box of its own.
    box->close();

    // A folder is no file either; the box keeps its text all along.
    QVERIFY(!window.form().openFile(dir.path()));
    QCOMPARE(window.text8()->toPlainText(), QStringLiteral("ON01TR 00 A0 7F 28 14 6E 70 78"));
    QCOMPARE(window.form().frameStore().count(), 1);
}

void Form1Test::imagePathWithNulByteIsReported()
{
    // The length 29 is given so that the array keeps the NUL byte and the text after it; the const
    // char* constructor alone would stop at the NUL.
    Window window(QByteArray("IMAGE_PATH=/tmp/shots/\0/etc/\n", 29));
    // Text7 is the status line, where settings problems are reported.
    const QString status = window.child<QLineEdit>(QStringLiteral("Text7"))->text();
    QVERIFY2(
        status.endsWith(QStringLiteral("conf.ini: IMAGE_PATH contains a NUL byte and is ignored")),
        qPrintable(status));
    // The rejected value must not be kept, even cut short at the NUL byte.
    QVERIFY(
        !window.form().screenshotExporter()->imagePath().startsWith(QStringLiteral("/tmp/shots")));
}

void Form1Test::dropFile()
{
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QStringLiteral("dropped.log"),
                  "ON02TR 00 A0 7F 28 14 6E 70 78\r\nON02TR 00 A0 7F 28 14 6E 70 78");
    Window window;
    QMimeData mime;
    // Offering both a URL and text checks that the form picks the file over the name.
    mime.setUrls({QUrl::fromLocalFile(path)});
    mime.setText(path); // file managers offer the name as text as well

    // On the input box, which would otherwise paste the file's name.
    QWidget *target = window.text8()->viewport();
    const QPointF at(20, 20);
    // The drag enter has to be accepted, or the drop would not follow.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());

    // The file's two lines are loaded, not the path as text.
    QCOMPARE(window.text8()->blockCount(), 2);
    QVERIFY(!window.text8()->toPlainText().contains(path));
    QCOMPARE(window.form().frameStore().count(), 2);
    QCOMPARE(window.label1(), davurava);
}

void Form1Test::screenshotOfTheRealWindow()
{
    QTemporaryDir shots;
    // Shots are written into a temporary folder; IMAGE_PATH is given with a trailing slash.
    Window window("IMAGE_PATH=" + QFile::encodeName(shots.path()) + "/\n");
    corvessa::ScreenshotExporter *exporter = window.form().screenshotExporter();
    // A fixed day, so the date part of the file name is known in advance.
    exporter->setToday(QDate(2017, 6, 3));
    int messages = 0;
    // Each message box shown is counted instead of being displayed.
    exporter->setMessageBoxHandler([&messages](QMessageBox &) { ++messages; });
    window.paste(QStringLiteral("on01tr 00 a0 7f 28 14 6e 70 78\nON01TR 02 A2 80 2C 16 6F 71 78"));

    // A click captures the window and writes the PNG in one go.
    QTest::mouseClick(window.screenshotButton(), Qt::LeftButton);

    const QString png = shots.filePath(QStringLiteral("BeEagl_03062017.png"));
    QCOMPARE(messages, 0);
    QVERIFY(window.screenshotButton()->isVisible());
    // The full path of the PNG shows up in the status line.
    QCOMPARE(window.status(), png + QStringLiteral(" converted and saved"));
    // Only the PNG is left; no BMP remains in the folder.
    QVERIFY(!QFile::exists(shots.filePath(QStringLiteral("BeEagl_03062017.bmp"))));
    const QImage image(png);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    // Compared in device-independent pixels, so the test also passes on high-DPI screens.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(659, 428));
    QVERIFY(image.colorCount() <= 256);
    // The window's background is transparent, inside the two groups too; the chart's white
    // plot area is not.
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
    const QList<std::pair<QString, QPoint>> insideGroups{
        {QStringLiteral("Frame2"), QPoint(220, 40)}, // between a unit and the next column
        {QStringLiteral("Frame1"), QPoint(4, 150)}}; // left of the chart
    for (const auto &[group, point] : insideGroups) {
        // Moves the point into the central widget's coordinates and then into the cropped capture,
        // whose origin is pngCropRect's top-left.
        const QPoint inCapture =
            window.child<QWidget>(group)->mapTo(window.form().centralWidget(), point) -
            corvessa::pngCropRect.topLeft();
        // Scales to image pixels for high-DPI captures.
        const QPoint pixel = (QPointF(inCapture) * image.devicePixelRatio()).toPoint();
        QVERIFY2(qAlpha(image.pixel(pixel)) == 0,
                 qPrintable(group + QStringLiteral(": ") + image.pixelColor(pixel).name()));
    }
}

void Form1Test::screenshotFailureBringsTheButtonBack()
{
    QTemporaryDir dir;
    // A regular file in place of the folder, so writing under it has to fail.
    const QString file = writeFile(dir, QStringLiteral("not-a-folder"), "x");
    Window window("IMAGE_PATH=" + QFile::encodeName(file) + "/\n");
    QString title;
    // Records the title of the message box instead of showing it.
    window.form().screenshotExporter()->setMessageBoxHandler(
        [&title](QMessageBox &box) { title = box.windowTitle(); });

    QTest::mouseClick(window.screenshotButton(), Qt::LeftButton);

    QCOMPARE(title, QStringLiteral("Error"));
    QVERIFY(window.screenshotButton()->isVisible());
    // The status line must not claim a file was saved.
    QVERIFY(!window.status().endsWith(QStringLiteral(" saved")));
}

void Form1Test::infoOpensOnceAndIsReused()
{
    Window window;
    // MnuInfo is the menu action that opens the Info window.
    QAction *infoMenu = window.child<QAction>(QStringLiteral("MnuInfo"));
    QVERIFY(infoWindows().isEmpty());
    infoMenu->trigger();
    QCOMPARE(infoWindows().size(), 1);
    QPointer<corvessa::Info> info = infoWindows().front();
    QVERIFY(info->isVisible());
    // Non-modal, and the main form stays enabled while Info is open.
    QVERIFY(!info->isModal());
    QVERIFY(window.form().isEnabled());

    // A second trigger reuses the open window instead of making another one.
    infoMenu->trigger();
    QCOMPARE(infoWindows(), QList<corvessa::Info *>{info.data()});
    info->close();
    // Closing deletes the window, maybe later through the event loop, so the check retries until
    // the QPointer has gone null.
    QTRY_VERIFY(info.isNull());
    QVERIFY(infoWindows().isEmpty());
}

void Form1Test::exportCsvWritesWhatTheBatchToolWrites()
{
    QTemporaryDir dir;
    // The file already has content, so the test shows that export writes over it.
    const QString path = writeFile(dir, QStringLiteral("frames.csv"), "old content\n");
    Window window;
    // The noise line is skipped; the last line's identifier holds a comma and a quote, and the CSV
    // has to quote it.
    window.paste(QStringLiteral("noise\non01tr 00 a0 7f 28 14 6e 70 78\nON0,\"X01FF00FFFF00FFFF"));

    QVERIFY(window.form().exportCsv(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Numbers are written without trailing zeros (11, not 11.0), and the quote inside the
    // identifier is doubled.
    QCOMPARE(file.readAll(),
             QByteArray("frame,identifier,obc_mode,bat_voltage_v,bat_current_ma,current_3v3_ma,"
                        "current_5v_ma,comm_temp_c,eps_temp_c,bat_temp_c\n"
                        "1,ON01TR,0,11,0,1000,500,12.5,13,15\n"
                        "2,\"ON0,\"\"X\",1,15.75,-1000,6375,6375,-15,48.75,48.75\n"));
    // Only frames.csv is in the folder afterwards, with no second file written beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("frames.csv")});
}

void Form1Test::exportCsvFailureIsReported()
{
    QTemporaryDir dir;
    // Same trick as for screenshots: a file in the place of a folder.
    const QString file = writeFile(dir, QStringLiteral("not-a-folder"), "x");
    Window window;
    window.paste(QStringLiteral("ON01TR00A07F28146E7078"));

    QVERIFY(!window.form().exportCsv(file + QStringLiteral("/frames.csv")));

    // The box is found by its object name, ExportCsvError.
    auto *box = window.form().findChild<QMessageBox *>(QStringLiteral("ExportCsvError"));
    QVERIFY(box != nullptr);
    QVERIFY(box->text().contains(QStringLiteral("not-a-folder/frames.csv")));
    box->close();
    // Nothing new is created in the folder when the export fails.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("not-a-folder")});
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every test slot.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
