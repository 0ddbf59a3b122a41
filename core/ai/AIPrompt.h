#pragma once

#include <QString>

// The default instructions for reformatting notes with a language model, and the
// cleaning that turns a model's answer into text that can replace the user's selection.
namespace AIReformat {

// The default of the user's prompt setting.
const QString& defaultPromptTemplate();

// Trims the answer, unwraps one surrounding code fence, and gives the result a final line
// feed exactly when `original` ends with one. Empty when nothing is left.
QString sanitizeModelOutput(const QString& answer, const QString& original);

}  // namespace AIReformat
