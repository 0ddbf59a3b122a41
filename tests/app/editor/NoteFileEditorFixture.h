#pragma once

// A started application state and the file-bound editor of one note over it, on screen.

#include <memory>

#include "app/editor/NoteFileEditor.h"
#include "app/state/PaletteState.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/state/AppStateFixture.h"

class NoteFileEditorFixture : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
  }

  std::unique_ptr<NoteFileEditor> open(const QString& path, const QString& templ = QString()) {
    NoteFileEditor::Options o;
    o.fileURL = path;
    o.templateText = templ;
    auto editor = std::make_unique<NoteFileEditor>(*state, &palette, o);
    editor_test::show(*editor);
    return editor;
  }

  PaletteState palette;
};
