/*
 * Hands a request for a tool's page to one of two engines. For Claude Code it types text into the
 * tool's terminal and gets no result back; the built-in engine sends a composed prompt to the
 * installed generator, whose answer replaces the tool's entry file. That answer may come later
 * through a callback, so the slug stays in m_busy from the start of the run until the callback is
 * through, and busyChanged marks both ends. A generator has to be installed first; without one the
 * run ends at once with an error in the status line.
 */
#include "app/tools/ToolBuilder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <memory>

#include "app/state/AIReformatService.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/TerminalSession.h"
#include "app/state/TerminalSessions.h"
#include "core/text/Files.h"
#include "core/text/Text.h"
#include "platform/UserDefaults.h"

namespace ToolEngines {

QString toRaw(ToolEngine e) {
  return e == ToolEngine::builtin ? QStringLiteral("builtin") : QStringLiteral("claudeCode");
}
QString label(ToolEngine e) {
  return e == ToolEngine::builtin ? QStringLiteral("Eingebaute KI") : QStringLiteral("Claude Code");
}
// The engine picker lists its entries in this order, so Claude Code comes first.
const QList<ToolEngine>& allCases() {
  static const QList<ToolEngine> all = {ToolEngine::claudeCode, ToolEngine::builtin};
  return all;
}
ToolEngine fromRaw(const QString& raw) {
  return raw == u"builtin" ? ToolEngine::builtin : ToolEngine::claudeCode;
}
// An unset key reads as "claudeCode", the same engine that fromRaw falls back to.
ToolEngine current(UserDefaults& defaults) {
  return fromRaw(defaults.string(defaultsKey).value_or(QStringLiteral("claudeCode")));
}
void setCurrent(UserDefaults& defaults, ToolEngine engine) {
  defaults.setValue(defaultsKey, toRaw(engine));
}

}  // namespace ToolEngines

ToolBuilder& ToolBuilder::shared() {
  // The application object owns the instance and deletes it with itself. The QPointer then turns
  // null, so a later call creates a new builder instead of returning a dangling reference.
  static QPointer<ToolBuilder> instance;
  if (!instance) instance = new ToolBuilder(QCoreApplication::instance());
  return *instance;
}

QString ToolBuilder::shellQuoted(const QString& text) {
  QString out = text;
  // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. Empty text becomes '', still one
  // word.
  out.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + out + u'\'';
}

bool ToolBuilder::isAssistant(const QStringList& commandLine) {
  // Looks at the program and its first argument only: "node /usr/bin/claude" matches at index 1,
  // while a "claude" at index 2 or later does not count.
  for (int i = 0; i < std::min<qsizetype>(2, commandLine.size()); ++i)
    if (QFileInfo(commandLine[i]).fileName() == u"claude") return true;
  return false;
}

QString ToolBuilder::stripFences(const QString& answer) {
  // Trimming first puts the fences on the first and last line, where alone they are removed:
  // "```html", "<p>", "```" leaves "<p>" and a line break. Both emptiness checks are needed, since
  // an answer of one fence line leaves the list empty after the first removal.
  QStringList lines = Text::trimmedWithLineBreaks(answer).split(u'\n');
  if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("```"))) lines.removeFirst();
  if (!lines.isEmpty() && Text::trimmed(lines.last()).startsWith(QStringLiteral("```")))
    lines.removeLast();
  return lines.join(u'\n') + u'\n';
}

void ToolBuilder::report(const QString& error) {
  const QString message = QStringLiteral("Werkzeug-KI: ") + error;
  // An installed handler replaces the application's status line; with neither present the message
  // is dropped.
  if (m_status) return m_status(message);
  if (AppServices* s = AppServices::shared()) s->appState().setStatusMessage(message);
}

void ToolBuilder::sendToAssistant(const Tool& tool, const QString& task) {
  TerminalSessions* sessions = TerminalSessions::shared();
  if (!sessions) return;
  sessions->setDrawerOpen(true);
  // Quoting keeps the task a single argument, so quotes, dollar signs or line breaks in the user's
  // words are not read by the shell.
  sessions->send(AppState::toolTarget(tool), QStringLiteral("claude ") + shellQuoted(task));
}

void ToolBuilder::useService(AIReformatService* service) {
  if (!service) {
    m_generator = {};
    return;
  }
  // The generator is kept in m_generator and may outlive the service, so it holds a weak pointer
  // and answers with noService once that is null.
  QPointer<AIReformatService> weak(service);
  m_generator = [weak](const QString& instructions, const QString& prompt, Done done) {
    if (!weak) {
      done(std::nullopt, noService);
      return;
    }
    AIReformatReply* reply = weak->generate(instructions, prompt);
    // Exactly one answer: the reply's, or, when the service dies with it, the missing service
    // (the tool would stay busy forever otherwise).
    auto answered = std::make_shared<bool>(false);
    QObject::connect(reply, &AIReformatReply::finished, reply,
                     [done, answered](const AIResult& result) {
                       *answered = true;
                       if (result.text)
                         done(result.text, QString());
                       else
                         done(std::nullopt, result.error ? result.error->description() : noService);
                     });
    // A reply that finished normally is destroyed too, hence the flag shared by both handlers:
    // whichever runs first answers, the other stays silent.
    QObject::connect(reply, &QObject::destroyed, [done, answered] {
      if (*answered) return;
      *answered = true;
      done(std::nullopt, noService);
    });
  };
}

void ToolBuilder::build(const Tool& tool, const QString& description, ToolEngine engine) {
  if (engine == ToolEngine::builtin) return generate(tool, description, std::nullopt);
  sendToAssistant(tool, QStringLiteral("Baue dieses Werkzeug: ") + description +
                            QStringLiteral(". Lies zuerst CLAUDE.md in diesem Ordner und halte "
                                           "dich an die Brücken-API; schreibe index.html."));
}

void ToolBuilder::change(const Tool& tool, const QString& request, ToolEngine engine) {
  if (engine == ToolEngine::builtin) {
    std::optional<QString> current;
    // An unreadable entry file leaves `current` empty, and generate then words the prompt as for a
    // new tool.
    if (const auto bytes = Files::read(tool.entryURL())) current = QString::fromUtf8(*bytes);
    return generate(tool, request, current);
  }
  TerminalSessions* sessions = TerminalSessions::shared();
  if (!sessions) return;
  // Bare text typed at a shell prompt would run as a command: it goes bare only to the
  // assistant itself; anything else in the foreground gets the quoted command line.
  if (TerminalSession* running = sessions->existing(tool.terminalKey());
      running && isAssistant(running->foregroundCommandLine())) {
    sessions->setDrawerOpen(true);
    sessions->send(AppState::toolTarget(tool), request);
    return;
  }
  sendToAssistant(tool, request + QStringLiteral(" (Lies zuerst CLAUDE.md in diesem Ordner.)"));
}

void ToolBuilder::generate(const Tool& tool, const QString& prompt,
                           const std::optional<QString>& current) {
  // A second request for the same slug is dropped without a message while the first runs;
  // different tools may generate side by side.
  if (m_busy.contains(tool.slug)) return;
  m_busy.insert(tool.slug);
  emit busyChanged();
  const QString composed =
      current && !current->isEmpty()
          ? QStringLiteral("Ändere das Werkzeug „") + tool.manifest.name +
                QStringLiteral("“ so: ") + prompt + QStringLiteral("\n\nAktuelle index.html:\n\n") +
                *current
          : QStringLiteral("Werkzeug „") + tool.manifest.name + QStringLiteral("“: ") + prompt;
  QPointer<ToolBuilder> self(this);
  // The tool is captured by value, so the answer goes to the path known at the start, even if the
  // tool list has been reloaded since.
  const Done done = [self, tool](const std::optional<QString>& text, const QString& error) {
    if (!self) return;
    if (!text) {
      self->report(error);
    } else {
      const QString html = stripFences(*text);
      const QString lower = html.toLower();
      // An answer without either tag, such as a plain sentence, must not overwrite a working page.
      // A doctype alone does not pass, as "<!doctype html>" contains no "<html".
      if (!lower.contains(QStringLiteral("<html")) && !lower.contains(QStringLiteral("<body"))) {
        self->report(unexpectedAnswer);
      } else if (!Files::exists(tool.url)) {
        // The entry file's write creates no folder: a removed tool stays removed.
        self->report(QStringLiteral("Werkzeug-Ordner fehlt"));
      } else if (const auto written = Files::writeAtomic(tool.entryURL(), html.toUtf8(), false);
                 !written) {
        self->report(written.error);
      }
    }
    // Reached after success and after every reported error; a slug left in the set would block all
    // later runs for that tool. The write comes first, so listeners of busyChanged find the new
    // file.
    self->m_busy.remove(tool.slug);
    emit self->busyChanged();
  };
  if (!m_generator) {
    done(std::nullopt, noService);
    return;
  }
  m_generator(ToolBridgeAPI::generationInstructions(), composed, done);
}
