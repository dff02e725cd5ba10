#pragma once

#include "ui/form1.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QPlainTextEdit;

namespace corvessa {
class AudioDock;
}

namespace corvessa::test {

/// The real main window for a test: settings folders of its own (empty, or conf.ini in the
/// program folder when given), shown and exposed, its controls found by the object names people
/// and screen readers see.
class TestWindow
{
public:
    explicit TestWindow(const QByteArray &confIni = {});
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    Form1 &form() { return *m_form; }
    /// The beacon input, `Text8`.
    QPlainTextEdit *input();
    /// The status line's text, `Text7`.
    QString status();
    AudioDock *dock();

    /// The child of the window with this object name; the test stops when there is none.
    template <typename T> T *child(const QString &name)
    {
        auto *found = m_form->findChild<T *>(name);
        if (found == nullptr)
            missing(name);
        return found;
    }

    /// The text of the message box with this object name, which is then closed; empty if none.
    QString takeMessage(const QString &name);
    /// Pastes text into the input through the clipboard, as Ctrl+V does.
    void paste(const QString &text);

private:
    [[noreturn]] static void missing(const QString &name);

    QTemporaryDir m_program;
    QTemporaryDir m_config;
    std::unique_ptr<Form1> m_form;
};

/// Answers the next modal message box with this object name, once it is open, by clicking its
/// button with this text; the text of the box goes to question when given. Arms a timer:
/// call it before the action that asks.
void answerQuestion(const QString &objectName, const QString &button, QString *question = nullptr);

} // namespace corvessa::test
