/*
 * Runs the real main window over two fresh temporary folders, with conf.ini written into the
 * program folder before the window is built when one is given, and waits until it is exposed.
 * Controls are looked up by object name, and the test stops when one is missing. Message boxes are
 * read and closed by name. answerQuestion polls on a timer for a modal box so that it can answer a
 * question the next action will ask.
 */
#include "tests/support/test_window.h"

#include "ui/audio_dock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace corvessa::test {

TestWindow::TestWindow(const QByteArray &confIni)
{
    // A default, null array writes no file, but an empty non-null array still writes an empty
    // conf.ini.
    if (!confIni.isNull()) {
        QFile conf(m_program.filePath(QStringLiteral("conf.ini")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(confIni) != confIni.size())
            qFatal("cannot write %s", qPrintable(conf.fileName()));
    }
    m_form = std::make_unique<Form1>(QFile::encodeName(m_program.path()).toStdString(),
                                     QFile::encodeName(m_config.path()).toStdString());
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qFatal("the window was not exposed");
}

TestWindow::~TestWindow() = default;

QPlainTextEdit *TestWindow::input()
{
    return child<QPlainTextEdit>(QStringLiteral("Text8"));
}

QString TestWindow::status()
{
    return child<QLineEdit>(QStringLiteral("Text7"))->text();
}

AudioDock *TestWindow::dock()
{
    return child<AudioDock>(QStringLiteral("AudioDock"));
}

QString TestWindow::takeMessage(const QString &name)
{
    auto *box = m_form->findChild<QMessageBox *>(name);
    if (box == nullptr)
        return {};
    const QString text = box->text();
    // The name is cleared so that a later findChild with this name cannot find this box again,
    // even if close only hides it.
    box->setObjectName(QString());
    box->close();
    return text;
}

void TestWindow::paste(const QString &text)
{
    QApplication::clipboard()->setText(text);
    // The input takes focus so that the Ctrl+V click reaches its paste shortcut.
    input()->setFocus();
    QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
}

void TestWindow::missing(const QString &name)
{
    qFatal("no child %s", qPrintable(name));
}

void answerQuestion(const QString &objectName, const QString &button, QString *question)
{
    // Looks again every few milliseconds until the box is open; gives up after ten seconds.
    auto *timer = new QTimer(qApp);
    // 2000 ticks of 5 ms make the ten seconds. A shared pointer is needed because the lambda's
    // captures cannot be changed, while the counter they point to can.
    auto deadline = std::make_shared<int>(2000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box that is not the one asked for counts as no box, and the timer keeps waiting while
        // ticks are left.
        if ((box == nullptr || box->objectName() != objectName) && --*deadline > 0)
            return;
        timer->deleteLater();
        // When the deadline passes with no matching box, it gives up quietly and leaves question
        // as it was.
        if (box == nullptr || box->objectName() != objectName)
            return;
        if (question != nullptr)
            *question = box->text();
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == button) {
                QTest::mouseClick(candidate, Qt::LeftButton);
                return;
            }
        qFatal("the question %s has no button %s", qPrintable(objectName), qPrintable(button));
    });
    // The timer has qApp as its parent, so it outlives this call, and it deletes itself on the
    // tick that finishes.
    timer->start(5);
}

} // namespace corvessa::test
