/*
 * Maps each failure kind to its German display line; only the network text is completed with the
 * stored message.
 */
#include "core/ai/AIReformatError.h"

QString AIReformatError::description() const {
  switch (kind) {
    case Kind::network:
      return QStringLiteral("Netzwerkfehler: ") + message;
    case Kind::noProvider:
      return QStringLiteral("Kein KI-Modell verfügbar — Gemini-Key hinterlegen (Strg+, → KI)");
    case Kind::invalidAPIKey:
      return QStringLiteral("Gemini-API-Key ungültig (Strg+, → KI)");
    case Kind::rateLimited:
      return QStringLiteral("Gemini-Limit erreicht — kurz warten und nochmal versuchen");
    case Kind::badResponse:
      return QStringLiteral("Unerwartete Antwort vom KI-Dienst");
    case Kind::emptyResult:
      return QStringLiteral("Das Modell hat keinen Text geliefert");
  }
  // Reached only if kind holds a value outside the enumerators; without a default label, compilers
  // can warn about an unhandled new kind.
  return {};
}
