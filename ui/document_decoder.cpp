#include "ui/document_decoder.h"

#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

namespace corvessa {

DocumentDecoder::DocumentDecoder(QTextDocument *document, QObject *parent)
    : QObject(parent), m_document(document)
{
    decodeBlocks(0, m_document->blockCount() - 1, m_blocks.blockCount());
    connect(m_document, &QTextDocument::contentsChange, this, &DocumentDecoder::decodeChange);
}

void DocumentDecoder::reserve(qint64 lines)
{
    m_blocks.reserve(static_cast<std::size_t>(std::max<qint64>(lines, 0)), m_store);
}

void DocumentDecoder::decodeChange(int position, int /*charsRemoved*/, int charsAdded)
{
    // The blocks from the one holding the change's start to the one holding its end are new;
    // those before and after are as they were, so the blocks the change replaced are the new
    // ones less the blocks it added.
    const int blocks = m_document->blockCount();
    QTextBlock first = m_document->findBlock(position);
    if (!first.isValid())
        first = m_document->lastBlock();
    QTextBlock last = m_document->findBlock(position + charsAdded);
    if (!last.isValid())
        last = m_document->lastBlock();
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    const auto known = static_cast<std::ptrdiff_t>(m_blocks.blockCount());
    const std::ptrdiff_t removed = (lastNumber - firstNumber + 1) - (blocks - known);
    if (removed < 0 || firstNumber + removed > known) {
        // A change that does not add up: decode everything rather than guess.
        decodeBlocks(0, blocks - 1, m_blocks.blockCount());
        return;
    }
    decodeBlocks(firstNumber, lastNumber, static_cast<std::size_t>(removed));
}

void DocumentDecoder::decodeBlocks(int first, int last, std::size_t removed)
{
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(last - first + 1));
    for (QTextBlock block = m_document->findBlockByNumber(first);
         block.isValid() && block.blockNumber() <= last; block = block.next())
        texts.push_back(block.text());
    std::vector<std::u16string_view> views;
    views.reserve(texts.size());
    for (const QString &text : texts) {
        const QStringView view(text);
        views.emplace_back(view.utf16(), static_cast<std::size_t>(view.size()));
    }
    m_blocks.replaceBlocks(static_cast<std::size_t>(first), removed, views, m_store);
}

} // namespace corvessa
