#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/SettingKeys.h"
#include "core/tools/Tools.h"

class AIReformatService;
class UserDefaults;

// The two engines that write a tool; the choice lives under "toolEngine".
enum class ToolEngine { claudeCode, builtin };

namespace ToolEngines {
inline const QString& defaultsKey = SettingKeys::toolEngine;
QString toRaw(ToolEngine e);
QString label(ToolEngine e);
const QList<ToolEngine>& allCases();
// Any value but "builtin" counts as Claude Code.
ToolEngine fromRaw(const QString& raw);
ToolEngine current(UserDefaults& defaults);
void setCurrent(UserDefaults& defaults, ToolEngine engine);
}  // namespace ToolEngines

// Turns a description or a change request into the tool's page: Claude Code in the tool's
// own terminal, or the built-in AI writing the entry file. Main thread; one instance.
class ToolBuilder : public QObject {
  Q_OBJECT
 public:
  // The built-in engine's model: the answer text, or a German error text.
  using Done = std::function<void(const std::optional<QString>& text, const QString& error)>;
  using Generator =
      std::function<void(const QString& instructions, const QString& prompt, Done done)>;
  // Writes the status line; the application state's by default.
  using Status = std::function<void(const QString& message)>;

  static ToolBuilder& shared();

  void build(const Tool& tool, const QString& description, ToolEngine engine);
  void change(const Tool& tool, const QString& request, ToolEngine engine);

  // Slugs of tools whose built-in generation runs.
  const QSet<QString>& busy() const { return m_busy; }

  // Installed by the AI text service; none: the built-in engine reports it is missing.
  void setGenerator(Generator generator) { m_generator = std::move(generator); }
  // Generates through the AI text service (the on-device model, else Gemini with the user's
  // key); none, or a service that is gone, leaves the engine without a model.
  void useService(AIReformatService* service);
  void setStatus(Status status) { m_status = std::move(status); }

  static QString stripFences(const QString& answer);
  // The text as one POSIX shell word in single quotes.
  static QString shellQuoted(const QString& text);
  // Whether a terminal's foreground command line is the coding assistant (also when
  // installed through npm, where it runs as `node …/claude`).
  static bool isAssistant(const QStringList& commandLine);

  static inline const QString unexpectedAnswer =
      QStringLiteral("Unerwartete Antwort vom KI-Dienst");
  static inline const QString noService = QStringLiteral("Kein KI-Dienst verfügbar");

 signals:
  void busyChanged();

 private:
  using QObject::QObject;
  void generate(const Tool& tool, const QString& prompt, const std::optional<QString>& current);
  void sendToAssistant(const Tool& tool, const QString& task);
  void report(const QString& error);

  QSet<QString> m_busy;
  Generator m_generator;
  Status m_status;
};
