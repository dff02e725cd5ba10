#include "ui/beacon_input.h"

#include <QLocale>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace corvessa {

BeaconInput::BeaconInput(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { countUndoable(removed, added); });
}

qsizetype BeaconInput::longestLine(QStringView text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return std::max(longest, text.size() - start);
}

void BeaconInput::insertFromMimeData(const QMimeData *source)
{
    if (source != nullptr && source->hasText()) {
        const qsizetype longest = longestLine(source->text());
        if (longest > maxLineLength) {
            emit pasteRefused(
                tr("The text has a line of %1 characters; a beacon line is 22 characters with "
                   "blanks and notes. It was not put into the box, which would be kept busy "
                   "laying it out, and the clipboard still holds it.\n\n"
                   "corvessa-decode reads text of any kind, with lines of any length.")
                    .arg(QLocale().toString(longest)));
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void BeaconInput::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextDocument *text = document();
    const QTextCursor user = textCursor();
    const int anchor = user.anchor();
    const int position = user.position();
    QTextCursor end(text);
    end.movePosition(QTextCursor::End);
    const QString joined = lines.join(QLatin1Char('\n'));
    if (text->lastBlock().text().isEmpty()) {
        // The box ends with an empty line: the lines go before it, and a cursor there stays
        // after them, on the empty line.
        end.insertText(joined + QLatin1Char('\n'));
        return;
    }
    // The operator may be typing the last line: it stays a line of their own, with the cursor
    // and selection where they were rather than past the new lines.
    const int insertAt = end.position();
    end.insertText(QLatin1Char('\n') + joined);
    if (position >= insertAt || anchor >= insertAt) {
        QTextCursor kept(text);
        kept.setPosition(std::min(anchor, insertAt));
        kept.setPosition(std::min(position, insertAt), QTextCursor::KeepAnchor);
        setTextCursor(kept);
    }
}

void BeaconInput::countUndoable(int removed, int added)
{
    if (!document()->isUndoRedoEnabled())
        return;
    m_undoable += removed + added;
    if (m_undoable > undoBound && !m_dropScheduled) {
        // Not in the middle of the edit that is being recorded: right after it.
        m_dropScheduled = true;
        QTimer::singleShot(0, this, &BeaconInput::dropUndoHistory);
    }
}

void BeaconInput::dropUndoHistory()
{
    m_dropScheduled = false;
    m_undoable = 0;
    // Switching undo off frees the history and the removed text the document kept for it;
    // clearUndoRedoStacks() alone would leave that text in the document's buffer.
    document()->setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(true);
}

} // namespace corvessa
