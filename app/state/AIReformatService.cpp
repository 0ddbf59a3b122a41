/*
 * Sends text with instructions to a language model and hands back a reply object that reports one
 * result or one error through its `finished` signal. The on-device model is asked first when it is
 * available, and Gemini over HTTPS serves as the other route if a key is set. `reformat` wraps
 * `generate` in a second reply so that the model's output can be cleaned before the caller sees
 * it. Replies delete themselves once finished or cancelled, so callbacks hold them through
 * QPointer and check them before use.
 */
#include "app/state/AIReformatService.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/settings/AppSettings.h"
#include "core/ai/AIPrompt.h"
#include "core/ai/GeminiWire.h"
#include "core/text/Text.h"

using Kind = AIReformatError::Kind;

// Ends the reply without emitting `finished`. The done flag is set and the hook moved out before
// it runs, so a nested `cancel` or `finish` returns at once.
void AIReformatReply::cancel() {
  if (m_done) return;
  m_done = true;
  if (onCancel) {
    auto stop = std::move(onCancel);
    onCancel = nullptr;
    stop();
  }
  deleteLater();
}

// Delivers at most one result: after a `cancel` or an earlier `finish` the call does nothing.
// Deletion is deferred because slots of `finished` may still be using the reply.
void AIReformatReply::finish(const AIResult& result) {
  if (m_done) return;
  m_done = true;
  onCancel = nullptr;
  emit finished(result);
  deleteLater();
}

namespace {

// Answers on the next turn of the event loop, so callers always get the answer after the
// call returned.
void finishLater(AIReformatReply* reply, AIResult result) {
  // With the reply as the timer's context, the call is dropped if the reply is destroyed first.
  QTimer::singleShot(0, reply, [reply, result] { reply->finish(result); });
}

bool isAllowedBase(const QUrl& url) {
  if (!url.isValid()) return false;
  if (url.scheme() == QLatin1String("https")) return !url.host().isEmpty();
  if (url.scheme() != QLatin1String("http")) return false;
  const QString host = url.host();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

AIReformatService::AIReformatService(AppSettings& settings, QObject* parent)
    : AIReformatService(settings, Options{}, parent) {}

AIReformatService::AIReformatService(AppSettings& settings, Options options, QObject* parent)
    : QObject(parent), m_settings(settings), m_options(std::move(options)) {}

QNetworkAccessManager* AIReformatService::network() {
  if (!m_network) m_network = new QNetworkAccessManager(this);
  return m_network;
}

AIReformatReply* AIReformatService::generate(const QString& instructions, const QString& prompt) {
  auto* reply = new AIReformatReply(this);
  const QString key = Text::trimmedWithLineBreaks(m_settings.geminiApiKey());
  const bool hasKey = !key.isEmpty();
  OnDeviceLanguageModel* model = m_options.onDevice.get();
  if (model && model->isAvailable()) {
    QPointer<AIReformatReply> guard(reply);
    QPointer<AIReformatService> self(this);
    model->respond(instructions, prompt,
                   [guard, self, key, hasKey, instructions,
                    prompt](const OnDeviceLanguageModel::Answer& answer) {
                     // Cancelling does not stop the on-device model, so a late answer is dropped
                     // here.
                     if (!guard || guard->isFinished()) return;
                     if (answer.text) {
                       // A blank answer counts as a result and ends in an error; only an answer
                       // without text falls through to Gemini.
                       if (Text::trimmedWithLineBreaks(*answer.text).isEmpty()) {
                         guard->finish({std::nullopt, AIReformatError::of(Kind::emptyResult)});
                       } else {
                         guard->finish({answer.text, std::nullopt});
                       }
                     } else if (hasKey && self) {
                       self->viaGemini(guard, instructions, prompt, key);
                     } else {
                       guard->finish({std::nullopt, AIReformatError::network(answer.failure)});
                     }
                   });
    return reply;
  }
  if (!hasKey) {
    finishLater(reply, {std::nullopt, AIReformatError::of(Kind::noProvider)});
    return reply;
  }
  viaGemini(reply, instructions, prompt, key);
  return reply;
}

void AIReformatService::viaGemini(AIReformatReply* reply, const QString& instructions,
                                  const QString& prompt, const QString& key) {
  if (!isAllowedBase(m_options.baseUrl)) {
    finishLater(reply, {std::nullopt, AIReformatError::network(
                                          QStringLiteral("unsichere Adresse des KI-Dienstes"))});
    return;
  }
  QUrl url = m_options.baseUrl;
  // Trailing slashes go before the endpoint path is appended, so "/proxy//" contributes "/proxy".
  QString base = url.path();
  while (base.endsWith(u'/')) base.chop(1);
  url.setPath(base + GeminiWire::path());
  url.setQuery(QString());
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("x-goog-api-key", key.toUtf8());
  request.setTransferTimeout(m_options.transferTimeoutMs);
  // Redirects are not followed, which keeps the key header from being sent on to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* net = network()->post(request, GeminiWire::requestBody(instructions, prompt));
  QPointer<QNetworkReply> netGuard(net);
  reply->onCancel = [netGuard] {
    if (!netGuard) return;
    // `abort` emits `finished` itself, so the handler is disconnected first; the deletion it would
    // have scheduled is then done here.
    netGuard->disconnect();
    netGuard->abort();
    netGuard->deleteLater();
  };
  QPointer<AIReformatReply> guard(reply);
  connect(net, &QNetworkReply::finished, net, [net, guard, key] {
    net->deleteLater();
    if (!guard || guard->isFinished()) return;
    const QVariant status = net->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means no HTTP response arrived, for example after a refused connection. A 404
    // does have one and is handled by `errorForStatus` below.
    if (!status.isValid()) {
      QString message = net->errorString();
      // Belt and braces: a transport text never shows the key.
      if (!key.isEmpty()) message.replace(key, QStringLiteral("…"));
      guard->finish({std::nullopt, AIReformatError::network(message)});
      return;
    }
    if (const auto error = GeminiWire::errorForStatus(status.toInt())) {
      guard->finish({std::nullopt, *error});
      return;
    }
    const auto parsed = GeminiWire::parseResponse(net->readAll());
    if (const auto* text = std::get_if<QString>(&parsed)) {
      guard->finish({*text, std::nullopt});
    } else {
      guard->finish({std::nullopt, std::get<AIReformatError>(parsed)});
    }
  });
}

AIReformatReply* AIReformatService::reformat(const QString& text) {
  AIReformatReply* inner = generate(m_settings.aiPromptTemplate(), text);
  auto* outer = new AIReformatReply(this);
  QPointer<AIReformatReply> innerGuard(inner);
  // Cancelling passes from the outer reply to the inner one and from there to any running network
  // request.
  outer->onCancel = [innerGuard] {
    if (innerGuard) innerGuard->cancel();
  };
  QPointer<AIReformatReply> outerGuard(outer);
  connect(inner, &AIReformatReply::finished, outer, [outerGuard, text](const AIResult& result) {
    if (!outerGuard) return;
    if (result.error) {
      outerGuard->finish(result);
      return;
    }
    // Cleaning can leave nothing of a non-empty answer, so emptiness is checked again afterwards.
    const QString cleaned = AIReformat::sanitizeModelOutput(result.text.value_or(QString()), text);
    if (cleaned.isEmpty()) {
      outerGuard->finish({std::nullopt, AIReformatError::of(Kind::emptyResult)});
    } else {
      outerGuard->finish({cleaned, std::nullopt});
    }
  });
  return outer;
}
