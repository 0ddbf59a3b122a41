#pragma once

#include "app/look/Theme.h"

// Makes a look current for the object's lifetime and puts the previous one back.
class ScopedLook {
 public:
  explicit ScopedLook(const LookPalette& look) : m_previous(Theme::palette()) {
    Theme::setPalette(look);
  }
  ~ScopedLook() { Theme::setPalette(m_previous); }

  static LookPalette dark() { return LookPalette::initial(); }
  static LookPalette light() {
    LookPalette p = LookPalette::initial();
    p.isLight = true;
    return p;
  }
  static LookPalette beige() {
    LookPalette p = light();
    p.isBeige = true;
    return p;
  }

 private:
  LookPalette m_previous;
};
