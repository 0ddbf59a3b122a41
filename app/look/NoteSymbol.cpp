/*
 * Picks a symbol name from the Icons table for a note's kind; a kind without a case of its own
 * gets "doc.text", as files do.
 */
#include "app/look/NoteSymbol.h"

namespace NoteSymbol {

QString of(NoteKind kind) {
  switch (kind) {
    case NoteKind::project:
      return QStringLiteral("folder");
    case NoteKind::subpage:
      return QStringLiteral("doc.on.doc");
    case NoteKind::daily:
      return QStringLiteral("calendar");
    case NoteKind::file:
      return QStringLiteral("doc.text");
    case NoteKind::page:
      return QStringLiteral("doc.richtext");
  }
  return QStringLiteral("doc.text");
}

}  // namespace NoteSymbol
