#pragma once

#include <QString>
#include <optional>

// Named resources compiled into the program (the menu-bar icon, the application icons, the
// fonts, images of the onboarding and the sidebar). A name is looked up in the resource
// folders ":/app", ":/icons" and ":/Fonts", in this order.
namespace AppResources {

// The root of the compiled resources; none when the program carries none.
std::optional<QString> bundle();

// The resource path of "name.extension" (e.g. "MenuBarIcon", "png"); none when it is not
// there. An empty extension looks up the bare name.
std::optional<QString> url(const QString& name, const QString& extension);

// The same over other resource folders (for tests).
std::optional<QString> url(const QString& name, const QString& extension,
                           const QStringList& folders);

}  // namespace AppResources
