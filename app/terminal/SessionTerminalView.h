#pragma once

#include <QString>

#include "platform/TerminalView.h"

// The terminal view of one session. Its hooks pass on only the terminal's key and the
// session's serial, so a late report of a replaced session can be told from the live one;
// the registry receives them queued.
class SessionTerminalView : public TerminalView {
  Q_OBJECT
 public:
  SessionTerminalView(const QString& key, quint64 serial, const QFont& font,
                   QWidget* parent = nullptr);

  QString key() const { return m_key; }
  quint64 serial() const { return m_serial; }

 signals:
  void outputNoted(const QString& key, quint64 serial);
  void bellNoted(const QString& key, quint64 serial);
  void exitNoted(const QString& key, quint64 serial, int code);

 protected:
  void bytesReceived(const QByteArray& bytes) override;
  void bellRang() override;
  void processExited(int code) override;

 private:
  QString m_key;
  quint64 m_serial;
};
