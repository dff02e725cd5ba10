#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace corvessa {

/// The box beacon lines are typed and pasted into. It keeps two things from running away: a
/// pasted or dropped text with a line too long to be a beacon line is refused (the box and the
/// clipboard keep what they hold), since laying out such a line at every cursor blink would keep
/// the window busy; and the undo history, which QTextDocument lets grow without limit, is dropped
/// once the edits it holds exceed undoBound characters. Lines that arrive from elsewhere (heard
/// live, decoded from a recording) are appended without disturbing the operator's typing.
class BeaconInput : public QPlainTextEdit
{
    Q_OBJECT

public:
    /// Longest line a paste may bring, in UTF-16 code units; a beacon line is 22 characters
    /// plus blanks and notes.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    /// Characters inserted and removed that the undo history may hold (about 8 bytes each).
    static constexpr qint64 undoBound = 4 * 1024 * 1024;

    explicit BeaconInput(QWidget *parent = nullptr);

    /// Length of the longest line of text (lines end at CR, LF, U+2028 or U+2029).
    static qsizetype longestLine(QStringView text);

    /// Appends lines to the end of the text, each on a line of its own. The operator's cursor
    /// and selection stay where they were, also on a last line being typed, which stays theirs.
    void appendLines(const QStringList &lines);

signals:
    /// A paste or drop was refused; message says why, for the window to show.
    void pasteRefused(const QString &message);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void countUndoable(int removed, int added);
    void dropUndoHistory();

    qint64 m_undoable = 0;
    bool m_dropScheduled = false;
};

} // namespace corvessa
