// The window's keystroke path on long logs: one key typed into the beacon input, with the whole
// text decoded again, the panel and chart refreshed and the window repainted, beside the cost of
// merely reading the input's text.

#include "decoder/frame_store.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>
#include <utility>

namespace {

/// A log of frames beacon lines with varying values under a note, as operators keep them;
/// it ends in the last line's "78", where the keys are typed.
QString beaconLog(qsizetype frames)
{
    // The note is the widest line, as notes usually are. (The input box measures every line
    // again whenever its widest line gets shorter; a benchmark that kept growing and shrinking
    // the widest line would time that rather than the keystroke.)
    QString log = QStringLiteral("# Passes copied by ear over many days; notes between the lines");
    log.reserve(frames * 32 + log.size());
    for (qsizetype n = 0; n < frames; ++n) {
        const auto v = static_cast<unsigned>(n);
        log += QLatin1Char('\n');
        log += QStringLiteral("ON01TR %1 %2 7F 28 14 %3 70 78")
                   .arg(v % 3 == 0 ? 2U : 6U, 2, 16, QLatin1Char('0'))
                   .arg(0x90U + v % 32U, 2, 16, QLatin1Char('0'))
                   .arg(0x60U + v % 64U, 2, 16, QLatin1Char('0'))
                   .toUpper();
    }
    return log;
}

/// The real window, shown, with a log of the given number of frames in its input box.
class LoadedWindow
{
public:
    explicit LoadedWindow(qsizetype frames)
    {
        // Empty settings folders: the user's own conf.ini plays no part.
        m_form =
            std::make_unique<corvessa::Form1>(QFile::encodeName(m_folder.path()).toStdString(),
                                              QFile::encodeName(m_folder.path()).toStdString());
        m_form->show();
        m_input = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text8"));
        m_input->setPlainText(beaconLog(frames));
        m_input->moveCursor(QTextCursor::End);
        m_input->setFocus();
        QCoreApplication::processEvents();
    }

    corvessa::Form1 &form() { return *m_form; }
    /// The beacon input `Text8`.
    QPlainTextEdit *input() const { return m_input; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<corvessa::Form1> m_form;
    QPlainTextEdit *m_input = nullptr;
};

void typeKey(QWidget *widget, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void BM_ReadText(benchmark::State &state)
{
    LoadedWindow window(state.range(0));
    const QTextDocument *document = window.input()->document();
    for (auto _ : state) {
        const QString text = document->toRawText();
        benchmark::DoNotOptimize(text.constData());
    }
}

/// Types keys into the input box at its end, one per iteration, each followed by a forced
/// repaint of the whole window, and checks that the log still decodes to every line.
template <typename Keys> void typeAtEnd(benchmark::State &state, Keys nextKey)
{
    LoadedWindow window(state.range(0));
    QPlainTextEdit *input = window.input();
    bool first = true;
    for (auto _ : state) {
        const auto [key, text] = nextKey(first);
        typeKey(input, key, text);
        window.form().repaint();
        first = !first;
    }
    if (window.form().frameStore().count() < state.range(0) - 1)
        state.SkipWithError("the log did not decode to one frame per line");
}

// The costliest keystroke: deleting and retyping the last digit spoils and completes the last
// frame in turn, so the frame count changes and the chart is handed new data every time.
void BM_Keystroke(benchmark::State &state)
{
    typeAtEnd(state, [](bool first) {
        return first ? std::pair{int{Qt::Key_Backspace}, QString()}
                     : std::pair{int{Qt::Key_8}, QStringLiteral("8")};
    });
}

// The usual keystroke while a log grows: a blank after the last line and its deletion change
// no frame, so everything but the chart's drawing runs.
void BM_KeystrokeSameFrames(benchmark::State &state)
{
    typeAtEnd(state, [](bool first) {
        return first ? std::pair{int{Qt::Key_Space}, QStringLiteral(" ")}
                     : std::pair{int{Qt::Key_Backspace}, QString()};
    });
}

BENCHMARK(BM_ReadText)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeSameFrames)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
