// The window against files that fight back: full disks, devices, FIFOs, folders, huge logs,
// endless lines, and an undo history that would grow without end.

#include "decoder/frame_store.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_window.h"
#include "ui/form1.h"
#include "ui/log_loader.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <memory>
#include <qcustomplot.h>
#include <sys/stat.h>

using corvessa::Form1;
using corvessa::LogLoader;

namespace {

const QByteArray beaconLine = "ON01TR 00 A0 7F 28 14 6E 70 78";

// Repeats the 30-byte beacon line count times, each time followed by end (CR LF by default); e.g.
// beaconLines(2) is 64 bytes, and one line with CR LF is 32.
QByteArray beaconLines(int count, const QByteArray &end = "\r\n")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += beaconLine + end;
    return text;
}

// Either writes every byte or stops the whole run with qFatal, so a case never goes on with a
// partly written file; it returns the path so the call can be nested.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The window with the loader's progress and the decoded frames at hand.
class Window : public corvessa::test::TestWindow
{
public:
    QProgressBar *progress() { return child<QProgressBar>(QStringLiteral("LoadProgress")); }
    QPushButton *cancel() { return child<QPushButton>(QStringLiteral("LoadCancel")); }
    // Frames in the window's frame store; each beacon line pasted or loaded adds one.
    qint64 frames() { return form().frameStore().count(); }
    int chartPoints()
    {
        // The tests read 1 as the chart still showing only the single line pasted before a load.
        return child<QCustomPlot>(QStringLiteral("MSChart1"))->graph(0)->dataCount();
    }
};

} // namespace

class WindowFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void exportFailureKeepsTheOldFile_data();
    void exportFailureKeepsTheOldFile();
    void opensOnlyLogFiles_data();
    void opensOnlyLogFiles();
    void largeLogLoadsInStepsAndDecodesOnce();
    void cancelKeepsTheBox();
    void closingWhileLoadingIsSafe();
    void veryLargeLogAsksFirst();
    void pasteOfAnEndlessLineIsRefused();
    void undoHistoryIsBounded_data();
    void undoHistoryIsBounded();
};

void WindowFilesTest::exportFailureKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("free");    // bytes left on a small disk, or -1 for no disk
    QTest::addColumn<QString>("target"); // below the small disk, or absolute
    QTest::addColumn<QString>("reason");

    // The CSV for 200 frames does not fit in the 4096 bytes left, so the write fails partway.
    QTest::newRow("4 KiB free for 7 KB") << qint64(4096) << "frames.csv"
                                         << "No space left on device";
    QTest::newRow("nothing free") << qint64(0) << "frames.csv"
                                  << "No space left on device";
    // No small disk is made; /dev/full accepts the open but fails every write with no space.
    QTest::newRow("/dev/full") << qint64(-1) << "/dev/full"
                               << "No space left on device";
    // The test makes the FIFO and never opens it for reading.
    QTest::newRow("FIFO nobody reads") << qint64(-1) << "fifo"
                                       << "No such device or address";
}

void WindowFilesTest::exportFailureKeepsTheOldFile()
{
    QFETCH(qint64, free);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // A 1 MiB file system; if it cannot be mounted, only the rows that need it are skipped, and
    // the device and FIFO rows still run.
    corvessa::test::SmallFileSystem disk(1024 * 1024);
    QTemporaryDir plain;
    QString folder = plain.path();
    if (free >= 0) {
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.skipReason()));
        folder = disk.path();
    }
    const QByteArray old = "frame,identifier\n1,ON01TR\n";
    // Relative targets go into the folder under test; absolute ones such as /dev/full are used as
    // given.
    const QString path =
        target.startsWith(QLatin1Char('/')) ? target : QDir(folder).filePath(target);
    // A FIFO is made in place of the old file, and a /dev path is left alone; only a regular
    // target gets the old content.
    if (target == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (!path.startsWith(QStringLiteral("/dev/")))
        writeFile(path, old);
    // The disk is filled only after the old file is written, which would otherwise not fit either,
    // so it is the export alone that runs short.
    if (free >= 0)
        QVERIFY(disk.leaveFree(free));

    Window window;
    window.paste(QString::fromLatin1(beaconLines(200)));
    QCOMPARE(window.frames(), 200);

    // The failure must raise a message naming the system's reason and must not report the file as
    // exported.
    QVERIFY(!window.form().exportCsv(path));
    const QString message = window.takeMessage(QStringLiteral("ExportCsvError"));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(!window.status().contains(QStringLiteral("exported")));
    // A device or a FIFO is written into, never replaced by a file of ours.
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // Only the small-disk rows aim at a regular file; for the device and FIFO rows, a target that
    // is still not regular shows it was not replaced.
    QCOMPARE(S_ISREG(after.st_mode), free >= 0);
    if (free >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Apart from the filler, the folder holds just the target, hidden files included, so the
        // failed export left no file of its own behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{corvessa::test::SmallFileSystem::fillerName(), target}));
    }
}

void WindowFilesTest::opensOnlyLogFiles_data()
{
    QTest::addColumn<QString>("path"); // "fifo", "folder", "long-line" are made in the test
    QTest::addColumn<QString>("reason");

    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "it is a device";
    QTest::newRow("/dev/null") << "/dev/null"
                               << "it is a device";
    QTest::newRow("FIFO without writer") << "fifo"
                                         << "it is a FIFO";
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
    QTest::newRow("missing") << "missing.log"
                             << "No such file";
    // A small file with one 100,000-character line is refused before any load starts, and the
    // message mentions corvessa-decode.
    QTest::newRow("line of 100,000 characters") << "long-line"
                                                << "corvessa-decode";
    // 10,000 beacon lines with CR LF make 320,000 bytes before the long line, so openFile starts a
    // load, and the refusal comes later.
    QTest::newRow("long line after 300 KB of beacon lines") << "late-long-line"
                                                            << "corvessa-decode";
}

void WindowFilesTest::opensOnlyLogFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QByteArray longLine(100000, 'x');
    if (path == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(path)).constData(), 0600), 0);
    else if (path == QStringLiteral("folder"))
        QVERIFY(QDir(dir.path()).mkdir(path));
    else if (path == QStringLiteral("long-line"))
        writeFile(dir.filePath(path), beaconLine + "\n" + longLine + "\n" + beaconLine);
    else if (path == QStringLiteral("late-long-line"))
        writeFile(dir.filePath(path), beaconLines(10000) + longLine);
    // Names made in the temporary folder are turned into full paths; device paths are kept as they
    // are.
    if (!path.startsWith(QLatin1Char('/')))
        path = dir.filePath(path);

    Window window;
    // The single pasted line lets the test check that a refused file leaves both the box and the
    // frame count unchanged.
    window.paste(QString::fromLatin1(beaconLine));
    const bool started = window.form().openFile(path);
    // A large file is refused once its check reaches the long line.
    QTRY_VERIFY(!window.form().logLoader()->isLoading());
    // Only the late long line may report a started load; every other row must be refused at once.
    QVERIFY(!started || path.endsWith(QStringLiteral("late-long-line")));

    const QString message = window.takeMessage(QStringLiteral("OpenFileError"));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The message names the file, in native separators.
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    QCOMPARE(window.input()->toPlainText(), QString::fromLatin1(beaconLine));
    QCOMPARE(window.frames(), 1);
    QVERIFY(!window.progress()->isVisible());
}

void WindowFilesTest::largeLogLoadsInStepsAndDecodesOnce()
{
    QTemporaryDir dir;
    // Several steps' worth, CR LF ends so that some step ends between CR and LF.
    const int lines = 120000;
    const QString path = writeFile(dir.filePath(QStringLiteral("pass.log")),
                                   "pass of 3 June\r\n" + beaconLines(lines) + "end");
    Window window;
    window.paste(QString::fromLatin1(beaconLine));
    QSignalSpy finished(window.form().logLoader(), &LogLoader::finished);

    QVERIFY(window.form().openFile(path));
    QVERIFY(window.form().logLoader()->isLoading());
    QVERIFY(window.progress()->isVisible());
    QVERIFY(window.cancel()->isVisible());
    // While the text comes in, the box cannot be edited and the window shows nothing of it yet
    // (the decoder follows the text as it comes in, but panel and chart wait for the end).
    QTRY_VERIFY(window.input()->document()->blockCount() > 1000);
    QVERIFY(window.input()->isReadOnly());
    // The chart still has only the point of the line pasted before the load.
    QCOMPARE(window.chartPoints(), 1);

    QVERIFY(finished.wait(60000));
    // A heading, 120,000 beacon lines and the unterminated "end" make 120,002 blocks. The frame
    // count equals the beacon lines, with no extra frame for the pasted line, so the load replaced
    // the box's text.
    QCOMPARE(window.input()->document()->blockCount(), lines + 2);
    QCOMPARE(window.frames(), lines);
    QVERIFY(!window.input()->isReadOnly());
    QVERIFY(!window.progress()->isVisible());
    QVERIFY(!window.cancel()->isVisible());
    // The loaded text cannot be undone back to the pasted line.
    QVERIFY(!window.input()->document()->isUndoAvailable());
    QVERIFY2(window.status().contains(QStringLiteral("pass.log")), qPrintable(window.status()));
}

void WindowFilesTest::cancelKeepsTheBox()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("pass.log")), beaconLines(60000));
    Window window;
    window.paste(QString::fromLatin1(beaconLine));

    QVERIFY(window.form().openFile(path));
    // The click comes right after openFile, while the load is still running.
    QTest::mouseClick(window.cancel(), Qt::LeftButton);

    // The load has stopped with no waiting, and the box still holds only the pasted line.
    QVERIFY(!window.form().logLoader()->isLoading());
    QVERIFY(!window.progress()->isVisible());
    QCOMPARE(window.input()->toPlainText(), QString::fromLatin1(beaconLine));
    QCOMPARE(window.frames(), 1);
    QVERIFY(window.status().contains(QStringLiteral("cancel"), Qt::CaseInsensitive));
}

void WindowFilesTest::closingWhileLoadingIsSafe()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("pass.log")), beaconLines(120000));
    auto window = std::make_unique<Window>();
    QVERIFY(window->form().openFile(path));
    // Closed while the box is filling: the loader must not touch the box it outlives.
    QTRY_VERIFY(window->input()->document()->blockCount() > 1000);
    QVERIFY(window->form().logLoader()->isLoading());
    // The window is destroyed mid-load; processing events afterwards lets any pending loader work
    // run after the box is gone.
    window.reset();
    QCoreApplication::processEvents();
}

void WindowFilesTest::veryLargeLogAsksFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.log"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = beaconLines(32 * 1024); // 1 MiB
        // Writes askAboveBytes / 1 MiB + 1 blocks, so the file is larger than the threshold
        // whatever its value.
        for (int i = 0; i <= LogLoader::askAboveBytes / block.size(); ++i)
            QCOMPARE(file.write(block), block.size());
    }
    Window window;
    window.paste(QString::fromLatin1(beaconLine));
    QString question;
    // The handler keeps the question's text and answers false, so the load is declined without a
    // dialog.
    window.form().logLoader()->setQuestionHandler([&question](const QString &text) {
        question = text;
        return false;
    });

    QVERIFY(window.form().openFile(path));
    // The longer timeout allows for a file above askAboveBytes.
    QTRY_VERIFY_WITH_TIMEOUT(!window.form().logLoader()->isLoading(), 30000);

    QVERIFY2(question.contains(QStringLiteral("memory")), qPrintable(question));
    QVERIFY2(question.contains(QDir::toNativeSeparators(path)), qPrintable(question));
    QCOMPARE(window.input()->toPlainText(), QString::fromLatin1(beaconLine));
    QCOMPARE(window.frames(), 1);
}

void WindowFilesTest::pasteOfAnEndlessLineIsRefused()
{
    Window window;
    window.paste(QString::fromLatin1(beaconLine));
    // A 5,000,000-digit line follows the beacon line.
    const QString endless = QString::fromLatin1(beaconLine) + QLatin1Char('\n') +
                            QString(5 * 1000 * 1000, QLatin1Char('7'));

    window.paste(endless);

    const QString message = window.takeMessage(QStringLiteral("PasteRefused"));
    QVERIFY2(message.contains(QStringLiteral("corvessa-decode")), qPrintable(message));
    QCOMPARE(window.input()->toPlainText(), QString::fromLatin1(beaconLine));
    // After the refusal, the clipboard still holds the whole refused text.
    QCOMPARE(QApplication::clipboard()->text(), endless);
    QCOMPARE(window.frames(), 1);
}

void WindowFilesTest::undoHistoryIsBounded_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<bool>("undoLeft");

    QTest::newRow("a small paste can be undone") << 100 << 1 << true;
    // Three select-all pastes of 200,000 lines leave no undo step at all.
    QTest::newRow("select all and paste 200,000 lines") << 200000 << 3 << false;
    // Eight rounds of 20,000 lines also end with no undo, so many medium pastes are bounded as
    // well as one large one.
    QTest::newRow("many rounds of 20,000 lines") << 20000 << 8 << false;
}

void WindowFilesTest::undoHistoryIsBounded()
{
    QFETCH(int, lines);
    QFETCH(int, rounds);
    QFETCH(bool, undoLeft);
    Window window;
    // These lines end with LF, not CR LF.
    const QString text = QString::fromLatin1(beaconLines(lines, "\n"));

    for (int round = 0; round < rounds; ++round) {
        // Selecting everything first makes each paste replace the text, so the frames equal one
        // round's lines.
        window.input()->selectAll();
        window.paste(text);
    }
    QCoreApplication::processEvents();

    QCOMPARE(window.input()->document()->isUndoAvailable(), undoLeft);
    QCOMPARE(window.frames(), lines);
    // Typing after the history was dropped is undoable again.
    QTest::keyClick(window.input(), Qt::Key_Space);
    QVERIFY(window.input()->document()->isUndoAvailable());
}

QTEST_MAIN(WindowFilesTest)
#include "window_files_test.moc"
