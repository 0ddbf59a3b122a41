#pragma once

#include <QString>

// The ways a request to a language model fails, each with the German line the user sees.
// The texts never carry the API key.
struct AIReformatError {
  enum class Kind { network, noProvider, invalidAPIKey, rateLimited, badResponse, emptyResult };
  Kind kind = Kind::badResponse;
  QString message;  // only for `network`: what the transport said

  static AIReformatError network(const QString& message) { return {Kind::network, message}; }
  static AIReformatError of(Kind kind) { return {kind, {}}; }

  // The German description shown as it is.
  QString description() const;
  bool operator==(const AIReformatError&) const = default;
};
