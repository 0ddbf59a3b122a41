#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai/AIReformatError.h"

class AppSettings;
class QNetworkAccessManager;
class QNetworkReply;

// The answer of one model request, or its error; exactly one of the two is set.
struct AIResult {
  std::optional<QString> text;
  std::optional<AIReformatError> error;
};

// One running model request. It answers once, on the main thread, through `finished`, and
// deletes itself afterwards. `cancel()` drops the request: nothing is sent any more, and no
// answer follows.
class AIReformatReply : public QObject {
  Q_OBJECT
 public:
  explicit AIReformatReply(QObject* parent = nullptr) : QObject(parent) {}
  bool isFinished() const { return m_done; }
  void cancel();
  // Ends the request with its result (once; later calls and calls after cancel() do nothing).
  void finish(const AIResult& result);
  // What a cancel must stop (the network request, a provider's work).
  std::function<void()> onCancel;

 signals:
  void finished(const AIResult& result);

 private:
  bool m_done = false;
};

// The on-device language model. None exists on this platform (the standard one reports
// itself unavailable); tests put a stand-in here.
class OnDeviceLanguageModel {
 public:
  virtual ~OnDeviceLanguageModel() = default;
  virtual bool isAvailable() const = 0;
  // Answers `done` once on the main thread with the model's text, or with the description
  // of the session's failure.
  struct Answer {
    std::optional<QString> text;
    QString failure;
  };
  virtual void respond(const QString& instructions, const QString& prompt,
                       std::function<void(const Answer&)> done) = 0;
};

// Turns instructions and a prompt into model text: the on-device model when it is ready,
// else the Gemini generate-content API with the user's key; failures as AIReformatError.
// Reads the settings afresh for every request; keeps nothing between requests. The key
// travels only in the "x-goog-api-key" header, never in a URL, a log or an error text.
class AIReformatService : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // The Gemini service; plain http is accepted for the loopback interface only.
    QUrl baseUrl = QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    std::shared_ptr<OnDeviceLanguageModel> onDevice;  // none: unavailable
    int transferTimeoutMs = 30000;
  };

  explicit AIReformatService(AppSettings& settings, QObject* parent = nullptr);
  AIReformatService(AppSettings& settings, Options options, QObject* parent = nullptr);

  // The model's text as it produced it, never blank.
  AIReformatReply* generate(const QString& instructions, const QString& prompt);
  // The text rewritten with the user's formatting instructions and cleaned of code fences,
  // with a final line break exactly when `text` has one.
  AIReformatReply* reformat(const QString& text);

  const Options& options() const { return m_options; }

 private:
  void viaGemini(AIReformatReply* reply, const QString& instructions, const QString& prompt,
                 const QString& key);
  QNetworkAccessManager* network();

  AppSettings& m_settings;
  Options m_options;
  QNetworkAccessManager* m_network = nullptr;
};
