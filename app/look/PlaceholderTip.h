#pragma once

class QLineEdit;

// An empty line edit paints its placeholder cut with "…" where the field is too narrow for it.
// Installed on a field, this keeps the whole placeholder in the field's tooltip for as long as
// it is shown cut, and takes the tooltip away again once it shows whole or text is typed.
namespace PlaceholderTip {

void install(QLineEdit* field);

// The width the field gives its placeholder: its contents rect as the style draws it, less the
// text margins, the side buttons and the 2 px QLineEdit keeps clear on either side.
int room(const QLineEdit* field);

}  // namespace PlaceholderTip
