/*
 * Feeds desktop settings values to ReduceMotion::reading and compares the answers: reduce, don't
 * reduce, or no answer when key or value type does not fit.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVariant>

#include "platform/ReduceMotion.h"

TEST(ReduceMotion, ReadingsOfTheTwoDesktops) {
  const QString g = ReduceMotion::gnomeNamespace, gk = ReduceMotion::gnomeKey;
  const QString k = ReduceMotion::kdeNamespace, kk = ReduceMotion::kdeKey;
  struct Case {
    QString ns, key;
    QVariant value;
    std::optional<bool> reduce;
  };
  // The GNOME value says whether motion is on, so the expected answer is its inverse; of the KDE
  // numbers here 0.0 asks for reduction, 0.5 and 1 do not.
  for (const Case& c :
       {Case{g, gk, false, true}, Case{g, gk, true, false},
        Case{g, gk, QVariant::fromValue(QDBusVariant(false)), true},
        Case{g, gk, QStringLiteral("false"), std::nullopt}, Case{k, kk, 0.0, true},
        Case{k, kk, 0.5, false}, Case{k, kk, 1, false},
        Case{g, QStringLiteral("other"), false, std::nullopt}, Case{g, gk, {}, std::nullopt}})
    EXPECT_EQ(ReduceMotion::reading(c.ns, c.key, c.value), c.reduce)
        << c.ns.toStdString() << " " << c.value.toString().toStdString();

  // No bus: motion stays on.
  ReduceMotion none(QDBusConnection(QStringLiteral("tamblix-no-bus")));
  EXPECT_FALSE(none.isOn());
}
