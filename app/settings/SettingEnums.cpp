/*
 * Turns the setting enums into their stored strings and back, and lists their cases. Each enum has
 * a constant table whose entry at position i is the string of the enumerator with value i, and a
 * macro builds the three public functions on that table. Since position is the only link between
 * the two, an enum in the header and its table here must be changed together and in the same
 * order.
 */
#include "app/settings/SettingEnums.h"

#include <array>
#include <string_view>

namespace {

// Raw values in declaration order; the enumerators count from zero.
template <typename E, std::size_t N>
struct Names {
  // Views rather than C strings: no length scan, which also keeps GCC's bounds check quiet.
  std::array<std::string_view, N> raw;

  static QLatin1StringView view(std::string_view s) {
    return QLatin1StringView(s.data(), qsizetype(s.size()));
  }
  // The value is used as an index without a range check, so it must be a declared case:
  // GradientPreset::ocean is 2 and gives "ocean".
  QString toRaw(E v) const { return view(raw[static_cast<std::size_t>(v)]).toString(); }
  std::optional<E> fromRaw(const QString& s) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (s == view(raw[i])) return static_cast<E>(i);
    }
    // Reached by an empty or unknown string, and by "Dark" where the table has "dark".
    return std::nullopt;
  }
  QList<E> all() const {
    QList<E> out;
    for (std::size_t i = 0; i < N; ++i) out.append(static_cast<E>(i));
    return out;
  }
};

// The sizes are written by hand. Too many strings do not compile, but too few do, and leave empty
// entries at the end.
constexpr Names<Appearance, 3> kAppearance{{"light", "beige", "dark"}};
constexpr Names<GradientPreset, 5> kGradient{{"none", "accent", "ocean", "sunset", "violet"}};
constexpr Names<EditorWeight, 3> kWeight{{"light", "regular", "medium"}};
constexpr Names<CaptureHotkey, 3> kHotkey{{"optionSpace", "controlOptionN", "optionCommandN"}};
constexpr Names<ExternalFileMode, 2> kExternal{{"window", "inApp"}};
constexpr Names<StorageSystem, 2> kStorage{{"folder", "vault"}};
constexpr Names<TerminalScheme, 3> kScheme{{"theme", "dark", "custom"}};
constexpr Names<NotePageStyle, 3> kPageLayout{{"column", "paper", "notebook"}};
constexpr Names<AppFont, 6> kFont{
    {"system", "inter", "lexend", "atkinson", "openDyslexic", "quattro"}};

}  // namespace

// The enum does not occur in the parameters of fromRaw and allCases, so these are template
// specialisations, while toRaw is an ordinary overload. The list is built on the first call and
// kept until the program ends, so callers may hold the reference.
#define TAMBLIX_SETTING_ENUM(E, table)              \
  QString toRaw(E v) { return table.toRaw(v); }     \
  template <>                                       \
  std::optional<E> fromRaw<E>(const QString& raw) { \
    return table.fromRaw(raw);                      \
  }                                                 \
  template <>                                       \
  const QList<E>& allCases<E>() {                   \
    static const QList<E> all = table.all();        \
    return all;                                     \
  }

TAMBLIX_SETTING_ENUM(Appearance, kAppearance)
TAMBLIX_SETTING_ENUM(GradientPreset, kGradient)
TAMBLIX_SETTING_ENUM(EditorWeight, kWeight)
TAMBLIX_SETTING_ENUM(CaptureHotkey, kHotkey)
TAMBLIX_SETTING_ENUM(ExternalFileMode, kExternal)
TAMBLIX_SETTING_ENUM(StorageSystem, kStorage)
TAMBLIX_SETTING_ENUM(TerminalScheme, kScheme)
TAMBLIX_SETTING_ENUM(NotePageStyle, kPageLayout)
TAMBLIX_SETTING_ENUM(AppFont, kFont)

#undef TAMBLIX_SETTING_ENUM
