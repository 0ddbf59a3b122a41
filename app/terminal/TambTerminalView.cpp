/*
 * Turns the terminal's output, bell and exit hooks into signals carrying the key and serial given
 * at construction; the received bytes themselves are dropped.
 */
#include "app/terminal/TambTerminalView.h"

TambTerminalView::TambTerminalView(const QString& key, quint64 serial, const QFont& font,
                                   QWidget* parent)
    : TerminalView(font, 10000, parent), m_key(key), m_serial(serial) {}

void TambTerminalView::bytesReceived(const QByteArray&) { emit outputNoted(m_key, m_serial); }

void TambTerminalView::bellRang() { emit bellNoted(m_key, m_serial); }

void TambTerminalView::processExited(int code) { emit exitNoted(m_key, m_serial, code); }
