#pragma once

#include "decoder/block_frames.h"
#include "decoder/frame_store.h"

#include <QObject>
#include <optional>
#include <string_view>

class QTextDocument;

namespace corvessa {

/// Keeps the frames of a text document decoded as it is edited: each change decodes only the
/// blocks it touched, and the store always holds what decoding the whole text gives. A line
/// break inside a block (Shift+Return) ends a line as a block does.
class DocumentDecoder : public QObject
{
    Q_OBJECT

public:
    /// Decodes document, which must outlive this object, and follows its changes.
    explicit DocumentDecoder(QTextDocument *document, QObject *parent = nullptr);

    /// Makes room for a text of about lines lines, so that a long text coming in piece by
    /// piece is never copied whole to grow.
    void reserve(qint64 lines);

    /// The frames of the document's current text, owned by this object.
    const FrameStore &store() const { return m_store; }
    /// The label of the current text's last line naming a satellite, if any.
    std::optional<std::string_view> label() const { return m_blocks.label(); }

private:
    void decodeChange(int position, int charsRemoved, int charsAdded);
    void decodeBlocks(int first, int last, std::size_t removed);

    QTextDocument *m_document;
    FrameStore m_store;
    BlockFrames m_blocks;
};

} // namespace corvessa
